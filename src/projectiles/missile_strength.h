#pragma once

#include <cstdint>

#include "projectiles/missile_instant.h"

class CGameSprite;

// The instant projectiles that change the target's strength for a while: a number of steps by the
// target's class, one point each below 18 and one exceptional-strength bracket each at 18, then a
// glow; a caster standing in the second group of special areas lowers the strength instead.
class CMissileStrengthChange : public CMissileInstant {
public:
    static constexpr uint16_t kOpcodeStrength = 44;
    static constexpr uint16_t kOpcodeExceptionalStrength = 97;
    static constexpr uint16_t kOpcodeGlow = 9;
    static constexpr int kFeedbackSpecialArea = 86;

    // The strength a change ends at, the exceptional part (0 off 18) and whether that part was
    // touched, so that a record for it is due.
    struct SStrength {
        int m_nStrength = 0;
        int m_nExceptional = 0;
        bool m_bExceptionalChanged = false;
    };
    // Steps of one point below or above 18 and of one bracket at 18, in the sign's direction; the
    // result kept within minimum..maximum.
    static SStrength Step(int strength, int exceptional, int steps, int sign, int minimum, int maximum);

    explicit CMissileStrengthChange(uint16_t casterLevel) : m_nCasterLevel(casterLevel) {}

    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // The caster level the factory was given.
    uint16_t m_nCasterLevel;

protected:
    struct SKind {
        int32_t m_nDurationPerLevel;
        int m_nExtraSteps;
        const char* m_spell;
        uint32_t m_nGlowColor;
        int32_t m_nGlowParam2;
    };
    virtual const SKind& Kind() const = 0;
    // The highest strength of a target of the class; the lowest is 1.
    virtual int MaximumStrength(uint8_t classId) const;
    // What follows the records before delivery.
    virtual void OnEffectsBuilt(CGameSprite&) {}

private:
    void AddRecord(CGameSprite& target, uint16_t opcode, int32_t param1, int32_t param2);
};

class CMissileStrengthRaise : public CMissileStrengthChange {
public:
    using CMissileStrengthChange::CMissileStrengthChange;

protected:
    const SKind& Kind() const override;
    int MaximumStrength(uint8_t classId) const override;
    // Three rising "S046ISTM" visuals at the target.
    void OnEffectsBuilt(CGameSprite& target) override;
};

class CMissileStrengthDrain : public CMissileStrengthChange {
public:
    using CMissileStrengthChange::CMissileStrengthChange;

protected:
    const SKind& Kind() const override;
};

class CMissileStrengthBoost : public CMissileStrengthChange {
public:
    using CMissileStrengthChange::CMissileStrengthChange;

protected:
    const SKind& Kind() const override;
};
