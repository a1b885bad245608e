#pragma once

#include <cstdint>

// The colour record a creature keeps beside its range palette and passes by value. Its fields mean
// something to the creature animation only; here it is copied and cleared.
struct CColorRangeRecord {
    int32_t m_nValues[4] = {};
    int16_t m_nShortA = 0;
    uint8_t m_nByteA = 0;
    int32_t m_nMore[3] = {};
    int16_t m_nShortB = 0;
    int32_t m_nLong = 0;
    int16_t m_nShortC = 0;
    uint8_t m_nByteB = 0;

    // Copies every field of the other record; with null, clears every field.
    void Assign(const CColorRangeRecord* other) { *this = other ? *other : CColorRangeRecord(); }
};
