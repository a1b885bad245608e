// The game-specific animation type's colour ranges over a real game object (its palette set and
// standard gradient): the description's colour keys, the set-up from gradient rows, the cycling
// and pulsing steps, the rows set from outside, the palette copy per slot, and the sample
// creature's ranges cross-checked with an independent Python computation from the bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "animation/animation_monster_duskmantle.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "media/image/cell_image_shared_palette.h"
#include "animation/range_colors_script.h"
#include "resources/catalog/resource_catalog.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/sample_creature_look.h"
#include "support/test_paths.h"

namespace {

using Duskmantle = CAnimationMonsterDuskmantle;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The colour of gradient pixel (x, y) of the bitmap numbered seed, as a palette word 0x00RRGGBB.
uint32_t GradientColor(int seed, int x, int y) {
    return uint32_t((seed * 40 + x * 7 + 1) & 0xFF) << 16 | uint32_t((y * 30 + 9) & 0xFF) << 8 | uint32_t(255 - x);
}
std::vector<uint8_t> Gradient(int seed, int width, int rows) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = uint32_t(width);
    s.m_nHeight = uint32_t(rows);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = GradientColor(seed, x, y);
            s.m_pixels.push_back(uint8_t(c));
            s.m_pixels.push_back(uint8_t(c >> 8));
            s.m_pixels.push_back(uint8_t(c >> 16));
        }
    return WriteBitmap(s);
}

