#pragma once

// Opcodes 17 and 18: healing and the maximum hit points.

#include "effects/effect_classes.h"

// Opcode 17: changes the current hit points; can raise or fully restore.
class CEffectHealing final : public CEffectOpcode<CEffectHealing, 17> {
public:
    static constexpr const char* kName = "CEffectHealing";
    using CEffectOpcode::CEffectOpcode;
    // The regeneration's healing: first parameter the amount, second 0.
    CEffectHealing();
    int ApplyEffect(CGameSprite* target) override;
};

// Opcode 18: the maximum-hit-point bonus keeps a flag word (1 from construction).
class CEffectMaxHitPoints final : public CEffectOpcode<CEffectMaxHitPoints, 18> {
public:
    static constexpr const char* kName = "CEffectMaxHitPoints";
    CEffectMaxHitPoints(const CEffectBlock& record, const CPosition& source, int32_t sourceId, int32_t targetX,
                        int32_t targetY, bool dice)
        : CEffectOpcode(record, source, sourceId, targetX, targetY, dice) {}
    int ApplyEffect(CGameSprite* target) override;
    void OnRemove(CGameSprite* target) override;
    int32_t m_nExtraFlags = 1;

private:
    friend class CEffectOpcode<CEffectMaxHitPoints, 18>;
    void CopyExtraFrom(const CEffectMaxHitPoints&) { m_nExtraFlags = 1; }
};
