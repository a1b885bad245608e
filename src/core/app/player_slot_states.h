#pragma once

#include <cstdint>

// The per-player-slot values that the players of a session exchange. Slot numbers arrive from
// peers, so every setter takes the slot as the 16-bit value it travels as and refuses anything
// outside 0..5.
class CPlayerSlotStates {
public:
    static constexpr int kSlots = 6;

    bool SetFirst(int16_t slot, int32_t value);
    bool SetSecond(int16_t slot, int32_t value);
    bool SetFlag(int16_t slot, uint8_t value);
    bool SetThird(int16_t slot, int32_t value);

    static bool IsValidSlot(int16_t slot) { return slot >= 0 && slot < kSlots; }

    struct SSlot {
        int32_t m_nFirst = 0;
        int32_t m_nSecond = 0;
        int32_t m_nThird = 0;
        uint8_t m_nFlag = 0;
    };

    // 255 until the packet of the local player's slot overwrites it.
    int32_t m_nLocalSlot = 255;
    int32_t m_nWord1 = 0;
    int32_t m_nWord2 = 0;
    int16_t m_nWord3 = 0;
    int32_t m_nWord4 = 0;
    uint8_t m_nWord5 = 0;
    int16_t m_nWord6 = 0;
    SSlot m_slots[kSlots];
};