// Cell palette entry i of the cells numbered seed: red i, green seed, blue 255 - i.
uint32_t CellColor(int seed, int i) { return uint32_t(i) << 16 | uint32_t(seed) << 8 | uint32_t(255 - i); }
std::vector<uint8_t> SeededCells(int seed, int cycles) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = CellColor(seed, i);
        s.m_palette[size_t(i) * 4] = uint8_t(c);
        s.m_palette[size_t(i) * 4 + 1] = uint8_t(c >> 8);
        s.m_palette[size_t(i) * 4 + 2] = uint8_t(c >> 16);
    }
    for (int c = 0; c < cycles; ++c) {
        CCellFrameSource f;
        f.m_nWidth = 4;
        f.m_nHeight = 4;
        f.m_nCenterX = 2;
        f.m_nCenterY = 3;
        f.m_pixels.assign(16, uint8_t(250));
        s.m_cycles.push_back({uint16_t(s.m_frames.size()), uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

uint32_t Entry(const CColorRangePalette& p, int index) { return PaletteEntryWord(p.Entry(index)); }
// The colours a range shows now.
std::vector<uint32_t> RangeColors(const Duskmantle& a, int range) {
    const CColorRangePalette& p = a.m_rangePalette;
    std::vector<uint32_t> out;
    for (int k = 0; k < p.m_nEntriesPerRange; ++k) out.push_back(Entry(p, p.m_rangeStarts[range] + k));
    return out;
}
std::vector<uint32_t> First(const std::vector<uint32_t>& colors, size_t n) {
    return std::vector<uint32_t>(colors.begin(), colors.begin() + std::min(n, colors.size()));
}
std::vector<uint32_t> Buffer(const Duskmantle& a, int range) {
    const uint32_t* b = a.m_rangeBuffers.m_buffers[range].get();
    return b ? std::vector<uint32_t>(b, b + a.m_nRangeBufferLength) : std::vector<uint32_t>();
}

class ColorRangeTest : public test::GameTest {
protected:
    static constexpr uint16_t kId = 0xF0D1;
    // Standard gradient (MPALETTE) 12 x 6, pal16 16 x 4 and its cycling partner 20 x 4 (wider than
    // the buffers), pal12 and pal12c 12 x 4.
    void SetUp() override {
        GameTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
        g_nEngineMode = 3;
        Bytes("override/MPALETTE.bmp", Gradient(1, 12, 6));
        Bytes("override/pal16.bmp", Gradient(2, 16, 4));
        Bytes("override/pal16c.bmp", Gradient(3, 20, 4));
        Bytes("override/pal12.bmp", Gradient(4, 12, 4));
        Bytes("override/pal12c.bmp", Gradient(5, 12, 4));
        Bytes("override/CRSTANDB.bam", SeededCells(60, 5));
        Bytes("override/CRWALKB.bam", SeededCells(90, 9));
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        GameTest::TearDown();
    }
    void Bytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
        Install(relative, std::string(bytes.begin(), bytes.end()));
    }
    void Describe(uint16_t id, Pairs own) {
        own.insert(own.begin(), {{"stand", "CRSTAND"}, {"walk", "CRWALK"}});
        Install(std::string("override/") + CCreatureAnimation::GetDescriptionName(id) + ".ini",
                WriteIniText({{"general", {}}, {"monster_duskmantle", own}, {"sounds", {}}}));
    }
    static CColorRangeRecord Record(int32_t entries, int32_t cycling, std::vector<uint8_t> colors = {1, 2, 3, 0, 0, 0, 0}) {
        CColorRangeRecord r;
        r.m_nEntriesPerRange = entries;
        r.m_nCyclingGradient = cycling;
        for (size_t i = 0; i < colors.size() && i < 7; ++i) r.m_colors[i] = colors[i];
        return r;
    }
    static std::unique_ptr<Duskmantle> Make(uint16_t id, CColorRangeRecord* record) {
        CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, 0, record, 0);
        auto* typed = dynamic_cast<Duskmantle*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<Duskmantle>(typed);
    }
    // A weapon range (colour 0), a cycling range 1 (colour 1) and a pulsing range 2 (colour 2).
    std::unique_ptr<Duskmantle> ThreeRanges(CColorRangeRecord record) {
        Describe(kId, {{"weapon", "0"}, {"color2", "145"}, {"color3", "162"}});
        Start();
        return Make(kId, &record);
    }

    int m_nOldMirror = 0;
};

// ---- the description's keys ----

TEST_F(ColorRangeTest, TheColourKeysDescribeRangesInTheSectionsOrder) {
    struct Case {
        const char* name;
        Pairs keys;
        std::vector<uint8_t> flags;  // of ranges 0..6
        std::vector<uint16_t> rows;
        int weapon;
        int colorRanges;
    };
    const std::vector<uint8_t> none(7, 0);
    const std::vector<uint16_t> noRows(7, 0);
    const Case cases[] = {
        // Bit 7, destination 1, bit 0: range 1 takes colour 2's row and cycles.
        {"color3 0x95", {{"color3", "149"}}, {0, 0x29, 0, 0, 0, 0, 0}, {0, 12, 0, 0, 0, 0, 0}, -1, 0},
        {"color2 without bit 7", {{"color2", "21"}}, none, noRows, -1, 0},
        // Colour index 2 is the weapon's: the colour key after it is ignored.
        {"weapon 2 then color3", {{"weapon", "2"}, {"color3", "149"}}, {0x28, 0, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0, 0}, 2, 1},
        {"color3 then weapon 2", {{"color3", "149"}, {"weapon", "2"}}, {0x28, 0x29, 0, 0, 0, 0, 0},
         {12, 12, 0, 0, 0, 0, 0}, 2, 1},
        {"weapon 0 by its first letters", {{"weapons", "0"}}, {0x08, 0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0, 0}, 0, 1},
        {"weapon -1", {{"weapon", "-1"}}, none, noRows, -1, 0},
        // Only -1..6 name a colour: the key is ignored.
        {"weapon 7", {{"weapon", "7"}}, none, noRows, -1, 0},
        {"weapon -2", {{"weapon", "-2"}}, none, noRows, -1, 0},
        // The low byte 0xA3: destination 2, cycling and pulsing.
        {"color1 low byte", {{"color1", "419"}}, {0, 0, 0x0B, 0, 0, 0, 0}, {0, 0, 10, 0, 0, 0, 0}, -1, 0},
        // Destination 7 names no range.
        {"color1 to range 7", {{"color1", "243"}}, none, noRows, -1, 0},
        {"colour keys that are not", {{"colorx", "149"}, {"color8", "149"}, {"color", "149"}, {"colour3", "149"}},
         none, noRows, -1, 0},
        {"color7 pulsing with clow", {{"clown", "1"}, {"color7", "146"}}, {0, 0x6A, 0, 0, 0, 0, 0},
         {0, 16, 0, 0, 0, 0, 0}, -1, 1},
    };
    Start();
    uint16_t id = 0xF0E0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Describe(id, c.keys);
        dimmInit();
        CColorRangeRecord record = Record(32, 32, {10, 11, 12, 13, 14, 15, 16});
        std::unique_ptr<Duskmantle> a = Make(id, &record);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::vector<uint8_t>(a->m_colorRecord.m_rangeFlags, a->m_colorRecord.m_rangeFlags + 7), c.flags);
        EXPECT_EQ(std::vector<uint16_t>(a->m_colorRecord.m_rangeRows, a->m_colorRecord.m_rangeRows + 7), c.rows);
        EXPECT_EQ(a->m_nWeaponRange, c.weapon);
        EXPECT_EQ(a->m_bColorRanges, c.colorRanges);
        ++id;
    }
}

