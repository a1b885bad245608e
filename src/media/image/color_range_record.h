#pragma once

#include <cstdint>

// The colour record a creature keeps beside its range palette and passes by value: how the
// game-specific animation type fills the seven colour ranges of its shared palette from gradient
// bitmaps. Here it is only copied and cleared.
struct CColorRangeRecord {
    static constexpr int kRanges = 7;
    // Range flags.
    static constexpr uint8_t kRangeCycling = 0x01;
    static constexpr uint8_t kRangePulsing = 0x02;
    static constexpr uint8_t kRangeEnabled = 0x08;
    // Bits 4-6: the colour index whose value gives the range its gradient row.
    static constexpr int kColorIndexShift = 4;

    // Palette entries of each range; 12 takes the game's standard gradient bitmap, other counts
    // the gradient list's bitmap of that width.
    int32_t m_nEntriesPerRange = 0;
    // The bitmap of the cycling ranges in the second gradient list.
    int32_t m_nCyclingGradient = 0;
    // Entries of each pair mix, read by the palette's range layout.
    int32_t m_nMixWidth = 0;
    uint8_t m_rangeFlags[kRanges] = {};
    // The gradient row of each range.
    uint16_t m_rangeRows[kRanges] = {};
    // The creature's colour values by colour index.
    uint8_t m_colors[kRanges] = {};

    // Copies every field of the other record; with null, clears every field.
    void Assign(const CColorRangeRecord* other) { *this = other ? *other : CColorRangeRecord(); }
};
