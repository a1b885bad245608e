#pragma once

// The state flags of 20-129: conditions put on a creature or taken off it.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectSetFlag10Or400000, 20, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSetFlag4, 24)
VEL_EFFECT_CLASS(CEffectSetFlag1000, 38)
VEL_EFFECT_CLASS(CEffectSetFlag20WithHelpers, 39)
VEL_EFFECT_CLASS(CEffectFlag8000Or10000, 40)
VEL_EFFECT_CLASS(CEffectSetFlag8, 45)
VEL_EFFECT_CLASS(CEffectClearFlag8, 46)
VEL_EFFECT_CLASS(CEffectClearFlag10, 47)
VEL_EFFECT_CLASS(CEffectClearFlag1000, 48)
VEL_EFFECT_CLASS(CEffectSetFlag20000, 63)
VEL_EFFECT_CLASS(CEffectClearFlag20000, 64)
VEL_EFFECT_CLASS(CEffectSetFlag20000000, 65)
VEL_EFFECT_CLASS(CEffectSetFlag200000, 69)
VEL_EFFECT_CLASS(CEffectClearFlag200000, 70)
VEL_EFFECT_CLASS_WITH(CEffectSetFlag40000, 74, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectClearFlag40000, 75)
VEL_EFFECT_CLASS(CEffectSetFlag100000, 76)
VEL_EFFECT_CLASS(CEffectClearFlag100000, 77)
VEL_EFFECT_CLASS(CEffectStateBit38Statistics51And52, 80)
VEL_EFFECT_CLASS(CEffectRemoveOpcode80, 81)
VEL_EFFECT_CLASS(CEffectSetFlag20ByType, 109)
VEL_EFFECT_CLASS(CEffectClearFlag10Variant, 116)
VEL_EFFECT_CLASS(CEffectSetFlag80000000, 128)
VEL_EFFECT_CLASS(CEffectSetFlag8000000, 129)
