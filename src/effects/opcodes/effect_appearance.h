/*
 * Declares one effect class per opcode, in rising opcode order. Most need nothing beyond what the
 * plain macro gives them. Animation change, gender toggle and portrait use the longer form because
 * they also override OnRemove, which takes the target.
 */
#pragma once

// Looks and identity of 20-129: colour pulses, particles, animation, move scale, identity
// bytes, name and portraits, and the two reveals.

#include "effects/effect_classes.h"

// The animation change alone overrides OnAddExtra as well.
VEL_EFFECT_CLASS(CEffectParticleBurst, 41)
VEL_EFFECT_CLASS(CEffectColorPulse, 50)
VEL_EFFECT_CLASS(CEffectColorRangeKind0, 51)
VEL_EFFECT_CLASS(CEffectColorRangeKind2, 52)
VEL_EFFECT_CLASS_WITH(CEffectChangeAnimation, 53, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectInvertAlignment, 56)
VEL_EFFECT_CLASS(CEffectSetAlignment, 57)
VEL_EFFECT_CLASS(CEffectColorPulseSteady, 61)
VEL_EFFECT_CLASS(CEffectStatistic60Fade, 66)
VEL_EFFECT_CLASS_WITH(CEffectToggleAnimationGender, 71, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSetIdentityByte, 72)
VEL_EFFECT_CLASS(CEffectSetNameStrRef, 103)
VEL_EFFECT_CLASS_WITH(CEffectSetPortrait, 107, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectAlignmentReveal, 115)
VEL_EFFECT_CLASS(CEffectExploreArea, 117)
VEL_EFFECT_CLASS(CEffectMoveScale, 126)
