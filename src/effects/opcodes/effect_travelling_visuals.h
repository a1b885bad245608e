#pragma once

// Travelling visuals and the fixed spell missiles.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectTravelVisual, 369)
VEL_EFFECT_CLASS(CEffectTravelVisualEx, 370)
VEL_EFFECT_CLASS(CEffectFixedSpellMissile, 374)
