/*
 * Gives each listed opcode a class whose ApplyEffect writes creature statistics in the bonus
 * block, the derived block or both. The single-statistic classes mostly forward to a shared row
 * routine, 275-277 share a helper that can also read the stored statistic, and the rest carry
 * their own rules. ApplyEffect returns 1 even for a null target or an unknown mode in the classes
 * with their own rules, except that 346 returns 0 for a school out of range, which ends the pass
 * over the list.
 */
#pragma once

// The statistic modifiers of 240-383.

#include "effects/effect_classes.h"

// The opcode given here is repeated in the definition as the row number, as in
// EffectApplyStatisticRow<250>. The two must change together, or the class would apply another
// opcode's row.
VEL_EFFECT_CLASS_WITH(CEffectStatistic145, 250, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic147, 262, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic56, 263, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic135, 275, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic136, 276, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic137, 277, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic151, 278, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic153, 280, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic154, 281, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatisticRange156, 282, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic166, 284, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic167, 285, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic168, 286, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic170, 288, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic171, 289, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic172Or173, 290, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic85, 305, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic84, 306, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic55Bonus, 323, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSavingThrowsAll, 325, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectDamagePercentByKind, 332, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSaveBonusBySchool, 346, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectOnceStatShift, 379, int ApplyEffect(CGameSprite* target) override;)
