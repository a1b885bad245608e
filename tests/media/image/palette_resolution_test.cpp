/*
 * Resolves palettes into the packed colours of g_resolvedPalette and compares them with values
 * worked out by the same integer arithmetic. An image supplies the tint, lighten, brighten and
 * pulsing effects, the flags choose which of them apply, and the phase places a pulse in its
 * cycle. One group of tests uses borrowed colour tables, another uses range palettes with their
 * mixes, and the last checks the image's setters and factors directly. The display settings and
 * the output array are globals, so each fixture resets them first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <vector>

#include "core/types/random.h"
#include "media/image/color_palette.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"

namespace {

// Red is in the lowest byte, which is the layout of a default CImageDisplay. Expected values built
// with this hold only while the display's shifts are at their defaults.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

// A borrowed table whose entry 0 is the key, entry 1 dark grey and the rest as given.
std::vector<uint8_t> Table(std::initializer_list<std::array<uint8_t, 4>> rest) {
    // Bytes go blue, green, red, alpha. Two entries are fixed, so the first one passed in becomes
    // entry 2, the one most tests look at.
    std::vector<uint8_t> t = {0, 255, 0, 0, 40, 40, 40, 0};
    for (const auto& e : rest) t.insert(t.end(), e.begin(), e.end());
    return t;
}

struct Resolution : testing::Test {
    void SetUp() override {
        g_imageDisplay = CImageDisplay();
        // The filler marks entries that Resolve did not write.
        std::fill(std::begin(g_resolvedPalette), std::end(g_resolvedPalette), 0xDEADBEEFu);
    }
    void TearDown() override { g_imageDisplay = CImageDisplay(); }

    // Resolves a borrowed table at a fixed phase.
    void Resolve(std::vector<uint8_t>& table, uint32_t flags, int alpha = 255, int32_t phase = 1000) {
        ResolveWith(image, table, flags, alpha, phase);
    }
    static void ResolveWith(CImageBase& with, std::vector<uint8_t>& table, uint32_t flags, int alpha = 255,
                            int32_t phase = 1000) {
        // The palette is handed the vector's own storage, so the vector must stay alive and keep
        // its size while the palette is in use. Twelve bytes give a count of 3.
        with.m_palette.SetTable(table.data(), int(table.size() / 4), kPaletteBorrowed);
        with.m_palette.m_nPhaseStart = phase;
        // The phase is the start plus the frame counter, so with the counter at 0 it is exactly
        // the value asked for.
        g_imageDisplay.m_nFrameCounter = 0;
        with.m_palette.Resolve(g_resolvedPalette, flags, with, alpha);
    }

    CImageBase image;
};

TEST(TrianglePulse, RisesAndFalls) {
    // A period of 5 climbs for five steps and falls for five, so the full cycle is 10: phase 7
    // gives 10 - 7 = 3.
    const int want[] = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1};
    for (int phase = 0; phase < 12; ++phase) EXPECT_EQ(TrianglePulse(phase, 5), want[phase]) << phase;
    // A negative phase is taken as unsigned: -1 becomes 4294967295, whose remainder by 10 is 5,
    // the peak. A signed remainder would give -1.
    EXPECT_EQ(TrianglePulse(-1, 5), TrianglePulse(int32_t(0xFFFFFFFFu % 10), 5));
}

TEST_F(Resolution, PhaseStartIsDrawnOnce) {
    EngineSeed(1);
    CColorPalette p;
    g_imageDisplay.m_nFrameCounter = 7;
    // The start is 41 x 32767 >> 15 = 40, so the phase is 47 here and 49 two frames later. A
    // second draw would break that difference of two.
    EXPECT_EQ(p.UpdatePhase(), (41 * 0x7FFF >> 15) + 7);
    g_imageDisplay.m_nFrameCounter = 9;
    EXPECT_EQ(p.UpdatePhase(), (41 * 0x7FFF >> 15) + 9);
}

TEST_F(Resolution, BorrowedTableStages) {
    // Greyscale is the channel sum >> 2, not a third, so white gives 765 >> 2 = 191. Sepia starts
    // from that grey: 450 >> 2 = 112 becomes 133, 112, 80, and black ends at 21, 0, 0 because blue
    // stops at 0. Tints hold red in the low byte. Lighten is 255 - ((255 - c) x (255 - l) >> 8),
    // so even a black lighten moves 100 to 101.
    struct SCase {
        const char* name;
        uint32_t flags;
        int alpha;
        std::array<uint8_t, 4> entry;  // blue, green, red, alpha
        std::function<void(CImageBase&)> setup;
        uint32_t want;  // resolved entry 2
    } cases[] = {
        {"plain", 0, 255, {30, 20, 10, 0}, nullptr, Rgba(10, 20, 30)},
        {"entry alpha 255 gives 255", 0, 255, {30, 20, 10, 255}, nullptr, Rgba(10, 20, 30)},
        {"other entry alphas stay", 0, 255, {30, 20, 10, 0x80}, nullptr, Rgba(10, 20, 30, 0x80)},
        {"caller's alpha", kDrawCallerAlpha, 128, {30, 20, 10, 0}, nullptr, Rgba(10, 20, 30, 128)},
        {"greyscale of white", kDrawGreyscale, 255, {255, 255, 255, 0}, nullptr, Rgba(191, 191, 191)},
        {"sepia", kDrawSepia, 255, {200, 150, 100, 0}, nullptr, Rgba(133, 112, 80)},
        {"sepia of black", kDrawSepia, 255, {0, 0, 0, 0}, nullptr, Rgba(21, 0, 0)},
        {"image tint", kDrawTint, 255, {200, 200, 200, 0}, [](CImageBase& i) { i.SetTintColor(0x804020); },
         Rgba(200 * 0x20 >> 8, 200 * 0x40 >> 8, 200 * 0x80 >> 8)},
        {"global tint", kDrawGlobalTint, 255, {200, 200, 200, 0}, [](CImageBase&) { g_imageDisplay.m_nGlobalTint = 0x0000FF; },
         Rgba(200 * 255 >> 8, 0, 0)},
        {"both tints", kDrawTint | kDrawGlobalTint, 255, {200, 200, 200, 0},
         [](CImageBase& i) {
             // The two tints are multiplied together and shifted once by 16: red is 200 x 128 x 16
             // >> 16 = 6.
             i.SetTintColor(0x808080);
             g_imageDisplay.m_nGlobalTint = 0x40FF10;
         },
         Rgba(200 * 128 * 16 >> 16, 200 * 128 * 255 >> 16, 200 * 128 * 64 >> 16)},
        {"lighten", kDrawLighten, 255, {100, 100, 100, 0}, [](CImageBase& i) { i.m_nLightenColor = 0x000080; },
         Rgba(255 - (155 * 127 >> 8), 255 - (155 * 255 >> 8), 255 - (155 * 255 >> 8))},
        {"brighten by the default brightness doubles", kDrawBrighten, 255, {100, 150, 10, 0}, nullptr, Rgba(20, 255, 200)},
        {"steady multiply effect", 0, 255, {100, 100, 100, 0},
         [](CImageBase& i) { i.SetColorEffect(kColorEffectMultiply, 0x0080FF, 1); },
         Rgba(100 * 255 >> 8, 100 * 128 >> 8, 0)},
        {"steady lighten effect", 0, 255, {100, 100, 100, 0},
         [](CImageBase& i) { i.SetColorEffect(kColorEffectLighten, 0x000080, 0); },
         Rgba(255 - (155 * 127 >> 8), 255 - (155 * 255 >> 8), 255 - (155 * 255 >> 8))},
        {"steady brighten effect", 0, 255, {100, 100, 100, 0},
         [](CImageBase& i) { i.SetColorEffect(kColorEffectBrighten, 0x000008, 1); }, Rgba(200, 100, 100)},
        {"glow lets the tint go at a steady lighten", kDrawTint, 255, {100, 100, 100, 0},
         [](CImageBase& i) {
             // On its own a black tint would turn the entry black. The mark on range 0 lets the
             // lighten effect fade the tint out, and a steady effect does so completely.
             i.SetTintColor(0x000000);
             i.SetColorEffect(kColorEffectLightenToo, 0x000000, 1);
             i.MarkRangeEffect(0);
         },
         // The tint fades to none (x 255 >> 8 gives 99), then the lighten by black.
         Rgba(100, 100, 100)},
        {"no glow without the mark", kDrawTint, 255, {100, 100, 100, 0},
         [](CImageBase& i) {
             // Here the black tint stays in force and gives 0, then the lighten by black gives 255
             // - (255 x 255 >> 8) = 1.
             i.SetTintColor(0x000000);
             i.SetColorEffect(kColorEffectLighten, 0x000000, 1);
         },
         Rgba(1, 1, 1)},
    };
    for (const SCase& c : cases) {
        CImageBase fresh;
        // Some rows change the global tint, so the display is reset before each row's setup or
        // that tint would leak into later rows.
        g_imageDisplay = CImageDisplay();
        if (c.setup) c.setup(fresh);
        std::vector<uint8_t> t = Table({c.entry});
        ResolveWith(fresh, t, c.flags, c.alpha);
        EXPECT_EQ(g_resolvedPalette[2], c.want) << c.name;
    }
}

TEST_F(Resolution, TransparentAndShadowEntries) {
    std::vector<uint8_t> t = Table({{1, 2, 3, 0}});
    Resolve(t, 0);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(0, 255, 0)) << "passed through, opaque";
    EXPECT_EQ(g_resolvedPalette[1], Rgba(40, 40, 40));
    Resolve(t, kDrawTransparentKey | kDrawHalfShadow);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(0, 255, 0, 0));
    // The shadow's alpha is half of the alpha in force: 255 gives 127, and the caller's 128 below
    // gives 64.
    EXPECT_EQ(g_resolvedPalette[1], Rgba(40, 40, 40, 127));
    Resolve(t, kDrawCallerAlpha | kDrawHalfShadow, 128);
    EXPECT_EQ(g_resolvedPalette[1], Rgba(40, 40, 40, 64));
    EXPECT_EQ(g_resolvedPalette[2], Rgba(3, 2, 1, 128));

    // Entry 0 that is not the key: kept by flag 0x1, processed under the tile-palette flag.
    std::vector<uint8_t> u = {10, 20, 30, 0, 0, 0, 0, 0};
    Resolve(u, kDrawTransparentKey);
    // Blue 10, green 20, red 30 is not the key colour, so the transparency flag leaves it opaque.
    // Its greyscale below is 60 >> 2 = 15.
    EXPECT_EQ(g_resolvedPalette[0], Rgba(30, 20, 10));
    Resolve(u, kDrawTilePalette | kDrawGreyscale);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(15, 15, 15));
    Resolve(t, kDrawTilePalette | kDrawGreyscale);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(0, 255, 0)) << "the key passes through";
    Resolve(t, kDrawBitmapPalette | kDrawGreyscale);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(63, 63, 63)) << "nothing passes through";
}

TEST_F(Resolution, EntriesPastTheCountKeepTheirContent) {
    std::vector<uint8_t> t = Table({{1, 2, 3, 0}});
    // Three entries are resolved and the rest of the shared array is left alone, so a short table
    // leaves older colours behind it.
    Resolve(t, 0);
    EXPECT_EQ(g_resolvedPalette[3], 0xDEADBEEFu);
    EXPECT_EQ(g_resolvedPalette[255], 0xDEADBEEFu);
    // Kinds other than 0 and 1 resolve nothing.
    image.m_palette.m_nKind = 2;
    g_resolvedPalette[2] = 0x12345678u;
    image.m_palette.Resolve(g_resolvedPalette, 0, image, 255);
    EXPECT_EQ(g_resolvedPalette[2], 0x12345678u);
}

TEST_F(Resolution, PulsingMultiplyOfPeriodFive) {
    image.SetColorEffect(kColorEffectMultiply, 0x000040, 5);
    std::vector<uint8_t> t = Table({{200, 200, 200, 0}});
    // The multiplier runs from 255 at pulse 0 to the effect's own value at the peak. At phase 22
    // the pulse is 2, so red's multiplier is 255 - 191 x 2 / 5 = 179 and 200 becomes 139.
    struct {
        int32_t phase;
        uint32_t red;
    } cases[] = {
        {20, 200 * 255 >> 8}, {25, 200 * 0x40 >> 8}, {30, 200 * 255 >> 8}, {22, 200 * (255 - (255 - 0x40) * 2 / 5) >> 8},
    };
    for (const auto& c : cases) {
        Resolve(t, 0, 255, c.phase);
        const uint32_t w = uint32_t(TrianglePulse(c.phase, 5));
        EXPECT_EQ(g_resolvedPalette[2] & 0xFF, c.red) << c.phase;
        // Green's effect value is 0, so it falls all the way to 0 at the peak.
        EXPECT_EQ((g_resolvedPalette[2] >> 8) & 0xFF, 200 * (255 - 255 * w / 5) >> 8) << c.phase;
    }
}

TEST_F(Resolution, DisplayShiftsPlaceTheChannels) {
    g_imageDisplay.m_nRedShift = 16;
    g_imageDisplay.m_nBlueShift = 0;
    std::vector<uint8_t> t = Table({{0x30, 0x20, 0x10, 0}});
    image.m_palette.SetTable(t.data(), 3, kPaletteBorrowed);
    image.m_palette.Resolve(g_resolvedPalette, 0, image, 255);
    // Only red and blue change places with the shifts; green stays at bit 8 and alpha at bit 24.
    EXPECT_EQ(g_resolvedPalette[2], 0xFF102030u);
}

// ---- range tables ----

struct RangeResolution : Resolution {
    void SetUp() override {
        Resolution::SetUp();
        // After entries 0 to 3 come seven ranges of 12, range r starting at 4 + 12r. They end at
        // 87, and the mixes fill 88 to 255, which is room for eight entries for each of the 21
        // pairs of ranges.
        palette.SetKind(kPaletteRanges);
        for (int i = 2; i < 256; ++i) palette.SetEntry(uint16_t(i), uint32_t(i) | uint32_t(i / 2) << 8 | uint32_t(255 - i) << 16);
        palette.m_nPhaseStart = 1000;
    }
    void ResolveRanges(uint32_t flags, int alpha = 255, int32_t phase = 1000) {
        palette.m_nPhaseStart = phase;
        palette.Resolve(g_resolvedPalette, flags, image, alpha);
    }
    // Reads the stored bytes back as the expected colour, so the tests need not know how SetEntry
    // orders its channels.
    uint32_t Own(int i) const {
        const uint8_t* e = palette.Entry(i);
        return Rgba(e[2], e[1], e[0], 255);
    }
    CColorPalette palette;
};

TEST_F(RangeResolution, FixedEntriesAndShadow) {
    ResolveRanges(0);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(0, 255, 0));
    EXPECT_EQ(g_resolvedPalette[1], Rgba(0, 0, 0, 128)) << "shadow half transparent without flag 0x4";
    EXPECT_EQ(g_resolvedPalette[2], Own(2));
    EXPECT_EQ(g_resolvedPalette[40], Own(40));
    ResolveRanges(kDrawCallerAlpha, 200);
    // 128 x 200 / 255 is 100 in whole numbers.
    EXPECT_EQ(g_resolvedPalette[1], Rgba(0, 0, 0, 128 * 200 / 255));
    EXPECT_EQ(g_resolvedPalette[40] >> 24, 200u);
    // Flag 0x1 clears entry 0's alpha and leaves its colour as the last resolution left it.
    g_resolvedPalette[0] = Rgba(1, 2, 3);
    ResolveRanges(kDrawTransparentKey);
    EXPECT_EQ(g_resolvedPalette[0], Rgba(1, 2, 3, 0));
}

TEST_F(RangeResolution, SteadyBlackBrightenDarkensARangeAndAPulseOfItDoesNot) {
    palette.ComputeRangeMixes();
    // A range's steady brighten multiplies by the effect colour itself and shifts by 3, so black
    // gives 0. Range 2 is entries 28 to 39, and entry 27 is checked as its neighbour in range 1.
    image.SetRangeColorEffect(kColorEffectBrighten, 2, 0x000000, 1);
    ResolveRanges(0);
    for (int i = 28; i < 40; ++i) EXPECT_EQ(g_resolvedPalette[i], Rgba(0, 0, 0)) << i;
    EXPECT_EQ(g_resolvedPalette[27], Own(27));
    image.SetRangeColorEffect(kColorEffectBrighten, 2, 0x000000, 4);
    // Period 4 repeats after 8 phases, so nine of them cover the whole cycle and its restart.
    for (int32_t phase = 0; phase < 9; ++phase) {
        ResolveRanges(0, 255, 1000 + phase);
        for (int i = 28; i < 40; ++i) ASSERT_EQ(g_resolvedPalette[i], Own(i)) << phase << " " << i;
    }
}

TEST_F(RangeResolution, MixesAreTakenOrRebuilt) {
    palette.ComputeRangeMixes();
    // Scribble on the palette's own mixes: valid mixes without flags are taken as they are.
    for (int i = 88; i < 256; ++i) palette.SetEntry(uint16_t(i), 0x00AA00);
    // Set after the scribbling, so that the mixes count as valid whatever SetEntry did to the
    // flag. A range effect alone does not rebuild them: range 0 turns black while its mixes stay
    // green.
    palette.m_bMixesValid = 1;
    image.SetRangeColorEffect(kColorEffectMultiply, 0, 0x000000, 1);
    ResolveRanges(0);
    for (int i = 4; i < 16; ++i) EXPECT_EQ(g_resolvedPalette[i], Rgba(0, 0, 0)) << i;
    for (int i = 88; i < 256; ++i) ASSERT_EQ(g_resolvedPalette[i], Rgba(0, 0xAA, 0)) << i;

    // A colour flag rebuilds them from the processed ranges: pair (0, 1) mixes black with range 1.
    image.SetTintColor(0xFFFFFF);
    // A white tint is not neutral: x 255 >> 8 takes 200 to 199, so the expected mixes are built
    // from the tinted colours.
    ResolveRanges(kDrawTint);
    for (int k = 0; k < 8; ++k) {
        // A pair's eight mixes use entries 2 to 9 of a range. Range 0 is black here, so only half
        // of range 1's colour is left.
        const uint8_t* e = palette.Entry(16 + 2 + k);
        const uint32_t tinted[3] = {uint32_t(e[2]) * 255 >> 8, uint32_t(e[1]) * 255 >> 8, uint32_t(e[0]) * 255 >> 8};
        EXPECT_EQ(g_resolvedPalette[88 + k], Rgba(tinted[0] >> 1, tinted[1] >> 1, tinted[2] >> 1)) << k;
    }
    // Mixes marked stale are rebuilt too.
    palette.m_bMixesValid = 0;
    ResolveRanges(0);
    const uint8_t* e = palette.Entry(18);
    EXPECT_EQ(g_resolvedPalette[88], Rgba(e[2] >> 1, e[1] >> 1, e[0] >> 1));
}

TEST_F(RangeResolution, RangeEffectsOfEachKind) {
    image.SetRangeColorEffect(kColorEffectMultiply, 1, 0x808080, 0);
    image.SetRangeColorEffect(kColorEffectLighten, 3, 0xFFFFFF, 1);
    // 16 >> 3 is 2, so this doubles each channel, up to 255.
    image.SetRangeColorEffect(kColorEffectBrighten, 5, 0x101010, 1);
    image.SetRangeColorEffect(kColorEffectMultiply, 9, 0x000000, 1);  // no such range: ignored
    ResolveRanges(0);
    for (int k = 0; k < 12; ++k) {
        const uint8_t* e1 = palette.Entry(16 + k);
        EXPECT_EQ(g_resolvedPalette[16 + k], Rgba(e1[2] * 128 >> 8, e1[1] * 128 >> 8, e1[0] * 128 >> 8)) << k;
        EXPECT_EQ(g_resolvedPalette[40 + k], Rgba(255, 255, 255)) << k;  // lighten by white: 255 - ((255 - c) x 0 >> 8)
        const uint8_t* e5 = palette.Entry(64 + k);
        EXPECT_EQ(g_resolvedPalette[64 + k],
                  Rgba(std::min(255, e5[2] * 16 >> 3), std::min(255, e5[1] * 16 >> 3), std::min(255, e5[0] * 16 >> 3)))
            << k;
        EXPECT_EQ(g_resolvedPalette[4 + k], Own(4 + k)) << k;
    }
}

TEST_F(RangeResolution, APureGreenResultIsNotTakenForTheKey) {
    palette.SetEntry(50, 0x00FF00);
    ResolveRanges(kDrawCallerAlpha, 0);
    // At alpha 0 the result would equal the transparent key exactly, so green drops to 254. At
    // full alpha below it keeps 255.
    EXPECT_EQ(g_resolvedPalette[50], Rgba(0, 254, 0, 0));
    ResolveRanges(0);
    EXPECT_EQ(g_resolvedPalette[50], Rgba(0, 255, 0, 255));
}

TEST(ImageBase, EffectSettersAndTheirCells) {
    CImageBase image;
    image.SetRangeColorEffect(kColorEffectLighten, 3, 0x123456, 9);
    image.SetRangeColorEffect(kColorEffectLightenToo, 4, 0x111111, 2);
    image.SetRangeColorEffect(7, 3, 0x1, 1);   // no such kind
    image.SetRangeColorEffect(0, 7, 0x1, 1);   // no such range
    ASSERT_TRUE(image.m_pLightenEffects[3]);
    // Both lighten kinds share the lighten cells. A cell stays null until an effect is set, and
    // ranges run from 0 to 6.
    EXPECT_EQ(*image.m_pLightenEffects[3], 0x123456u);
    EXPECT_EQ(image.m_lightenPeriods[3], 9);
    ASSERT_TRUE(image.m_pLightenEffects[4]);
    for (int r = 0; r < 7; ++r) EXPECT_FALSE(image.m_pMultiplyEffects[r]) << r;

    // An effect on the whole image uses cell 0, the same one as range 0.
    image.SetColorEffect(kColorEffectBrighten, 0x000004, 3);
    image.SetColorEffect(kColorEffectMultiply, 0x000004, 3);
    image.SetRangeColorEffect(kColorEffectBrighten, 3, 0x1, 1);
    image.ClearRangeColorEffects(3);
    EXPECT_FALSE(image.m_pLightenEffects[3]);
    EXPECT_FALSE(image.m_pBrightenEffects[3]);
    EXPECT_EQ(image.m_lightenPeriods[3], 9) << "periods stay";
    image.ClearColorEffects();
    EXPECT_FALSE(image.m_pBrightenEffects[0]);
    EXPECT_FALSE(image.m_pMultiplyEffects[0]);
    // Unlike the call for one range, clearing the whole image's effects also resets the period.
    EXPECT_EQ(image.m_brightenPeriods[0], 0);

    image.MarkRangeEffect(2);
    image.MarkRangeEffect(0);
    image.UnmarkRangeEffect(2);
    image.MarkRangeEffect(40);
    // The mask has one bit per range: bit 2 was set and cleared again, 40 is ignored, and bit 0
    // remains.
    EXPECT_EQ(image.m_nGlowMask, 1);
    EXPECT_EQ(image.SetTintColor(0x102030), 0x102030u);
    EXPECT_EQ(image.GetTintColor(), 0x102030u);
}

TEST(ImageBase, BitmapFactorsMatchTheResolutionStages) {
    CImageBase image;
    CColorFactors f;
    EXPECT_FALSE(image.GetTintFactors(0, f));
    image.SetTintColor(0x204080);
    ASSERT_TRUE(image.GetTintFactors(kDrawTint, f));
    EXPECT_EQ(f.m_nFactors[0], 0x80);
    EXPECT_EQ(f.m_nFactors[2], 0x20);
    EXPECT_EQ(f.m_nShift, 8);
    image.SetColorEffect(kColorEffectMultiply, 0x0000FF, 1);
    ASSERT_TRUE(image.GetTintFactors(kDrawTint, f));
    // Two multipliers are combined into one product and the shift grows to 16 to match, so callers
    // must use the returned shift with the factors.
    EXPECT_EQ(f.m_nFactors[0], 0x80 * 255);
    EXPECT_EQ(f.m_nFactors[1], 0);
    EXPECT_EQ(f.m_nShift, 16);

    EXPECT_FALSE(image.GetLightenFactors(0, f));
    image.m_nLightenColor = 0x0000FF;
    ASSERT_TRUE(image.GetLightenFactors(kDrawLighten, f));
    // Lighten factors are complements: 255 - 255 = 0 for red, and 255 for a channel that is not
    // lightened.
    EXPECT_EQ(f.m_nFactors[0], 0);
    EXPECT_EQ(f.m_nFactors[1], 255);

    EXPECT_FALSE(image.GetBrightenFactors(0, f));
    // The factors are filled in even when the call returns false, and 8 is neutral under a shift
    // of 3. A brightness of 4 adds to it: 12 is one and a half times.
    EXPECT_EQ(f.m_nFactors[0], 8);
    image.m_nBrightness = 0x000004;
    ASSERT_TRUE(image.GetBrightenFactors(kDrawBrighten, f));
    EXPECT_EQ(f.m_nFactors[0], 12);
    EXPECT_EQ(f.m_nFactors[1], 8);
}

}  // namespace
