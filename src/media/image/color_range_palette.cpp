/*
 * Packs a chosen set of colour ranges and their pair mixes against the end of a 256-entry table.
 * Configure fixes the layout, SetRangeColors then fills the ranges and marks the mixes stale, and
 * BuildMixes averages them when next asked. The range starts set by Configure guide both later
 * steps, with -1 marking an unused range.
 */
#include "media/image/color_range_palette.h"

#include <algorithm>
#include <cstring>
#include <iterator>

CColorRangePalette::CColorRangePalette() : CColorPalette(kPaletteRanges) { Reset(); }

// Reset restores the kind that the base destructor checks before it frees an owned table.
CColorRangePalette::~CColorRangePalette() { Reset(); }

void CColorRangePalette::Reset() {
    m_nTotal = m_nRangeBlockStart = m_nMixBlockStart = m_nEntriesPerRange = m_nMixWidth = 0;
    m_bMixing = m_nRangeCount = m_nPairCount = m_nMixOffset = m_nSharedReferences = 0;
    std::fill(std::begin(m_rangeStarts), std::end(m_rangeStarts), -1);
    m_nKind = kPaletteRanges;
}

int CColorRangePalette::Configure(const CColorRangeDescription& description) {
    Reset();
    // The table is null after a switch to the borrowed kind, and Reset restores only the kind.
    if (!m_pColors) SetKind(kPaletteRanges);
    if (description.m_nEntriesPerRange < 0 || description.m_nMixWidth < 0) return kMaxLayoutEntries + 1;
    m_nEntriesPerRange = description.m_nEntriesPerRange;
    m_nMixWidth = description.m_nMixWidth;
    for (int r = 0; r < kRangeCount; ++r) {
        const uint8_t f = description.m_rangeFlags[r];
        // Flag 0x18 puts a range in use, while 0x78 leaves it out.
        if ((f & 0x08) && (f & 0x70) != 0x70) {
            m_rangeStarts[r] = m_nRangeCount * m_nEntriesPerRange;
            ++m_nRangeCount;
        }
    }
    m_bMixing = m_nMixWidth > 0;
    m_nPairCount = m_nRangeCount * (m_nRangeCount - 1) / 2;
    const int64_t mixEntries = int64_t(m_nMixWidth) * m_nPairCount;
    const int64_t total = int64_t(m_nEntriesPerRange) * m_nRangeCount + mixEntries;
    if (total > kMaxLayoutEntries) {
        Reset();
        return int(std::min<int64_t>(total, INT32_MAX));
    }
    m_nTotal = int32_t(total);
    // Three ranges of 12 with mixes of 8 need 36 + 24 = 60 entries: the ranges start at 196, 208
    // and 220, the mixes at 232.
    m_nRangeBlockStart = kPaletteSize - m_nTotal;
    m_nMixBlockStart = kPaletteSize - int32_t(mixEntries);
    // Centres the mix on its range: 8 out of 12 gives 2. A mix wider than the range gives a
    // negative offset.
    m_nMixOffset = (m_nEntriesPerRange - m_nMixWidth) / 2;
    std::memset(m_pColors + m_nRangeBlockStart * kPaletteEntrySize, 0, size_t(m_nTotal) * kPaletteEntrySize);
    for (int32_t& start : m_rangeStarts)
        if (start >= 0) start += m_nRangeBlockStart;
    return m_nTotal;
}

void CColorRangePalette::SetRangeColors(int range, const uint8_t* colors) {
    if (m_nRangeCount == 0 || range < 0 || range >= kRangeCount || m_rangeStarts[range] < 0 || !colors || !m_pColors)
        return;
    std::memcpy(m_pColors + m_rangeStarts[range] * kPaletteEntrySize, colors, size_t(m_nEntriesPerRange) * kPaletteEntrySize);
    m_bMixesValid = 0;
}

void CColorRangePalette::BuildMixes() {
    if (m_bMixesValid) return;
    if (m_bMixing && m_pColors) {
        int pair = 0;
        for (int a = 0; a < kRangeCount; ++a) {
            if (m_rangeStarts[a] < 0) continue;
            for (int b = a + 1; b < kRangeCount; ++b) {
                if (m_rangeStarts[b] < 0) continue;
                for (int k = 0; k < m_nMixWidth; ++k) {
                    const int ia = m_rangeStarts[a] + m_nMixOffset + k, ib = m_rangeStarts[b] + m_nMixOffset + k;
                    // Only pairs of used ranges advance the pair number. In the layout starting at
                    // 196, the third pair begins at 232 + 2 * 8 = 248.
                    const int im = m_nMixBlockStart + pair * m_nMixWidth + k;
                    // A mix wider than its ranges reaches past them; it never reaches past the table.
                    if (ia < 0 || ib < 0 || ia >= kPaletteSize || ib >= kPaletteSize || im >= kPaletteSize) continue;
                    uint8_t* m = m_pColors + im * kPaletteEntrySize;
                    // The alpha byte stays at the 0 set by Configure, which ResolveKind0 reads as
                    // "use the draw's alpha".
                    for (int c = 0; c < 3; ++c) m[c] = uint8_t((Entry(ia)[c] + Entry(ib)[c]) >> 1);
                }
                ++pair;
            }
        }
    }
    // Set even when there is nothing to mix, so later calls return at once.
    m_bMixesValid = 1;
}