// ---- set-up ----

TEST_F(ColorRangeTest, TheSetUpFillsEachEnabledRangeFromItsGradientRow) {
    // 12 entries per range take the standard gradient; the cycling range the partner of pal16.
    std::unique_ptr<Duskmantle> a = ThreeRanges(Record(12, 16));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_bColorRanges, 1);
    EXPECT_EQ(a->m_nRangeBufferLength, 16);
    EXPECT_EQ(a->m_nAnimatedRanges, 2);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(a->m_rangeBuffers.m_buffers[i] != nullptr, i < 3) << i;
        EXPECT_EQ(a->m_rangePhase[i], 0) << i;
    }
    // The standard gradient is 12 wide: the rest of the buffer stays black. The cycling bitmap is
    // 20 wide: its first 16 columns.
    std::vector<uint32_t> weapon(16, 0), cycling(16), pulsing(16, 0);
    for (int x = 0; x < 16; ++x) {
        if (x < 12) weapon[size_t(x)] = GradientColor(1, x, 1);
        cycling[size_t(x)] = GradientColor(3, x, 2);
        if (x < 12) pulsing[size_t(x)] = GradientColor(1, x, 3);
    }
    EXPECT_EQ(Buffer(*a, 0), weapon);
    EXPECT_EQ(Buffer(*a, 1), cycling);
    EXPECT_EQ(Buffer(*a, 2), pulsing);

    // The layout: three ranges of 12 at the end; each shows its buffer's first colours, and the
    // entries below are the stand's own colours.
    const CColorRangePalette& p = a->m_rangePalette;
    ASSERT_EQ(p.m_nTotal, 36);
    EXPECT_EQ(p.m_rangeStarts[0], 220);
    EXPECT_EQ(p.m_rangeStarts[2], 244);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(RangeColors(*a, r), First(Buffer(*a, r), 12)) << r;
    for (int i = 0; i < 220; ++i) ASSERT_EQ(Entry(p, i), CellColor(60, i)) << i;
    // Every slot image draws through the range palette.
    for (const int slot : {int(Duskmantle::kSlotStand), int(Duskmantle::kSlotWalk),
                           Duskmantle::kNamedSlots + Duskmantle::kSlotWalk}) {
        auto* image = dynamic_cast<CCellImageSharedPalette*>(a->m_slotImages[slot].get());
        ASSERT_NE(image, nullptr) << slot;
        EXPECT_EQ(image->m_pSharedPalette, &a->m_rangePalette) << slot;
    }
}

