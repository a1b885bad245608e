#pragma once

// Statistics and flags of 130-239: once-per-pass bonuses, button and casting locks, casting
// time, proficiencies and the link to a party member.

#include "effects/effect_classes.h"

VEL_EFFECT_CLASS(CEffectOnceStatShiftUp, 130)
VEL_EFFECT_CLASS(CEffectOnceLuckBonus, 131)
VEL_EFFECT_CLASS(CEffectOnceTripleBonus, 132)
VEL_EFFECT_CLASS(CEffectOnceLuckBonusB, 133)
VEL_EFFECT_CLASS(CEffectOnceLuckPenalty, 137)
VEL_EFFECT_CLASS(CEffectDisableButton, 144)
VEL_EFFECT_CLASS_WITH(CEffectDisableCasting, 145, int ApplyEffect(CGameSprite* target) override;)
VEL_EFFECT_CLASS(CEffectStatistic70Flag, 165)
VEL_EFFECT_CLASS(CEffectStatistic18, 166)
VEL_EFFECT_CLASS(CEffectStatistic72, 167)
VEL_EFFECT_CLASS(CEffectStatistic74Capped, 173)
VEL_EFFECT_CLASS(CEffectStatistic75, 184)
VEL_EFFECT_CLASS(CEffectStatistic76, 188)
VEL_EFFECT_CLASS(CEffectCastingTimeModifier, 189)
VEL_EFFECT_CLASS(CEffectStatistic78, 190)
VEL_EFFECT_CLASS(CEffectStatistic79Or80, 191)
VEL_EFFECT_CLASS(CEffectStatistic81, 193)
VEL_EFFECT_CLASS(CEffectStatistic82, 194)
VEL_EFFECT_CLASS(CEffectStatistic83, 208)

// Opcode 233: a proficiency statistic set (mode 0) or raised in the bonus block (any other mode).
class CEffectProficiency final : public CEffectOpcode<CEffectProficiency, 233> {
public:
    static constexpr const char* kName = "CEffectProficiency";
    using CEffectOpcode::CEffectOpcode;
    // An opcode-233 effect with default fields, for the proficiency setters to fill.
    CEffectProficiency();
    int ApplyEffect(CGameSprite* target) override;
};

VEL_EFFECT_CLASS(CEffectLinkToPartyMember, 237)
