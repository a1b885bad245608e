// One creature of each scenery type drawn through the area view's cell drawing on the offscreen
// driver and read back: the foot point, the cycle of the facing, the east image against the
// mirrored body, palette entry 1 and the tint rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_ambient.h"
#include "animation/animation_ambient_static.h"
#include "animation/animation_flying.h"
#include "animation/animation_town_static.h"
#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "game/game_options.h"
#include "media/gl_fixture.h"
#include "media/image/draw_flags.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace {

using test::Rgba;

// Entry i: red i, green g, blue 0; entry 0 the key.
std::vector<uint8_t> TintedPalette(int green) {
    std::vector<uint8_t> p(1024, 0);
    for (int i = 1; i < 256; ++i) {
        p[size_t(i) * 4 + 1] = uint8_t(green);
        p[size_t(i) * 4 + 2] = uint8_t(i);
    }
    return p;
}

// A 7 x 9 flag with its foot at (1, 8): a pole in column 1 and a pennant to the right, one row of
// palette entry 1 under it. Every pixel of cycle c has the index 40 + 4c (the pole 20 + 4c), so
// that a drawn frame tells its cycle.
constexpr int kFlagW = 7, kFlagH = 9, kFlagCx = 1, kFlagCy = 8;
uint8_t FlagIndex(int cycle, int x, int y) {
    if (y == 8) return x <= 4 ? 1 : 0;
    if (x == 1) return uint8_t(20 + 4 * cycle);
    if (x >= 2 && y >= 1 && y <= 4 && x - 2 <= 4 - (y > 2 ? y - 2 : 2 - y)) return uint8_t(40 + 4 * cycle);
    return 0;
}
std::vector<uint8_t> Flag(int cycles, int green) {
    CCellAnimationSource s;
    s.m_palette = TintedPalette(green);
    for (int c = 0; c < cycles; ++c) {
        CCellFrameSource f;
        f.m_nWidth = kFlagW;
        f.m_nHeight = kFlagH;
        f.m_nCenterX = kFlagCx;
        f.m_nCenterY = kFlagCy;
        for (int y = 0; y < kFlagH; ++y)
            for (int x = 0; x < kFlagW; ++x) f.m_pixels.push_back(FlagIndex(c, x, y));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

class SceneryDrawing : public test::GLTest {
protected:
    static constexpr int kFootX = 30, kFootY = 40;
    static constexpr uint32_t kBackground = Rgba(0, 0, 200);

    void SetUp() override {
        GLTest::SetUp();
        // The cell's own pixels are compared: no outline around them (on by default with frame buffers).
        SetOption("Graphics", "Use Sprite Outlines", "0");
        m_nOldMirror = g_nSpriteMirror;
        m_nOldMode = g_nEngineMode;
        g_nSpriteMirror = 0;
        // Engine mode 3 draws without tints; this one draws with them.
        g_nEngineMode = 0;
        // The east images are green 100, the bodies green 0.
        Put("override/ACATG1.bam", Flag(48, 0));
        Put("override/ACATG1E.bam", Flag(48, 100));
        Put("override/ACOWG1.bam", Flag(40, 0));
        Put("override/AGULG1.bam", Flag(18, 0));
        Put("override/ABIRG1.bam", Flag(18, 0));
        Put("override/MSPLG1.bam", Flag(80, 0));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    std::vector<uint32_t> Draw(CCreatureAnimation& a, uint32_t tint = 0xFFFFFF) {
        FillRect(0, 0, kWidth, kHeight, kBackground);
        CRectangle frame, bounds;
        CPosition centre;
        a.GetFrameExtent(frame, centre, 0);
        a.GetBoundingRect(bounds, CPosition{kFootX, kFootY}, centre, 0, frame.right, frame.bottom);
        // As the world drawing asks for the image's tint.
        a.Render(nullptr, &m_view, frame, CPosition{kFootX, kFootY}, centre, kDrawTint, tint, bounds, 0, 0, 0, 0);
        return ReadFrame();
    }
    // Where flag pixel (x, y) lands, mirrored about the foot or not.
    static int ScreenX(int x, bool mirrored) { return mirrored ? kFootX - 1 - (x - kFlagCx) : kFootX + x - kFlagCx; }
    static int ScreenY(int y) { return kFootY + y - kFlagCy; }
    // Every pixel of the flag's cycle where it should be, in the image's green; entry 1 (the
    // bottom row) hidden or not. Answers the pixels checked.
    int Expect(const std::vector<uint32_t>& drawn, int cycle, bool mirrored, int green, bool shadowShown,
               double tintRed = 1.0) {
        int checked = 0;
        for (int y = 0; y < kFlagH; ++y)
            for (int x = 0; x < kFlagW; ++x) {
                const uint8_t i = FlagIndex(cycle, x, y);
                const uint32_t got = At(drawn, ScreenX(x, mirrored), ScreenY(y));
                if (i == 0 || (i == 1 && !shadowShown)) {
                    EXPECT_EQ(got & 0xFFFFFF, kBackground & 0xFFFFFF) << x << "," << y;
                } else if (i == 1) {
                    EXPECT_NE(got & 0xFFFFFF, kBackground & 0xFFFFFF) << x << "," << y;
                } else {
                    EXPECT_NEAR(test::R(got), i * tintRed, 2) << x << "," << y;
                    EXPECT_NEAR(test::G(got), green * tintRed, 2) << x << "," << y;
                    ++checked;
                }
            }
        return checked;
    }

    CDisplayMode m_display;
    CVelmora m_view;
    int m_nOldMirror = 0;
    int m_nOldMode = 0;
};

TEST_F(SceneryDrawing, OneOfEachType) {
    dimmInit();
    {
        // Facing 12 with mirroring off: the east image's cycle 14, unmirrored.
        CAnimationAmbient cat(0xC100, nullptr, 12);
        cat.SetSequence(CCreatureAnimation::SEQ_READY);
        EXPECT_GT(Expect(Draw(cat), 14, false, 100, true), 10);
        // With it on: the body's cycle 10, mirrored, entry 1 hidden.
        g_nSpriteMirror = 1;
        CAnimationAmbient mirrored(0xC100, nullptr, 12);
        mirrored.SetSequence(CCreatureAnimation::SEQ_READY);
        EXPECT_GT(Expect(Draw(mirrored), 10, true, 0, false), 10);
        g_nSpriteMirror = 0;
    }
    {
        // Ambient static facing 2 in twitch: cycle 4 x 8 + 1; the tint rule darkens it.
        CAnimationAmbientStatic cow(0xB000, nullptr, 2);
        cow.SetSequence(CCreatureAnimation::SEQ_TWITCH);
        EXPECT_GT(Expect(Draw(cow, 0x808080), 33, false, 0, true, 128.0 / 255), 10);
    }
    {
        // A bird facing 12: cycle 9 + 4, mirrored, entry 1 never drawn, the caller's tint ignored.
        CAnimationFlying gull(0xD100, nullptr, 12);
        gull.SetSequence(CCreatureAnimation::SEQ_CAST);
        EXPECT_GT(Expect(Draw(gull, 0x808080), 13, true, 0, false), 10);
        // Only 0xD400 takes it.
        CAnimationFlying tinted(0xD400, nullptr, 3);
        tinted.SetSequence(CCreatureAnimation::SEQ_CAST);
        EXPECT_GT(Expect(Draw(tinted, 0x808080), 12, false, 0, false, 128.0 / 255), 10);
    }
    {
        // Town static facing 5 in ready: cycle 5, never mirrored; facing 13 in damage: 45. (The
        // row without false colour: the others draw through the creature's colour ranges.)
        CAnimationTownStatic town(0x4300, nullptr, 5);
        town.SetSequence(CCreatureAnimation::SEQ_READY);
        EXPECT_GT(Expect(Draw(town), 5, false, 0, true), 10);
        CAnimationTownStatic turned(0x4300, nullptr, 13);
        turned.SetSequence(CCreatureAnimation::SEQ_DAMAGE);
        EXPECT_GT(Expect(Draw(turned), 45, false, 0, true), 10);
    }
}

TEST_F(SceneryDrawing, MissingCellsDrawNothing) {
    dimmInit();
    CAnimationAmbient rat(0xC300, nullptr, 4);
    rat.SetSequence(CCreatureAnimation::SEQ_WALK);
    for (const uint32_t c : Draw(rat)) ASSERT_EQ(c & 0xFFFFFF, kBackground & 0xFFFFFF);
    rat.NextFrame();
    EXPECT_TRUE(rat.IsFirstFrame());
}

}  // namespace
