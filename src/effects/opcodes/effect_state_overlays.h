#pragma once

// States, overlays and cures of 130-239.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectRemoveInvisibility, 136, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectPlaySequence, 138, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectShowString, 139, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSanctuary, 153, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectEntangleOverlay, 154, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectMinorGlobeOverlay, 155, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectShieldOverlay, 156, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectWebOverlay, 157, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectGreaseOverlay, 158, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImageCount, 159, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveSanctuary, 160, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemovePanic, 161, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveHold, 162, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectFreeAction, 163, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveIntoxication, 164, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectHoldIfMatch, 175, int ApplyEffect(CGameSprite* target) override;
                      void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStoneSkin, 218, int ApplyEffect(CGameSprite* target) override;
                      void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRestoration, 224, int ApplyEffect(CGameSprite* target) override;)
