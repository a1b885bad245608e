#pragma once

#include <cstdint>

class CActiveEffect;
class CGameSprite;

// The opcodes of 130-383 that do no more than add to or set one statistic, one table of rows
// (statistic, what the amount is, where an add goes, the percentage's base, what becomes of the
// remove flag), shared by the two families that own those opcodes.

// The row of the opcode applied to the target; answers 1. Only the opcodes of the table are
// instantiated (plain_statistic_rows.cpp), so a class of another opcode does not link.
template <uint16_t Opcode>
int EffectApplyStatisticRow(CActiveEffect& effect, CGameSprite* target);
