/*
 * Ties each effect class to its opcode number and declares the ApplyEffect override that runs when
 * the effect acts on a creature. The classes for opcodes 200 and 201 also override OnRemove, so
 * they have work to do when the effect leaves the creature as well as when it applies. Entries
 * stand in rising opcode order, and some of the gaps, such as 182, 183 and 214, are numbers that
 * the header for spells and contingencies declares.
 */
#pragma once

// Protection-list entries of 130-239 and the removals by school or type.

#include "effects/effect_classes.h"

// The last macro argument holds member declarations for the class body. A class that needs a
// second override lists both there, each ended by its own semicolon, as opcodes 200 and 201 do. A
// number must stay with one class across the opcode headers.
VEL_EFFECT_CLASS_WITH(CEffectImmunityToIcon, 169, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpecialTargetBonus, 178, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpecialDamageBonus, 179, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectItemRestriction, 180, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectItemTypeRestriction, 181, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectValueList197, 197, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectReflectOpcode, 198, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectReflectLevel, 199, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelTurning, 200, int ApplyEffect(CGameSprite* target) override;
                      void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelDeflection, 201, int ApplyEffect(CGameSprite* target) override;
                      void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectReflectSchool, 202, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectReflectSecondaryType, 203, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImmunitySchool, 204, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImmunitySecondaryType, 205, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImmunitySpell, 206, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectReflectSpell, 207, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectProtectionFromKind, 219, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveSchoolUpToPower, 220, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveTypeUpToPower, 221, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSchoolDeflection, 223, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectTypeDeflection, 226, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSchoolTurning, 227, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectTypeTurning, 228, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveStrongestOfSchool, 229, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRemoveStrongestOfType, 230, int ApplyEffect(CGameSprite* target) override;)
