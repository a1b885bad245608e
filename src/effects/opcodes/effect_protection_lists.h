#pragma once

// Protection-list entries of 130-239 and the removals by school or type.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectImmunityToIcon, 169)
VEL_EFFECT_CLASS(CEffectSpecialTargetBonus, 178)
VEL_EFFECT_CLASS(CEffectSpecialDamageBonus, 179)
VEL_EFFECT_CLASS(CEffectItemRestriction, 180)
VEL_EFFECT_CLASS(CEffectItemTypeRestriction, 181)
VEL_EFFECT_CLASS(CEffectValueList197, 197)
VEL_EFFECT_CLASS(CEffectReflectOpcode, 198)
VEL_EFFECT_CLASS(CEffectReflectLevel, 199)
VEL_EFFECT_CLASS_WITH(CEffectLevelTurning, 200, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelDeflection, 201, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectReflectSchool, 202)
VEL_EFFECT_CLASS(CEffectReflectSecondaryType, 203)
VEL_EFFECT_CLASS(CEffectImmunitySchool, 204)
VEL_EFFECT_CLASS(CEffectImmunitySecondaryType, 205)
VEL_EFFECT_CLASS(CEffectImmunitySpell, 206)
VEL_EFFECT_CLASS(CEffectReflectSpell, 207)
VEL_EFFECT_CLASS(CEffectProtectionFromKind, 219)
VEL_EFFECT_CLASS(CEffectRemoveSchoolUpToPower, 220)
VEL_EFFECT_CLASS(CEffectRemoveTypeUpToPower, 221)
VEL_EFFECT_CLASS(CEffectSchoolDeflection, 223)
VEL_EFFECT_CLASS(CEffectTypeDeflection, 226)
VEL_EFFECT_CLASS(CEffectSchoolTurning, 227)
VEL_EFFECT_CLASS(CEffectTypeTurning, 228)
VEL_EFFECT_CLASS(CEffectRemoveStrongestOfSchool, 229)
VEL_EFFECT_CLASS(CEffectRemoveStrongestOfType, 230)
