/*
 * Declares the effect classes whose ApplyEffect bodies set or cure sleep, berserk, charm, poison,
 * freezing and haste; the cures also remove the matching effects by opcode, 4 removing those of 3.
 */
#pragma once

// The states of the first block: sleep, berserk, charm, poison, freezing and haste.

#include "effects/effect_classes.h"

// Also removes effects of opcode 39, declared in effect_state_flags.h.
VEL_EFFECT_CLASS_WITH(CEffectCureSleep, 2, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectBerserk, 3, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCureBerserk, 4, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCharm, 5, void OnAddExtra(CGameSprite* target) override; int ApplyEffect(CGameSprite* target) override;
                      void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCurePoison, 11, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectDefrost, 14, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectHaste, 16, int ApplyEffect(CGameSprite* target) override;)
