#pragma once

// A colour range's palette colour, a steady tint and a pulsing tint.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectSetColor, 7, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectColorTint, 8, void OnRemove(CGameSprite* target) override; int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectColorTintPulse, 9, int ApplyEffect(CGameSprite* target) override;)
