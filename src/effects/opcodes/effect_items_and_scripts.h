#pragma once

// Items, spell slots, scripts and teleport of 20-129, and the classes that change nothing
// or only remove themselves.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectReleaseFlaggedItems, 26)
VEL_EFFECT_CLASS(CEffectSpellSlots9, 42)
VEL_EFFECT_CLASS(CEffectSpellSlots7, 62)
VEL_EFFECT_CLASS(CEffectSetScript, 82)
VEL_EFFECT_CLASS(CEffectActionOnMismatch, 110)
VEL_EFFECT_CLASS(CEffectCreateWeapon, 111)
VEL_EFFECT_CLASS(CEffectDestroyItem, 112)
// Opcodes 113, 118, 121, 313, 338 and 360: the base apply, which changes nothing.
VEL_EFFECT_CLASS_WITH(CEffectNoChange, 113, int ApplyEffect(CGameSprite* target) override { return CActiveEffect::ApplyEffect(target); })
VEL_EFFECT_CLASS(CEffectAddOpcode159, 119)
VEL_EFFECT_CLASS(CEffectCreateItem, 122)
VEL_EFFECT_CLASS(CEffectRemoveInventoryItem, 123)
VEL_EFFECT_CLASS(CEffectTeleport, 124)
VEL_EFFECT_CLASS(CEffectRemoveSelf, 125)
