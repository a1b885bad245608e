/*
 * Declares the effect classes of thirteen opcodes from 140 to 239. Opcodes 140, 187 and 239
 * override ApplyEffect, while 235 overrides the saving throw check and receives exactly six rolls.
 * In 140 and 239, m_bDone is set only after the work; an early return for a missing target or area
 * leaves it untouched.
 */
#pragma once

// Visuals, sounds, movement, time and variables of 130-239.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectLaunchProjectile, 140, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectSpellVisual, 141)
VEL_EFFECT_CLASS(CEffectPlayMovie, 152)
VEL_EFFECT_CLASS(CEffectDamageVisual, 170)
VEL_EFFECT_CLASS(CEffectPlaySound, 174)
VEL_EFFECT_CLASS(CEffectMoveToArea, 186)
VEL_EFFECT_CLASS_WITH(CEffectSetLocalVariable, 187, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectPlayVisualEffect, 215)
VEL_EFFECT_CLASS(CEffectRandomTeleport, 222)
VEL_EFFECT_CLASS(CEffectDetectMagic, 225)
VEL_EFFECT_CLASS(CEffectTimeStop, 231)
VEL_EFFECT_CLASS_WITH(CEffectPushPull, 235,
                      int CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) override;)
VEL_EFFECT_CLASS_WITH(CEffectShowAreaMap, 239, int ApplyEffect(CGameSprite* target) override;)
