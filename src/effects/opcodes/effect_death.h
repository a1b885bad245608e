/*
 * Declares the effect that kills a creature, with the death recorded against its source and
 * feedback held back for the dead.
 */
#pragma once

// Opcode 13: death.

#include "effects/effect_classes.h"

// Opcode 13: kills a creature.
class CEffectDeath final : public CEffectOpcode<CEffectDeath, 13> {
public:
    static constexpr const char* kName = "CEffectDeath";
    using CEffectOpcode::CEffectOpcode;
    CEffectDeath();
    int ApplyEffect(CGameSprite* target) override;
    void OnAddExtra(CGameSprite* target) override;
    void ShowFeedback(CGameSprite* target) override;
};
