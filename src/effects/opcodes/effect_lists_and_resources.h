/*
 * Ties effect classes to their opcodes through two macros, the second of which also takes member
 * declarations. The overrides of ApplyEffect and OnRemove are only declared here, so each needs
 * its definition in a source file. The two immunity classes, 267 and 296, do not block anything
 * themselves: on each apply they file a pattern of opcode 139 or 215 in the target's derived
 * block.
 */
#pragma once

// Effects on effects of 240-383: removal by opcode or source, effect files, hit effects,
// contingency entries, critical-hit and weapon-value lists, the poison rate.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectRemoveIcon, 240)
VEL_EFFECT_CLASS(CEffectRemoveOpcode128, 242)
VEL_EFFECT_CLASS(CEffectMeleeHitEffect, 248)
VEL_EFFECT_CLASS(CEffectRangedHitEffect, 249)
VEL_EFFECT_CLASS_WITH(CEffectContingencyEntry, 256, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectFireContingencyAtObject, 258)
VEL_EFFECT_CLASS(CEffectFireContingencyAtPoint, 260)
VEL_EFFECT_CLASS(CEffectRemoveOpcode206, 266)
VEL_EFFECT_CLASS_WITH(CEffectImmunityToString, 267, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveOpcode165, 270)
VEL_EFFECT_CLASS(CEffectRemoveButtonDisable, 279)
VEL_EFFECT_CLASS_WITH(CEffectConditionalEffectFile, 283, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImmunityToVisual, 296, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectCriticalHitBonus, 301)
VEL_EFFECT_CLASS(CEffectRemoveBySource, 321)
VEL_EFFECT_CLASS(CEffectPoisonRate, 329)
VEL_EFFECT_CLASS(CEffectRemoveByOpcode, 337)
VEL_EFFECT_CLASS(CEffectCriticalHitSpell, 341)
VEL_EFFECT_CLASS(CEffectWeaponValueVsTarget, 344)
VEL_EFFECT_CLASS(CEffectWeaponValueFlags, 345)
VEL_EFFECT_CLASS(CEffectCriticalMissSpell, 361)
VEL_EFFECT_CLASS(CEffectCriticalMissBonus, 362)
