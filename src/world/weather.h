#pragma once

#include <cstdint>

// The world screen's weather controller: what is falling now, what comes next, how strongly, and
// whether the change is under way. A saved game keeps these as one 16-bit word.
class CWeather {
public:
    // Bits 0-1 the current kind, 2-3 the next kind, 6-7 the intensity, bit 8 the change flag.
    uint16_t GetSavedBits() const;
    // Takes the fields from the word and asks for a restart with them.
    void SetSavedBits(uint16_t bits);

    uint8_t m_nCurrentKind = 0;
    uint8_t m_nNextKind = 0;
    uint8_t m_nIntensity = 0;
    uint8_t m_bChanging = 0;
    uint8_t m_bRestartPending = 0;
};
