#pragma once

// Spells and items of 240-383: drains, a restored spell, the sequencer book, a dropped item,
// the wish, rest, protection rows, and spells cast repeatedly or on walking.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectDrainItemCharges, 243)
VEL_EFFECT_CLASS(CEffectDrainWizardSpells, 244)
VEL_EFFECT_CLASS_WITH(CEffectOpenSpellSequencer, 257, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectLevelPool259, 259)
VEL_EFFECT_CLASS(CEffectRestoreSpell, 261)
VEL_EFFECT_CLASS(CEffectDropItem, 264)
VEL_EFFECT_CLASS(CEffectWish, 311)
VEL_EFFECT_CLASS(CEffectRest, 316)
VEL_EFFECT_CLASS(CEffectSpellProtectionRow, 318)
VEL_EFFECT_CLASS_WITH(CEffectSpellIfProtectionRow, 326, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRepeatingSpell, 333, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpellWhileStateBitFree, 335, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectLevelledOverlays, 336)
VEL_EFFECT_CLASS(CEffectEndModalWhenWalking, 363)
VEL_EFFECT_CLASS_WITH(CEffectSpellWhenWalking, 366, int ApplyEffect(CGameSprite* target) override;)
