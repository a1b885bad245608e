#pragma once

// The hit-point boost and the life transfer.

#include "effects/effect_classes.h"

// Opcode 380: a flag word whose bits 0 and 1 start clear and are taken over by a copy.
class CEffectHitPointBoost final : public CEffectOpcode<CEffectHitPointBoost, 380> {
public:
    static constexpr const char* kName = "CEffectHitPointBoost";
    using CEffectOpcode::CEffectOpcode;
    int32_t m_nExtraFlags = 0;

private:
    friend class CEffectOpcode<CEffectHitPointBoost, 380>;
    void CopyExtraFrom(const CEffectHitPointBoost& from) {
        m_nExtraFlags = (m_nExtraFlags & ~3) | (from.m_nExtraFlags & 3);
    }
};

VEL_EFFECT_CLASS(CEffectLifeTransfer, 383)
