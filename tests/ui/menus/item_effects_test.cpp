// The glow and the navigation-focus frame drawn on the offscreen driver and read back.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/gl_fixture.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "ui/menus/item_effects.h"

namespace test {
namespace {

constexpr uint32_t kGrey = Rgba(100, 100, 100);

struct ItemEffects : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        FillRect(0, 0, kWidth, kHeight, kGrey);
        // A state the effects must give back as they found it.
        RenderEnable(kRenderTexture2D);
        RenderDisable(kRenderBlend);
        m_nState = RenderActiveBackend().State();
    }
    void ExpectStateKept() { EXPECT_EQ(RenderActiveBackend().State(), m_nState); }
    static void ExpectNear(uint32_t got, int r, int g, int b) {
        EXPECT_TRUE(std::abs(R(got) - r) <= 2 && std::abs(G(got) - g) <= 2 && std::abs(B(got) - b) <= 2)
            << std::hex << got;
    }
    uint32_t m_nState = 0;
};

// Alpha 64 lightens by the destination colour: 100 + 100 x 191/255 inside the 10-pixel inset,
// fading to nothing at the edge; too small a rectangle gets none.
TEST_F(ItemEffects, GlowLightensInsideAndFadesToTheEdge) {
    UIDrawGlow(4, 4, 40, 40, false);
    ExpectStateKept();
    UIDrawGlow(46, 4, 19, 40, false);
    UIDrawGlow(4, 46, 40, 19, false);
    const auto frame = ReadFrame();
    ExpectNear(At(frame, 24, 24), 175, 175, 175);
    const int ring = R(At(frame, 9, 24));
    EXPECT_GT(ring, 110);
    EXPECT_LT(ring, 165);
    EXPECT_EQ(At(frame, 2, 2), kGrey);
    EXPECT_EQ(At(frame, 55, 24), kGrey);
    EXPECT_EQ(At(frame, 24, 55), kGrey);
}

// Strength 50 gives alpha 102 in the outer band, nothing inside the 4-pixel inset, and the strength
// climbs by 15 per frame until it reaches 100.
TEST_F(ItemEffects, FocusFrameBandFromTheGlowStrength) {
    g_nUiFocusGlow = 50;
    UIDrawFocusFrame(10, 10, 40, 40);
    ExpectStateKept();
    EXPECT_EQ(g_nUiFocusGlow, 65);
    const auto frame = ReadFrame();
    ExpectNear(At(frame, 10, 30), 120, 89, 120);
    EXPECT_EQ(At(frame, 30, 30), kGrey);
    EXPECT_EQ(At(frame, 8, 30), kGrey);

    // An 8-pixel rectangle has nothing inside its inset, but the strength still climbs.
    FillRect(0, 0, kWidth, kHeight, kGrey);
    g_nUiFocusGlow = 99;
    UIDrawFocusFrame(10, 10, 8, 40);
    EXPECT_EQ(g_nUiFocusGlow, 114);
    UIDrawFocusFrame(10, 10, 8, 40);
    EXPECT_EQ(g_nUiFocusGlow, 114);
    EXPECT_EQ(At(ReadFrame(), 10, 30), kGrey);
    g_nUiFocusGlow = 0;
}

TEST(ProgressBarColour, FullAtOneAndGreyWhenAsked) {
    constexpr uint32_t red = Rgba(255, 0, 0), blue = Rgba(0, 0, 200);
    struct {
        double fraction;
        uint32_t full;
        bool greyscale;
        uint32_t want;
    } const cases[] = {
        {0.99, blue, false, red},
        {1.0, blue, false, blue},
        {1.0, 0, false, 0},  // no full colour: black, drawn opaque
        {0.5, blue, true, Rgba(84, 84, 84)},
        {1.0, blue, true, Rgba(66, 66, 66)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UIProgressBarColour(c.fraction, red, c.full, c.greyscale), c.want) << c.fraction;
}

// Half full in red over blue: the fill's top in red darkening downwards, the frame's grey beyond
// it, the shadow 2 pixels out; a full bar of colour 0 is opaque black.
TEST_F(ItemEffects, ProgressBarShadowFrameAndFill) {
    FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 255));
    RenderEnable(kRenderTexture2D);
    RenderDisable(kRenderBlend);
    UIDrawProgressBar(4, 20, 60, 44, 0.5, Rgba(255, 0, 0, 0));
    ExpectStateKept();
    auto frame = ReadFrame();
    const uint32_t top = At(frame, 20, 21), bottom = At(frame, 20, 42);
    EXPECT_GE(R(top), 230);
    EXPECT_LE(R(bottom), 215);
    EXPECT_GE(R(bottom), 190);
    EXPECT_EQ(G(top) + B(top) + G(bottom) + B(bottom), 0);
    EXPECT_EQ(At(frame, 40, 32), Rgba(100, 100, 100));
    EXPECT_EQ(At(frame, 2, 32), Rgba(50, 50, 50));
    EXPECT_EQ(At(frame, 1, 32), Rgba(0, 0, 255));

    FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 255));
    UIDrawProgressBar(4, 20, 60, 44, 1.0, 0);
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 50, 32), Rgba(0, 0, 0));
}

}  // namespace
}  // namespace test
