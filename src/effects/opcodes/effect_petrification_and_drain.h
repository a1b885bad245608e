/*
 * Ties the classes that take a creature out of play or weaken it to their opcodes. Imprisonment
 * (211) stays in the creature's effect lists until 212 removes it, along with maze (213). Classes
 * that override OnRemove or OnAddExtra have work to do when the effect ends or is added.
 */
#pragma once

// Petrification, conditional deaths, prison and maze, removal from play, the hit-point stun
// and sleep, and level drain.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectPetrify, 134, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveFromPlay, 168)
VEL_EFFECT_CLASS(CEffectFamiliarDeathPenalty, 195)
VEL_EFFECT_CLASS(CEffectKillBelow60, 209)
VEL_EFFECT_CLASS_WITH(CEffectStunByHitPoints, 210, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectImprison, 211, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectFreeFromPrison, 212, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectMaze, 213, void OnAddExtra(CGameSprite* target) override; void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelDrain, 216, void OnAddExtra(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectUnconsciousBelow20, 217, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectKillIfMatch, 238)
