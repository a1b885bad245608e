/*
 * Each macro line ties an effect class to its opcode and declares its ApplyEffect. The four
 * statistic classes share one helper, while armour class and attacks do their own arithmetic.
 */
#pragma once

// Armour class, attacks per round and four ability scores.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectArmorClass, 0, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectAttacksPerRound, 1, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic42, 6, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic41, 10, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic40, 15, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic38, 19, int ApplyEffect(CGameSprite* target) override;)
