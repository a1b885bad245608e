#pragma once

#include <cstdint>

#include "media/image/color_palette.h"

// What a creature animation asks of its range palette: entries per range, entries per pair mix,
// and for each of the seven ranges a flag byte (used when bit 0x08 is set and bits 0x70 are not all
// set).
struct CColorRangeDescription {
    int32_t m_nEntriesPerRange = 0;
    int32_t m_nMixWidth = 0;
    uint8_t m_rangeFlags[kRangeCount] = {};
};

// The configurable range layout: the ranges in use at the end of the palette, in range order, then
// their pair mixes; the entries below the range block are left alone. Shared by the cell images of
// one creature animation.
class CColorRangePalette : public CColorPalette {
public:
    // Layouts larger than this leave the palette without ranges.
    static constexpr int kMaxLayoutEntries = 252;

    CColorRangePalette();
    ~CColorRangePalette() override;

    void Reset();
    // Lays the ranges out; returns the entries used. Above kMaxLayoutEntries nothing is laid out
    // (a description with a negative count is refused the same way).
    int Configure(const CColorRangeDescription& description);
    // Copies entries-per-range colours (4-byte entries) into a used range; others are ignored.
    void SetRangeColors(int range, const uint8_t* colors);
    // The pair mixes, unless they are up to date.
    void BuildMixes();

    int32_t m_nTotal = 0;
    int32_t m_nRangeBlockStart = 0;
    int32_t m_nMixBlockStart = 0;
    int32_t m_nEntriesPerRange = 0;
    int32_t m_nMixWidth = 0;
    int32_t m_bMixing = 0;
    int32_t m_nRangeCount = 0;
    int32_t m_nPairCount = 0;
    int32_t m_nMixOffset = 0;
    int32_t m_nSharedReferences = 0;
    int32_t m_rangeStarts[kRangeCount] = {-1, -1, -1, -1, -1, -1, -1};
};
