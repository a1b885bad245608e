/*
 * Declares the effect classes of opcodes 67, 68 and 127; of these, 68 also overrides ShowFeedback.
 */
#pragma once

// Summoning and unsummoning creatures.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectSummonCreature, 67)
VEL_EFFECT_CLASS_WITH(CEffectUnsummon, 68, void ShowFeedback(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSummonFromTable, 127)
