// Effect animations drawn through the area view's cell drawing on the offscreen driver and read
// back: the foot point, mirrored facings, the shadow under the body and translucency.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/animation_effect.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace {

using test::Rgba;

// Palette entry i is red i (green and blue as given), entry 0 the key.
std::vector<uint8_t> Palette(int green, int blue) {
    // Each of the 256 entries takes four bytes: blue, green, red and one left at 0. Since red
    // equals the index, a pixel read back from the screen tells which index was drawn.
    std::vector<uint8_t> p(1024, 0);
    for (int i = 1; i < 256; ++i) {
        p[size_t(i) * 4] = uint8_t(blue);
        p[size_t(i) * 4 + 1] = uint8_t(green);
        p[size_t(i) * 4 + 2] = uint8_t(i);
    }
    return p;
}

// A ring of 13 x 9 with its foot at (6, 8); pixel (x, y) of the ring has index 20 + 10 x + y, and
// a notch on the left makes it lopsided. Every cycle holds that one frame.
constexpr int kRingW = 13, kRingH = 9, kRingCx = 6, kRingCy = 8;
// The index is at most 20 + 120 + 8 = 148, so it fits a byte, and no two ring pixels share one. A
// shifted or flipped drawing therefore shows in the colours. Pixels outside the band stay 0, the
// key, and let the background through.
std::vector<uint8_t> RingPixels() {
    std::vector<uint8_t> p(size_t(kRingW * kRingH), 0);
    for (int y = 0; y < kRingH; ++y)
        for (int x = 0; x < kRingW; ++x) {
            const double dx = (x - 6) / 6.5, dy = (y - 4) / 4.5;
            const double d = dx * dx + dy * dy;
            if ((d <= 1.0 && d >= 0.35) || (x <= 2 && y == 4)) p[size_t(y * kRingW + x)] = uint8_t(20 + 10 * x + y);
        }
    return p;
}

// Builds a cell animation from a single frame that each cycle refers to as frame 0. The pixel
// vector has to hold w x h entries, and (cx, cy) is the point of the frame that lands on the foot
// point.
std::vector<uint8_t> Cell(const std::vector<uint8_t>& pixels, int w, int h, int cx, int cy, int cycles,
                          std::vector<uint8_t> palette) {
    CCellAnimationSource s;
    s.m_palette = std::move(palette);
    CCellFrameSource f;
    f.m_nWidth = uint16_t(w);
    f.m_nHeight = uint16_t(h);
    f.m_nCenterX = int16_t(cx);
    f.m_nCenterY = int16_t(cy);
    f.m_pixels = pixels;
    s.m_frames.push_back(f);
    for (int c = 0; c < cycles; ++c) s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

class EffectDrawing : public test::GLTest {
protected:
    static constexpr int kFootX = 30, kFootY = 40;

    // The files are written before Start(), so they are in place when it runs. 0002.ini and
    // 0003.ini describe the same ring and differ only in the translucent key.
    void SetUp() override {
        GLTest::SetUp();
        Put("override/TRING.bam", Cell(RingPixels(), kRingW, kRingH, kRingCx, kRingCy, 18, Palette(0, 0)));
        // A wide flat shadow in green under a small body.
        Put("override/SPSHADOW.bam", Cell(std::vector<uint8_t>(16 * 4, 200), 16, 4, 8, 2, 1, Palette(255, 0)));
        Put("override/SPBLOOD.bam", Cell(std::vector<uint8_t>(4 * 6, 90), 4, 6, 2, 5, 5, Palette(0, 0)));
        Put("override/0002.ini", WriteIniText({{"general", {}}, {"effect", {{"resref", "tring"}}}}));
        Put("override/0003.ini", WriteIniText({{"general", {}}, {"effect", {{"resref", "tring"}, {"translucent", "1"}}}}));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Put(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, text));
    }
    // Draws the animation with its foot at (kFootX, kFootY) as a creature's render would.
    std::vector<uint32_t> Draw(CAnimationEffect& a, int32_t translucency = 0) {
        CRectangle frame, bounds;
        CPosition centre;
        // The calls form a chain: the extent supplies the frame size and centre, the bounding
        // rectangle is computed from them, and Render takes all three.
        a.GetFrameExtent(frame, centre, 0);
        a.GetBoundingRect(bounds, CPosition{kFootX, kFootY}, centre, 0, frame.right, frame.bottom);
        a.Render(nullptr, &m_view, frame, CPosition{kFootX, kFootY}, centre, 0, 0xFFFFFF, bounds, 0, 0, 0,
                 translucency);
        return ReadFrame();
    }

    // m_view keeps a pointer to m_display, so the display is declared first and is destroyed last.
    CDisplayMode m_display;
    CVelmora m_view;
};

