/*
 * Declares the effect classes of twenty-one opcodes from 252 to 356, of which only the area
 * background (352) lists an override, OnRemove. The opcode suffix on the classes of 309, 327 and
 * 356 keeps them distinct from the classes of 187, 140 and 231, which bear the same names without
 * it.
 */
#pragma once

// World, party, script and message effects of 240-383.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectSetTrap, 252)
VEL_EFFECT_CLASS(CEffectAddMapNote, 253)
VEL_EFFECT_CLASS(CEffectRemoveMapNote, 254)
VEL_EFFECT_CLASS(CEffectSetGlobalVariable, 265)
VEL_EFFECT_CLASS(CEffectShakeScreen, 269)
VEL_EFFECT_CLASS(CEffectRemoveAreaProjectiles, 273)
VEL_EFFECT_CLASS(CEffectJumpToEnemy, 274)
VEL_EFFECT_CLASS(CEffectStartCutscene, 298)
VEL_EFFECT_CLASS(CEffectRaisePartyMembers, 304)
VEL_EFFECT_CLASS(CEffectAreaFreeze, 307)
VEL_EFFECT_CLASS(CEffectSetLocalVariable309, 309)
VEL_EFFECT_CLASS(CEffectStartWeather, 320)
VEL_EFFECT_CLASS(CEffectLaunchProjectile327, 327)
VEL_EFFECT_CLASS(CEffectRandomRemark, 330)
VEL_EFFECT_CLASS(CEffectTurningSound, 334)
VEL_EFFECT_CLASS(CEffectProjectileToAnimations, 339)
VEL_EFFECT_CLASS(CEffectScrollView, 347)
VEL_EFFECT_CLASS_WITH(CEffectAreaBackground, 352, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectAreaColourFade, 353)
VEL_EFFECT_CLASS(CEffectMarkVisibleArea, 354)
VEL_EFFECT_CLASS(CEffectTimeStop356, 356)
