#pragma once

// Spells and items of 240-383: drains, a restored spell, the sequencer book, a dropped item,
// the wish, rest, protection rows, and spells cast repeatedly or on walking.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectDrainItemCharges, 243)
VEL_EFFECT_CLASS(CEffectDrainWizardSpells, 244)
VEL_EFFECT_CLASS_WITH(CEffectOpenSpellSequencer, 257, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectLevelPool259, 259, int ApplyEffect(CGameSprite* target) override;)

// Opcode 261: one used memorised spell of the highest level up to the first parameter given back.
// The trapping pool's list makes it with the default constructor.
class CEffectRestoreSpell final : public CEffectOpcode<CEffectRestoreSpell, 261> {
public:
    static constexpr const char* kName = "CEffectRestoreSpell";
    using CEffectOpcode::CEffectOpcode;
    CEffectRestoreSpell();
    int ApplyEffect(CGameSprite* target) override;
};
VEL_EFFECT_CLASS(CEffectDropItem, 264)
VEL_EFFECT_CLASS(CEffectWish, 311)
VEL_EFFECT_CLASS(CEffectRest, 316)
VEL_EFFECT_CLASS_WITH(CEffectSpellProtectionRow, 318, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpellIfProtectionRow, 326, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectRepeatingSpell, 333, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectSpellWhileStateBitFree, 335, void OnRemove(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectLevelledOverlays, 336)
VEL_EFFECT_CLASS(CEffectEndModalWhenWalking, 363)
VEL_EFFECT_CLASS_WITH(CEffectSpellWhenWalking, 366, int ApplyEffect(CGameSprite* target) override;)
