/*
 * Declares the effect classes of fourteen opcodes from 25 to 120. Repeating damage (25), the
 * affliction timer (78) and repeating healing (98) add an OnAddExtra override, opcode immunity
 * (101) adds an OnRemove override, and 43 and 102 override ApplyEffect. The other eight entries
 * list no override of their own.
 */
#pragma once

// Timed damage and healing, killing by kind, revival, level change, dispel and the
// protections of 20-129.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectRepeatingDamage, 25, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRevive, 32)
VEL_EFFECT_CLASS_WITH(CEffectClearFlag80, 43, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectKillByType, 55)
VEL_EFFECT_CLASS(CEffectDispel, 58)
VEL_EFFECT_CLASS_WITH(CEffectAfflictionTimer, 78, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveAffliction, 79)
VEL_EFFECT_CLASS(CEffectAddToValueList, 83)
VEL_EFFECT_CLASS(CEffectLevelChange, 96)
VEL_EFFECT_CLASS_WITH(CEffectRepeatingHealing, 98, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectProtectionFromType, 100)
VEL_EFFECT_CLASS_WITH(CEffectOpcodeImmunity, 101, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelImmunity, 102, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectWeaponProtection, 120)
