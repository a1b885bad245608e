#pragma once

// Statistics and flags of 130-239: once-per-pass bonuses, button and casting locks, casting
// time, proficiencies and the link to a party member.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS_WITH(CEffectOnceStatShiftUp, 130, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectOnceLuckBonus, 131, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectOnceTripleBonus, 132, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectOnceLuckBonusB, 133, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectOnceLuckPenalty, 137, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectDisableButton, 144, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectDisableCasting, 145, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic70Flag, 165, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic18, 166, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic72, 167, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic74Capped, 173, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic75, 184, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic76, 188, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectCastingTimeModifier, 189, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic78, 190, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic79Or80, 191, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic81, 193, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic82, 194, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS_WITH(CEffectStatistic83, 208, int ApplyEffect(CGameSprite* target) override;)

// Opcode 233: a proficiency statistic set (mode 0) or raised in the bonus block (any other mode).
class CEffectProficiency final : public CEffectOpcode<CEffectProficiency, 233> {
public:
    static constexpr const char* kName = "CEffectProficiency";
    using CEffectOpcode::CEffectOpcode;
    // An opcode-233 effect with default fields, for the proficiency setters to fill.
    CEffectProficiency();
    int ApplyEffect(CGameSprite* target) override;
};

VEL_EFFECT_CLASS_WITH(CEffectLinkToPartyMember, 237, int ApplyEffect(CGameSprite* target) override;)
