/*
 * Declares overlay effects, cures and other state effects for opcodes 136 to 224; those with
 * overrides of their own list them in the macro's last argument. Opcodes 154 and 158 exclude each
 * other, each zeroing the other's statistic before setting its own, while 162 removes the effects
 * of 175 by number.
 */
#pragma once

// States, overlays and cures of 130-239.

#include "effects/effect_classes.h"

// Finished after one pass, even without a target: the done flag is set before the null check.
VEL_EFFECT_CLASS_WITH(CEffectRemoveInvisibility, 136, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectPlaySequence, 138)
VEL_EFFECT_CLASS(CEffectShowString, 139)
VEL_EFFECT_CLASS(CEffectSanctuary, 153)
VEL_EFFECT_CLASS_WITH(CEffectEntangleOverlay, 154, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectMinorGlobeOverlay, 155, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectShieldOverlay, 156, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectWebOverlay, 157, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectGreaseOverlay, 158, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectImageCount, 159)
VEL_EFFECT_CLASS(CEffectRemoveSanctuary, 160)
VEL_EFFECT_CLASS_WITH(CEffectRemovePanic, 161, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveHold, 162, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectFreeAction, 163)
VEL_EFFECT_CLASS(CEffectRemoveIntoxication, 164)
VEL_EFFECT_CLASS_WITH(CEffectHoldIfMatch, 175, void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStoneSkin, 218, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRestoration, 224)
