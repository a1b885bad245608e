#pragma once

// Spells, items and effect files of 130-239: casting, learning and granting spells, an item
// in a slot, the contingency and the sequencer, the effect-file wrappers.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectCreateItemInSlot, 143)
VEL_EFFECT_CLASS_WITH(CEffectCastSpell, 146, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLearnSpell, 147, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectCastSpellAtPoint, 148)
VEL_EFFECT_CLASS_WITH(CEffectGiveInnate, 171, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectRemoveSpell, 172)
VEL_EFFECT_CLASS_WITH(CEffectApplyEffectFileIfMatch, 177, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectApplyEffectFileWithItem, 182)
VEL_EFFECT_CLASS(CEffectApplyEffectFileWithItemType, 183)
VEL_EFFECT_CLASS(CEffectSelectSpell, 214)
VEL_EFFECT_CLASS_WITH(CEffectContingency, 232, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpellSequencer, 234, int ApplyEffect(CGameSprite* target) override;)