TEST_F(ColorRangeTest, OtherEntriesTakeTheirListsBitmapAndMissingRowsStayBlack) {
    Describe(kId, {{"weapon", "0"}, {"color2", "145"}});
    Start();
    // 16 entries per range take pal16; colour 0 names a row pal16 does not have.
    CColorRangeRecord record = Record(16, 12, {2, 9, 0, 0, 0, 0, 0});
    std::unique_ptr<Duskmantle> a = Make(kId, &record);
    ASSERT_NE(a, nullptr);
    std::vector<uint32_t> plain(16);
    for (int x = 0; x < 16; ++x) plain[size_t(x)] = GradientColor(2, x, 2);
    EXPECT_EQ(Buffer(*a, 0), plain);
    EXPECT_EQ(Buffer(*a, 1), std::vector<uint32_t>(16, 0));

    // No bitmap at all (pal40 was never installed): black, and nothing read.
    CColorRangeRecord forty = Record(40, 40);
    std::unique_ptr<Duskmantle> b = Make(kId, &forty);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Buffer(*b, 0), std::vector<uint32_t>(40, 0));
    // A length that compares above every other as unsigned gives no buffers, and the frame step
    // rotates nothing.
    CColorRangeRecord negative = Record(12, -1);
    std::unique_ptr<Duskmantle> c = Make(kId, &negative);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_nRangeBufferLength, 0);
    EXPECT_EQ(c->m_rangeBuffers.m_buffers[0], nullptr);
    c->NextFrame();
    EXPECT_EQ(c->m_rangePhase[1], 0);
    // Entries 0: nothing laid out and nothing to rotate.
    CColorRangeRecord empty = Record(0, 0);
    std::unique_ptr<Duskmantle> d = Make(kId, &empty);
    ASSERT_NE(d, nullptr);
    d->NextFrame();
    EXPECT_EQ(d->m_rangePhase[1], 0);
}

TEST_F(ColorRangeTest, WithoutAnyRangeLaidOutTheCreatureKeepsItsOwnColours) {
    // Colour ranges on, but no range described: the images still draw through the shared palette,
    // which then holds all 256 of the stand's colours rather than black.
    Describe(kId, {{"clown", "1"}});
    Start();
    CColorRangeRecord record = Record(32, 32);
    std::unique_ptr<Duskmantle> a = Make(kId, &record);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_rangePalette.m_nRangeCount, 0);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(Entry(a->m_rangePalette, i), CellColor(60, i)) << i;
}

TEST_F(ColorRangeTest, TheResourceColoursAreCopiedOncePerSlotChange) {
    std::unique_ptr<Duskmantle> a = ThreeRanges(Record(12, 16));
    ASSERT_NE(a, nullptr);
    CColorRangePalette& p = a->m_rangePalette;
    const std::vector<uint32_t> weapon = RangeColors(*a, 0);
    p.m_pColors[5 * kPaletteEntrySize] = 0x77;
    // Another facing of the same slot: no copy.
    a->SetDirection(6);
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(p.m_pColors[5 * kPaletteEntrySize], 0x77);
    // Another slot: its own colours below the ranges, the ranges untouched.
    a->SetSequence(CCreatureAnimation::SEQ_WALK);
    EXPECT_EQ(a->m_nPaletteSlot, Duskmantle::kSlotWalk);
    for (int i = 0; i < 220; ++i) ASSERT_EQ(Entry(p, i), CellColor(90, i)) << i;
    EXPECT_EQ(RangeColors(*a, 0), weapon);
}

// ---- the frame step ----

TEST_F(ColorRangeTest, ACyclingRangeRotatesOneEntryAFrame) {
    // A buffer of 12 colours and 12 entries per range.
    std::unique_ptr<Duskmantle> a = ThreeRanges(Record(12, 12));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nRangeBufferLength, 12);
    const std::vector<uint32_t> gradient = Buffer(*a, 1);
    for (int x = 0; x < 12; ++x) ASSERT_EQ(gradient[size_t(x)], GradientColor(5, x, 2));
    const std::vector<uint32_t> still = RangeColors(*a, 0);
    for (int step = 1; step <= 13; ++step) {
        // Backward frames step the colours all the same.
        if (step % 2) a->NextFrame();
        else a->PreviousFrame();
        const int phase = step % 12;
        ASSERT_EQ(a->m_rangePhase[1], phase) << step;
        std::vector<uint32_t> rotated;
        for (int k = 0; k < 12; ++k) rotated.push_back(gradient[size_t((phase + k) % 12)]);
        EXPECT_EQ(RangeColors(*a, 1), rotated) << step;
    }
    // The weapon range neither cycles nor pulses.
    EXPECT_EQ(RangeColors(*a, 0), still);
    EXPECT_EQ(a->m_rangePhase[0], 0);
}

