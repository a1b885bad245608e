/*
 * Declares the effect classes of opcodes 135, 151, 192, 196 and 236; 135 adds an OnRemove override
 * and 196 a ReApply override.
 */
#pragma once

// Polymorph, replacement, image copies and the familiar.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectPolymorph, 135, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectReplaceCreature, 151)
VEL_EFFECT_CLASS(CEffectFindFamiliar, 192)
VEL_EFFECT_CLASS_WITH(CEffectFamiliarLink, 196, void ReApply(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectImage, 236)
