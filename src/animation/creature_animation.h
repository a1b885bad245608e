#pragma once

#include <cstdint>

// A creature's animation as the item and rules code reach it: the appearance codes that worn
// items set. Each animation type implements them.
class CCreatureAnimation {
public:
    virtual ~CCreatureAnimation() = default;
    // False while the animation has taken its creature out of reach of searches.
    virtual bool IsPresent() const { return true; }
    // One letter; '1' is none.
    virtual void SetArmorCode(char letter, const uint8_t* colors) = 0;
    // An empty code is none.
    virtual void SetHeadgearCode(const char* code, const uint8_t* colors) = 0;
    virtual void SetShieldCode(const char* code, const uint8_t* colors) = 0;
    // Item flag 0x400 marks the off hand; melee: three animation percentages.
    virtual void SetWeaponCode(const char* code, const uint8_t* colors, uint32_t itemFlags,
                               const uint16_t* melee) = 0;
};
