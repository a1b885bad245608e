#pragma once

// Opcode 12: damage.

#include "effects/effect_classes.h"

// Opcode 12: takes hit points (in engine mode 3 also gives them) and hands a death on.
class CEffectDamage final : public CEffectOpcode<CEffectDamage, 12> {
public:
    static constexpr const char* kName = "CEffectDamage";
    using CEffectOpcode::CEffectOpcode;
    // An opcode-12 effect with default fields, for code that fills it itself.
    CEffectDamage();
    int ApplyEffect(CGameSprite* target) override;
    void OnAddExtra(CGameSprite* target) override;
    int CheckSavingThrow(CGameSprite* target, std::span<uint8_t, 6> rolls) override;
    void ShowFeedback(CGameSprite* target) override;
    // The combat log's damage line; resisted is the damage before resistances less that dealt.
    virtual void PushDamageResult(CGameSprite* target, int32_t resisted);
};
