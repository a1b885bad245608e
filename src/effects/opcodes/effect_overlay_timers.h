/*
 * Ties overlay and timer effect classes to their opcodes by macro. Opcodes 355 and 376 declare
 * their own ApplyEffect; that of 376 creates its timer only on the first apply to a creature.
 */
#pragma once

// Overlay counters and timers of 240-383.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectRepeatingResourceTimer, 272)
VEL_EFFECT_CLASS(CEffectOverlay13, 348)
VEL_EFFECT_CLASS(CEffectOverlay10, 349)
VEL_EFFECT_CLASS(CEffectOverlay11, 350)
VEL_EFFECT_CLASS(CEffectOverlay12, 351)
VEL_EFFECT_CLASS_WITH(CEffectCloneTimer, 355, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectTemporaryEnemy, 358)
VEL_EFFECT_CLASS(CEffectAttachedVisual, 368)
VEL_EFFECT_CLASS_WITH(CEffectGlowTimer9, 376, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectTimer10, 378)
VEL_EFFECT_CLASS(CEffectMarkerTimer11, 381)
