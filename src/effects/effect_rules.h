#pragma once

#include <cstdint>

class CActiveEffect;
class CGameSprite;

// The rules an opcode's apply follows, shared so that every statistic and state opcode writes the
// same places and sets the same flags.

// The common modifier rule: the second parameter is the mode (0 add, 1 set, 2 percentage), the
// first the amount, timing 1 permanent. A permanent change goes into the stored record, clamped to
// low..high and to what the stored field holds (a signed byte field saturates at -128..127 rather
// than wrap), and sets the rerun and remove flags; otherwise an add goes unclamped into the bonus
// block and a set or percentage (of the stored value) clamped into the derived block. Sums and
// percentages are computed in 64 bits. Other modes change nothing. Answers 1.
int EffectApplyModifier(CActiveEffect& effect, CGameSprite& target, int32_t statId, int32_t low, int32_t high);
// The same rule with the amount given (the rows that read the first parameter's low 16 bits).
int EffectApplyModifierAmount(CActiveEffect& effect, CGameSprite& target, int32_t statId, int32_t low, int32_t high,
                              int64_t amount);
// The same in a mode given by the opcode rather than by the second parameter (an opcode's own mode
// that goes on as one of the common three).
int EffectApplyModifierInMode(CActiveEffect& effect, CGameSprite& target, int32_t mode, int32_t statId, int32_t low,
                              int32_t high);
// The rule with both the mode and the amount given.
int EffectApplyModifierCore(CActiveEffect& effect, CGameSprite& target, int32_t mode, int32_t statId, int32_t low,
                            int32_t high, int64_t amount);
// The stored field of the statistic written with value clamped to low..high and to what the field
// holds; false when the record does not carry the statistic.
bool EffectStoreClamped(CGameSprite& target, int32_t statId, int64_t value, int64_t low, int64_t high);

// True once: while the first-apply flag is set, which this clears.
bool EffectTakeFirstApply(CActiveEffect& effect);

// The sum of dice count rolls of 1..dice sides (0 without dice).
int32_t EffectRollDice(const CActiveEffect& effect);

// Sets or clears bits of the derived block's state word; a permanent effect (timing 1) also of the
// stored record's state word, and then it removes itself.
void EffectChangeStateFlags(CActiveEffect& effect, CGameSprite& target, uint32_t bits, bool set);

// The two halves of a cure: the bits cleared in the derived and the stored state words whatever
// the timing; every effect of the opcode (param2 -1: any second parameter, any resource) taken
// out of both lists, each told before it goes, the running effect spared. The list order only
// orders the removals' OnRemove calls.
void EffectClearStateFlags(CGameSprite& target, uint32_t bits);
void EffectRemoveFromBothLists(CGameSprite& target, const CActiveEffect& running, int opcode, int32_t param2 = -1,
                               bool equippedFirst = false);
