#pragma once

#include <cstdint>
#include <memory>

class CCreatureAnimation;

// A creature's animation object with the creature's overrides of it.
class CAnimationHolder {
public:
    // m_nFlags: the override byte replaces the animation's personal space.
    static constexpr uint32_t kPersonalSpaceOverridden = 4;
    // m_nFlags: m_nColor replaces the animation's colour.
    static constexpr uint32_t kColorOverridden = 2;
    // m_nFlags: m_nInfravision answers whether infravision shows the creature.
    static constexpr uint32_t kInfravisionOverridden = 1;

    CAnimationHolder();
    ~CAnimationHolder();
    CAnimationHolder(const CAnimationHolder&) = delete;
    CAnimationHolder& operator=(const CAnimationHolder&) = delete;

    // Remembers the request and answers what the animation plays (the request itself while there is
    // no animation); used to put a replaced animation into the creature's current sequence.
    int32_t SetSequence(uint16_t sequence);

    std::unique_ptr<CCreatureAnimation> m_pAnimation;
    uint32_t m_nFlags = 0;
    uint16_t m_nRequestedSequence = 0;
    uint8_t m_nPersonalSpace = 0;
    uint8_t m_nColor = 0;
    uint8_t m_nInfravision = 0;
};