TEST_F(EffectDrawing, TheRingAppearsAtItsFootPoint) {
    CAnimationEffect a(0x0002, nullptr, 4);
    const std::vector<uint32_t> drawn = Draw(a);
    const std::vector<uint8_t> ring = RingPixels();
    int bad = 0, lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Turns a screen position into a ring position: the foot (30, 40) less the centre (6,
            // 8) puts the ring's top left corner at (24, 32).
            const int fx = x - (kFootX - kRingCx), fy = y - (kFootY - kRingCy);
            const uint8_t i = fx >= 0 && fy >= 0 && fx < kRingW && fy < kRingH ? ring[size_t(fy * kRingW + fx)] : 0;
            const uint32_t want = i ? Rgba(i, 0, 0) : Rgba(0, 0, 0, 0);
            const uint32_t got = At(drawn, x, y);
            lit += i != 0;
            // Ring pixels must match in all four bytes, the background only in colour. The counter
            // moves only on a mismatch, so every one is counted but just the first five are
            // printed.
            if ((i ? got != want : (got & 0xFFFFFF) != 0) && bad++ < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " != " << want;
        }
    EXPECT_EQ(bad, 0);
    // lit counts the pixels that were expected, so the test cannot pass on an empty pattern.
    EXPECT_GT(lit, 20);
}

TEST_F(EffectDrawing, FacingTwelveIsTheMirrorOfFacingFour) {
    CAnimationEffect west(0x0002, nullptr, 4);
    const std::vector<uint32_t> four = Draw(west);
    CAnimationEffect east(0x0002, nullptr, 12);
    // Facing 12 shares the cycle of facing 16 - 12 = 4 and is drawn flipped.
    EXPECT_EQ(east.m_body.GetSequence(), 4);
    const std::vector<uint32_t> twelve = Draw(east);
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Column x pairs with 59 - x, because the flip is about the edge between columns 29
            // and 30, not about the middle of a column. The ring's columns 24 to 36 thus land on
            // 23 to 35.
            const int mx = 2 * kFootX - 1 - x;
            const uint32_t mirrored = mx >= 0 && mx < kWidth ? At(four, mx, y) : 0;
            ASSERT_EQ(At(twelve, x, y) & 0xFFFFFF, mirrored & 0xFFFFFF) << x << "," << y;
            lit += (mirrored & 0xFFFFFF) != 0;
        }
    EXPECT_GT(lit, 20);
}

TEST_F(EffectDrawing, TheShadowLiesUnderTheBody) {
    CAnimationEffect a(0x0200, nullptr, 0);  // blood over its shadow
    ASSERT_EQ(a.m_pShadowImage, &a.m_shadow);
    const std::vector<uint32_t> drawn = Draw(a);
    // Shadow rows: y 38..41 (centre row 2 at the foot), x 22..37; body: y 35..40, x 28..31.
    for (int y = 30; y < 46; ++y)
        for (int x = 18; x < 42; ++x) {
            const bool body = x >= 28 && x < 32 && y >= 35 && y < 41;
            const bool shadow = x >= 22 && x < 38 && y >= 38 && y < 42;
            // The body is tested first: on rows 38 to 40 both cover columns 28 to 31, and there
            // the body has to hide the shadow.
            const uint32_t want = body ? Rgba(90, 0, 0) : shadow ? Rgba(200, 255, 0) : 0;
            ASSERT_EQ(At(drawn, x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }
}

TEST_F(EffectDrawing, TranslucentBodiesBlendAtHalf) {
    CAnimationEffect a(0x0003, nullptr, 4);
    ASSERT_EQ(a.m_bTranslucent, 1);
    FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 200));
    const std::vector<uint32_t> drawn = Draw(a);
    const std::vector<uint8_t> ring = RingPixels();
    int checked = 0;
    for (int fy = 0; fy < kRingH; ++fy)
        for (int fx = 0; fx < kRingW; ++fx) {
            const uint8_t i = ring[size_t(fy * kRingW + fx)];
            if (i == 0) continue;
            const uint32_t got = At(drawn, kFootX - kRingCx + fx, kFootY - kRingCy + fy);
            // Half means 127/255 of the ring over 128/255 of the background: index 100 gives a red
            // of 49, and the blue of 200 falls to 100. The tolerance of 2 leaves room for rounding
            // in the blend.
            EXPECT_NEAR(test::R(got), i * 127 / 255, 2) << fx << "," << fy;
            EXPECT_NEAR(test::B(got), 200 * 128 / 255, 2) << fx << "," << fy;
            ++checked;
        }
    EXPECT_GT(checked, 20);
    // Hidden effects draw nothing.
    a.SetVisible(false);
    // The first drawing is still on the screen, so it is painted over before the hidden one is
    // checked.
    FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 200));
    const std::vector<uint32_t> none = Draw(a);
    for (uint32_t c : none) ASSERT_EQ(c & 0xFFFFFF, Rgba(0, 0, 200) & 0xFFFFFF);
}

}  // namespace