TEST_F(ColorRangeTest, APulsingRangeSwingsBetweenHalfAndFullBrightness) {
    std::unique_ptr<Duskmantle> a = ThreeRanges(Record(12, 12));
    ASSERT_NE(a, nullptr);
    const std::vector<uint32_t> gradient = Buffer(*a, 2);
    // Brightness by step: 50 on the first (phase 4 is below 50), up in fours to 98 on the 13th,
    // 100 on the 14th, then down to 52 and 50 and up again.
    const std::vector<std::pair<int, int>> expected = {{1, 50},  {2, 54},  {13, 98}, {14, 100}, {15, 96},
                                                       {26, 52}, {27, 50}, {28, 54}, {40, 100}};
    size_t next = 0;
    for (int step = 1; step <= 40; ++step) {
        a->NextFrame();
        if (next < expected.size() && expected[next].first == step) {
            const int brightness = expected[next++].second;
            std::vector<uint32_t> scaled;
            for (uint32_t c : First(gradient, 12))
                scaled.push_back(Duskmantle::ScaleColorPercent(c, brightness));
            EXPECT_EQ(RangeColors(*a, 2), scaled) << "step " << step;
        }
    }
    EXPECT_EQ(next, expected.size());
}

TEST(ColorRangeScale, ScaleColorPercentHoldsThePercentAndKeepsTheFourthByte) {
    struct Case {
        uint32_t color;
        int32_t percent;
        uint32_t scaled;
    };
    const Case cases[] = {
        {0xAAC86432, 50, 0xAA643219},   // each colour byte halved, truncated; the fourth kept
        {0x00FFFFFF, 100, 0x00FFFFFF},
        {0x00FFFFFF, 150, 0x00FFFFFF},  // held to 100
        {0x00FFFFFF, 0, 0x00020202},    // held to 1
        {0x00FFFFFF, -30, 0x00020202},
        {0x0063C7FF, 99, 0x0062C5FC},
    };
    for (const Case& c : cases) EXPECT_EQ(Duskmantle::ScaleColorPercent(c.color, c.percent), c.scaled) << c.percent;
}

// ---- rows set from outside ----

TEST_F(ColorRangeTest, RowsSetFromOutsideRefillTheirRangeAndKeepItsPhase) {
    std::unique_ptr<Duskmantle> a = ThreeRanges(Record(12, 16));
    ASSERT_NE(a, nullptr);
    const auto row = [](int seed, int y, int width) {
        std::vector<uint32_t> colors(16, 0);
        for (int x = 0; x < width; ++x) colors[size_t(x)] = GradientColor(seed, x, y);
        return colors;
    };
    a->NextFrame();
    a->NextFrame();
    ASSERT_EQ(a->m_rangePhase[1], 2);

    // The range byte is masked with 15: 0x11 is range 1.
    a->SetRangeGradientRow(0x11, 3);
    EXPECT_EQ(Buffer(*a, 1), row(3, 3, 16));
    EXPECT_EQ(a->m_rangePhase[1], 2);
    EXPECT_EQ(RangeColors(*a, 1), First(Buffer(*a, 1), 12));
    // Ranges above 6, disabled ranges: nothing.
    const std::vector<uint32_t> before = Buffer(*a, 1);
    a->SetRangeGradientRow(7, 1);
    a->SetRangeGradientRow(3, 1);
    EXPECT_EQ(Buffer(*a, 1), before);
    EXPECT_EQ(a->m_rangeBuffers.m_buffers[3], nullptr);
    // The row is signed 16 bits: 0xFFFF is row -1, outside the bitmap.
    a->SetRangeGradientRow(2, 0xFFFF);
    EXPECT_EQ(Buffer(*a, 2), std::vector<uint32_t>(16, 0));
    // The weapon range is range 0; the first argument is not used.
    a->SetWeaponRangeRow(99, 5);
    EXPECT_EQ(Buffer(*a, 0), row(1, 5, 12));
    EXPECT_EQ(RangeColors(*a, 0), First(Buffer(*a, 0), 12));
    a->SetAllRangeRows(0);
    EXPECT_EQ(Buffer(*a, 0), row(1, 0, 12));
    EXPECT_EQ(Buffer(*a, 1), row(3, 0, 16));
    EXPECT_EQ(Buffer(*a, 2), row(1, 0, 12));

    // The weapon range pulses from the next frame on, and stops again.
    EXPECT_EQ(a->m_nAnimatedRanges, 2);
    a->SetWeaponRangePulse(1);
    EXPECT_EQ(a->m_colorRecord.m_rangeFlags[0], 0x0A);
    a->NextFrame();
    EXPECT_EQ(a->m_nAnimatedRanges, 3);
    EXPECT_EQ(a->m_rangePhase[0], 50);
    EXPECT_EQ(RangeColors(*a, 0)[3], Duskmantle::ScaleColorPercent(GradientColor(1, 3, 0), 50));
    a->SetWeaponRangePulse(0);
    EXPECT_EQ(a->m_colorRecord.m_rangeFlags[0], 0x08);
    a->NextFrame();
    EXPECT_EQ(a->m_nAnimatedRanges, 2);
    EXPECT_EQ(a->m_rangePhase[0], 50);
}

