/*
 * Checks the palette classes on small tables whose expected bytes can be worked out by hand. A
 * palette is a table of four-byte entries, in the order red, green, blue, alpha, which it either
 * owns or borrows. The range tests first lay out or fill blocks of colours, then build the
 * averaged colours for pairs of ranges. Those averages depend on the range colours, so storing new
 * colours drops a valid flag and the mixes must be computed again before use. The last test covers
 * copying and clearing a range record.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/image/color_palette.h"
#include "media/image/color_range_palette.h"
#include "media/image/color_range_record.h"
#include "media/image/resource_bitmap.h"
#include "support/local_resource.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

// Copies the four bytes so a whole entry can be compared at once. There is no bounds check: the
// palette must have a table and i must lie inside it.
std::vector<uint8_t> EntryBytes(const CColorPalette& p, int i) {
    return std::vector<uint8_t>(p.Entry(i), p.Entry(i) + 4);
}

TEST(ColorPalette, FreshRangeTableHasTheKeyAndZeros) {
    CColorPalette p(kPaletteRanges);
    EXPECT_EQ(p.m_nCount, 256);
    EXPECT_EQ(EntryBytes(p, 0), (std::vector<uint8_t>{0, 255, 0, 0}));
    for (int i = 1; i < 256; ++i) EXPECT_EQ(PaletteEntryWord(p.Entry(i)), 0u) << i;
    // A default palette has no table, and its count is -1 rather than 0.
    CColorPalette borrowed;
    EXPECT_EQ(borrowed.m_pColors, nullptr);
    EXPECT_EQ(borrowed.m_nCount, -1);
}

TEST(ColorPalette, SetEntryWritesRedGreenBlueAndKeepsAlpha) {
    CColorPalette p(kPaletteRanges);
    // SetEntry takes no alpha, so the byte is planted directly at 5 * 4 + 3 = 23 to show that it
    // survives.
    p.m_pColors[5 * 4 + 3] = 0x77;
    // The return value is the entry as it was before the write: here only the alpha, in the high
    // byte. The next call returns the colour stored by this one.
    EXPECT_EQ(p.SetEntry(5, 0x112233), 0x77000000u);
    EXPECT_EQ(EntryBytes(p, 5), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x77}));
    EXPECT_EQ(p.SetEntry(5, 0xAABBCC), 0x77332211u);  // blue in the low byte
    // Past the table nothing is written.
    EXPECT_EQ(p.SetEntry(300, 0xFFFFFF), 0u);
}

TEST(ColorPalette, OwnedTablesAloneAreFreed) {
    // A palette borrowing a resource's table and then made a range table must not free the borrowed
    // one (AddressSanitizer reports the bad free otherwise).
    std::vector<uint8_t> table(1024, 9);
    CColorPalette p;
    p.SetTable(table.data(), 256, kPaletteBorrowed);
    p.SetKind(kPaletteRanges);
    EXPECT_NE(p.m_pColors, table.data());
    EXPECT_EQ(table[0], 9);

    CColorPalette owner(kPaletteRanges);
    owner.m_rangeValues[3] = 42;
    {
        // Sharing uses the owner's pointer without taking ownership, so the owner must outlive the
        // sharer. The inner scope destroys the sharer first, and the read after it would hit freed
        // memory if the sharer had released the table.
        CColorPalette sharer;
        sharer.Share(owner);
        EXPECT_EQ(sharer.m_pColors, owner.m_pColors);
        EXPECT_EQ(sharer.m_nKind, kPaletteRanges);
        EXPECT_EQ(sharer.m_nCount, 256);
        EXPECT_EQ(sharer.m_rangeValues[3], 42);
        EXPECT_EQ(sharer.m_bOwned, 0);
    }
    EXPECT_EQ(owner.Entry(0)[1], 255);  // still the owner's, and alive
}

TEST(ColorPalette, SetRangeCopiesTwelvePixelsOfAGradientRow) {
    CBitmapSource source;
    source.m_nBits = 24;
    source.m_nWidth = 12;
    source.m_nHeight = 6;
    source.m_pixels = MakeHueGradients(12, 6);
    CResourceBitmap gradient;
    ASSERT_TRUE(test::LoadLocal(gradient, WriteBitmap(source)));

    CColorPalette p(kPaletteRanges);
    // Set by hand so that the drop to 0 in SetRange can be seen.
    p.m_bMixesValid = 1;
    // Range r starts at entry 4 + 12 * r, so range 2 fills entries 28 to 39 from row 4. Entries 27
    // and 40 are checked below for writes outside it.
    p.SetRange(2, 4, gradient);
    EXPECT_EQ(p.m_rangeValues[2], 4);
    EXPECT_EQ(p.m_bMixesValid, 0);
    for (int i = 0; i < 12; ++i) {
        const uint8_t* want = source.m_pixels.data() + (4 * 12 + i) * 3;
        EXPECT_EQ(std::memcmp(p.Entry(28 + i), want, 3), 0) << i;
    }
    EXPECT_EQ(PaletteEntryWord(p.Entry(27)), 0u);
    EXPECT_EQ(PaletteEntryWord(p.Entry(40)), 0u);
}

TEST(ColorPalette, RangeMixesAverageTheMiddleEightOfEachPair) {
    CColorPalette p(kPaletteRanges);
    // Blue is i, green 2 * i and red 255 - i. The largest i is 87, so green peaks at 174 and no
    // channel spills into the next.
    for (int i = 4; i < 88; ++i) p.SetEntry(uint16_t(i), uint32_t(i) | uint32_t(2 * i) << 8 | uint32_t(255 - i) << 16);
    p.ComputeRangeMixes();
    EXPECT_EQ(p.m_bMixesValid, 1);
    // Skips two entries at each end of a twelve-entry range. For ranges 0 and 1 with k = 0 it
    // averages entries 6 and 18: red (249 + 237) >> 1 = 243.
    auto mixOf = [&](int a, int b, int k, int c) {
        return (p.Entry(4 + 12 * a + 2 + k)[c] + p.Entry(4 + 12 * b + 2 + k)[c]) >> 1;
    };
    // Mixes follow the seven ranges, ordered by pair with a < b. The 21 pairs of 8 entries take
    // 168, which ends the table exactly at 256.
    int entry = 88;
    for (int a = 0; a < 7; ++a)
        for (int b = a + 1; b < 7; ++b)
            for (int k = 0; k < 8; ++k, ++entry)
                for (int c = 0; c < 3; ++c) ASSERT_EQ(p.Entry(entry)[c], mixOf(a, b, k, c)) << a << b << k << c;
    EXPECT_EQ(entry, 256);
}

// The block is packed against the end of the table, ranges first and mixes after. With seven
// ranges, 7 * 12 + 21 * 2 = 126, so it starts at 256 - 126 = 130 and the mixes at 130 + 84 = 214.
// Unused ranges take no space and have start -1. With mix width 0 the pairs are still counted, but
// the mix start is 256, one past the last entry.
TEST(ColorRangePalette, LayoutsOfDescriptions) {
    struct SCase {
        const char* name;
        int perRange, mixWidth;
        uint8_t flags[7];
        int total, rangeStart, mixStart, pairs;
        int starts[7];
    } cases[] = {
        {"all seven", 12, 2, {8, 8, 8, 8, 8, 8, 8}, 126, 130, 214, 21, {130, 142, 154, 166, 178, 190, 202}},
        {"0x78 is unused, 0x08 and 0x18 used", 10, 0, {0x78, 0x08, 0x18, 0, 0x70, 0x7F, 0x0F}, 30, 226, 256, 3,
         {-1, 226, 236, -1, -1, -1, 246}},
        {"ranges 0 and 3", 12, 2, {8, 0, 0, 8, 0, 0, 0}, 26, 230, 254, 1, {230, -1, -1, 242, -1, -1, -1}},
    };
    for (const SCase& c : cases) {
        CColorRangePalette p;
        CColorRangeDescription d{c.perRange, c.mixWidth, {}};
        std::memcpy(d.m_rangeFlags, c.flags, 7);
        EXPECT_EQ(p.Configure(d), c.total) << c.name;
        EXPECT_EQ(p.m_nRangeBlockStart, c.rangeStart) << c.name;
        EXPECT_EQ(p.m_nMixBlockStart, c.mixStart) << c.name;
        EXPECT_EQ(p.m_nPairCount, c.pairs) << c.name;
        EXPECT_EQ(p.m_nMixOffset, (c.perRange - c.mixWidth) / 2) << c.name;
        EXPECT_EQ(p.m_bMixing, c.mixWidth > 0) << c.name;
        for (int r = 0; r < 7; ++r) EXPECT_EQ(p.m_rangeStarts[r], c.starts[r]) << c.name << " range " << r;
    }
}

TEST(ColorRangePalette, OversizedOrNegativeLayoutsLeaveNoRanges) {
    CColorRangePalette p;
    EXPECT_GT(p.Configure({32, 4, {8, 8, 8, 8, 8, 8, 8}}), 252);  // 224 + 84
    EXPECT_EQ(p.m_nRangeCount, 0);
    EXPECT_EQ(p.m_nTotal, 0);
    for (int32_t s : p.m_rangeStarts) EXPECT_EQ(s, -1);
    // Plain arithmetic gives 2 * -12 + 2 = -22, yet the result must exceed 252, so a caller can
    // reject both bad layouts with the same comparison.
    EXPECT_GT(p.Configure({-12, 2, {8, 8, 0, 0, 0, 0, 0}}), 252);
    EXPECT_EQ(p.m_nRangeCount, 0);
    // Nothing to colour: the colours are ignored.
    std::vector<uint8_t> colors(32 * 4, 0xAB);
    p.SetRangeColors(0, colors.data());
    // Starts at 1 because entry 0 holds the key colour.
    for (int i = 1; i < 256; ++i) EXPECT_EQ(PaletteEntryWord(p.Entry(i)), 0u);
}

TEST(ColorRangePalette, ConfigureClearsItsBlockOnly) {
    CColorRangePalette p;
    for (int i = 1; i < 256; ++i) p.SetEntry(uint16_t(i), 0x010203);
    ASSERT_EQ(p.Configure({12, 2, {8, 0, 0, 8, 0, 0, 0}}), 26);
    // Entry 229 lies just before the 26-entry block at 230 and must keep its old colour. Red is
    // the low byte of the word, hence the reversed digits.
    EXPECT_EQ(PaletteEntryWord(p.Entry(229)), 0x00030201u);
    for (int i = 230; i < 256; ++i) EXPECT_EQ(PaletteEntryWord(p.Entry(i)), 0u) << i;
}

TEST(ColorRangePalette, RangeColorsAndMixes) {
    CColorRangePalette p;
    // Three used ranges of 4 entries and three pairs of 2 entries give 18, so the ranges start at
    // 238, 242 and 246 and the mixes at 250.
    ASSERT_EQ(p.Configure({4, 2, {8, 0, 8, 8, 0, 0, 0}}), 12 + 6);
    std::vector<uint8_t> a, b, c;
    for (int i = 0; i < 4; ++i) {
        a.insert(a.end(), {uint8_t(10 * i), uint8_t(20 * i), uint8_t(30 * i), 0x11});
        b.insert(b.end(), {uint8_t(200 - i), uint8_t(100 + i), uint8_t(50), 0x22});
        c.insert(c.end(), {uint8_t(1), uint8_t(3), uint8_t(5 + i), 0x33});
    }
    p.m_bMixesValid = 1;
    p.SetRangeColors(0, a.data());
    EXPECT_EQ(p.m_bMixesValid, 0);
    p.SetRangeColors(2, b.data());
    p.SetRangeColors(3, c.data());
    p.SetRangeColors(1, a.data());  // unused: ignored
    p.SetRangeColors(7, a.data());  // no such range
    // Sixteen bytes are four whole entries, so alpha is copied along with the colour here, unlike
    // in SetEntry.
    EXPECT_EQ(std::memcmp(p.Entry(p.m_rangeStarts[0]), a.data(), 16), 0);
    EXPECT_EQ(std::memcmp(p.Entry(p.m_rangeStarts[2]), b.data(), 16), 0);
    EXPECT_EQ(std::memcmp(p.Entry(p.m_rangeStarts[3]), c.data(), 16), 0);

    p.BuildMixes();
    EXPECT_EQ(p.m_bMixesValid, 1);
    // Pairs (0,2), (0,3), (2,3), two entries each, from the middle two (offset 1) of each range.
    const std::vector<uint8_t>* ranges[3] = {&a, &b, &c};
    const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int pair = 0; pair < 3; ++pair)
        for (int k = 0; k < 2; ++k) {
            const uint8_t* m = p.Entry(p.m_nMixBlockStart + pair * 2 + k);
            for (int ch = 0; ch < 3; ++ch) {
                // The sum is taken as int, so it cannot wrap at 255. First red value: (10 + 199)
                // >> 1 = 104.
                const int want = ((*ranges[pairs[pair][0]])[(1 + k) * 4 + ch] + (*ranges[pairs[pair][1]])[(1 + k) * 4 + ch]) >> 1;
                EXPECT_EQ(m[ch], want) << pair << k << ch;
            }
            EXPECT_EQ(m[3], 0) << "alpha is not written";
        }
    // Valid mixes are not rebuilt.
    p.m_pColors[p.m_nMixBlockStart * 4] = 99;
    p.BuildMixes();
    EXPECT_EQ(p.m_pColors[p.m_nMixBlockStart * 4], 99);
}

TEST(ColorRangeRecord, AssignCopiesOrClears) {
    CColorRangeRecord a;
    a.m_nEntriesPerRange = 32;
    a.m_nCyclingGradient = -7;
    a.m_nMixWidth = 3;
    a.m_rangeFlags[6] = 0x4B;
    a.m_rangeRows[3] = 0xFFFF;
    a.m_colors[0] = 9;
    a.m_colors[6] = 200;
    CColorRangeRecord b;
    b.Assign(&a);
    EXPECT_EQ(b.m_nEntriesPerRange, 32);
    EXPECT_EQ(b.m_nCyclingGradient, -7);
    EXPECT_EQ(b.m_nMixWidth, 3);
    EXPECT_EQ(b.m_rangeFlags[6], 0x4B);
    EXPECT_EQ(b.m_rangeRows[3], 0xFFFF);
    EXPECT_EQ(b.m_colors[0], 9);
    EXPECT_EQ(b.m_colors[6], 200);
    // Null clears the record. Reusing the filled b matters, since a fresh record could hold zeros
    // already.
    b.Assign(nullptr);
    EXPECT_EQ(b.m_nEntriesPerRange, 0);
    EXPECT_EQ(b.m_nCyclingGradient, 0);
    EXPECT_EQ(b.m_rangeFlags[6], 0);
    EXPECT_EQ(b.m_rangeRows[3], 0);
    EXPECT_EQ(b.m_colors[6], 0);
}

}  // namespace
