#pragma once

// The attached spell visuals of the seventeen kinds.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectAttachedSpellVisual, 375)