TEST_F(ColorRangeTest, TheWeaponRangeIsRangeZeroWhateverColourItTakes) {
    // "weapon" = 2 lays out range 0 from colour 2; "color1" (0xA0) puts colour 0 into range 2.
    // Effects aimed at the weapon recolour and pulse range 0, never the range numbered by the
    // weapon's colour index.
    Describe(kId, {{"weapon", "2"}, {"color1", "160"}});
    Start();
    CColorRangeRecord record = Record(12, 16);
    std::unique_ptr<Duskmantle> a = Make(kId, &record);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nWeaponRange, 2);
    ASSERT_EQ(a->m_colorRecord.m_rangeFlags[0], 0x28);
    ASSERT_EQ(a->m_colorRecord.m_rangeFlags[2], 0x08);
    const std::vector<uint32_t> range2 = Buffer(*a, 2);
    a->SetWeaponRangeRow(0, 5);
    std::vector<uint32_t> row5(16, 0);
    for (int x = 0; x < 12; ++x) row5[size_t(x)] = GradientColor(1, x, 5);
    EXPECT_EQ(Buffer(*a, 0), row5);
    EXPECT_EQ(Buffer(*a, 2), range2);
    a->SetWeaponRangePulse(1);
    EXPECT_EQ(a->m_colorRecord.m_rangeFlags[0], 0x2A);
    EXPECT_EQ(a->m_colorRecord.m_rangeFlags[2], 0x08);
}

TEST_F(ColorRangeTest, WithoutAWeaponRangeThePulseOnlyAsksForTheRecount) {
    Describe(kId, {{"color2", "145"}, {"clown", "1"}});
    Start();
    CColorRangeRecord record = Record(12, 16);
    std::unique_ptr<Duskmantle> a = Make(kId, &record);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nWeaponRange, -1);
    const std::vector<uint8_t> flags(a->m_colorRecord.m_rangeFlags, a->m_colorRecord.m_rangeFlags + 7);
    a->SetWeaponRangePulse(1);
    EXPECT_EQ(a->m_bRecountRanges, 1);
    EXPECT_EQ(std::vector<uint8_t>(a->m_colorRecord.m_rangeFlags, a->m_colorRecord.m_rangeFlags + 7), flags);
    const std::vector<uint32_t> range1 = Buffer(*a, 1);
    a->SetWeaponRangeRow(0, 3);
    EXPECT_EQ(Buffer(*a, 1), range1);
    // Without colour ranges nor a weapon range, no row changes.
    a->m_bColorRanges = 0;
    a->SetRangeGradientRow(1, 3);
    EXPECT_EQ(Buffer(*a, 1), range1);
}

TEST_F(ColorRangeTest, AWeaponCodePutsTheWeaponRangeBackToRow85) {
    // Rows 0..89 of the standard gradient, pixel (x, y) blue x, green y, red 200.
    CBitmapSource gradient;
    gradient.m_nBits = 24;
    gradient.m_nWidth = 12;
    gradient.m_nHeight = 90;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 12; ++x) gradient.m_pixels.insert(gradient.m_pixels.end(), {uint8_t(x), uint8_t(y), 200});
    Bytes("override/MPALETTE.bmp", WriteBitmap(gradient));
    Describe(0xF010, {{"weapon", "0"}});
    Start();
    CColorRangeRecord record = Record(12, 12, {3});
    std::unique_ptr<Duskmantle> a = Make(0xF010, &record);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nWeaponRange, 0);
    const CCellImage* before = a->m_slotImages[Duskmantle::kSlotStand].get();
    EXPECT_EQ(Buffer(*a, 0)[4], 0xC80304u);
    // Not an appearance id: the id and its images stay, only the weapon row changes.
    const uint16_t values[6] = {};
    a->SetWeaponCode("AX", nullptr, 0, values);
    EXPECT_EQ(a->m_nAnimationId, 0xF010);
    EXPECT_EQ(a->m_slotImages[Duskmantle::kSlotStand].get(), before);
    EXPECT_EQ(Buffer(*a, 0)[4], 0xC85504u);
    EXPECT_EQ(RangeColors(*a, 0)[4], 0xC85504u);
}

// ---- the sample creature, against an independent computation ----

class SampleRangeTest : public ColorRangeTest {
protected:
    void SetUp() override {
        ColorRangeTest::SetUp();
        const std::filesystem::path sample = test::BinaryPath("/sample/override");
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(sample, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "f100.ini" || name.rfind("SMW", 0) == 0 || name.rfind("pal32", 0) == 0)
                std::filesystem::copy_file(entry.path(), InstallPath("override/" + name),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        ASSERT_FALSE(error) << error.message();
        Start();
    }
};

TEST_F(SampleRangeTest, TheSampleCreaturesRangesAgreeWithThePythonComputation) {
    namespace look = SampleCreatureLook;
    // The record a creature of the sample's colours hands the factory.
    CGameSprite creature;
    std::copy(std::begin(look::kColors), std::end(look::kColors), creature.m_storedStats.m_colors);
    CColorRangeRecord record;
    record.m_colors[3] = 77;  // kept: the stored colour 3 is 0
    record.m_rangeFlags[4] = 0x0F;
    creature.GetAppearanceColors(record);
    EXPECT_EQ(record.m_nEntriesPerRange, 32);
    EXPECT_EQ(record.m_nCyclingGradient, 32);
    EXPECT_EQ(record.m_nMixWidth, 0);
    EXPECT_EQ(record.m_rangeFlags[4], 0);
    EXPECT_EQ(record.m_colors[0], look::kColors[0]);
    EXPECT_EQ(record.m_colors[2], look::kColors[2]);
    EXPECT_EQ(record.m_colors[3], 77);

    std::unique_ptr<Duskmantle> a = Make(look::kAnimationId, &record);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nAnimatedRanges, 2);
    ASSERT_EQ(a->m_rangePalette.m_rangeStarts[look::kCyclingRange], look::kCyclingRangeFirst);
    ASSERT_EQ(a->m_rangePalette.m_rangeStarts[look::kPulsingRange], look::kPulsingRangeFirst);
    constexpr int kFrames = 10;
    const auto cycling = test::SampleRangeColors(look::kCyclingGradient, look::kColors[1], "cycle", kFrames);
    const auto pulsing = test::SampleRangeColors(look::kGradient, look::kColors[2], "pulse", kFrames);
    ASSERT_EQ(cycling.size(), size_t(kFrames));
    ASSERT_EQ(pulsing.size(), size_t(kFrames));
    for (int f = 0; f < kFrames; ++f) {
        a->NextFrame();
        EXPECT_EQ(RangeColors(*a, look::kCyclingRange), cycling[size_t(f)]) << "frame " << f + 1;
        EXPECT_EQ(RangeColors(*a, look::kPulsingRange), pulsing[size_t(f)]) << "frame " << f + 1;
    }
    // The gradients are not flat: the frames differ.
    EXPECT_NE(cycling[0], cycling[1]);
    EXPECT_NE(pulsing[0], pulsing[1]);
}

}  // namespace
