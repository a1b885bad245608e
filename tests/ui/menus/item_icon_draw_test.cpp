// Item icons drawn into slots on the offscreen driver and read back: placed, cut, tinted and
// counted as the slot's size and the flags ask.
#include <gtest/gtest.h>

#include <cstdlib>

#include "media/font_fixtures.h"
#include "media/gl_fixture.h"
#include "media/text/font.h"
#include "media/text/resource_font.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "rules/item_icon.h"
#include "support/local_resource.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr uint32_t kIconGround = Rgba(0, 0, 0);
constexpr uint32_t kIconRed = Rgba(255, 0, 0);
constexpr uint32_t kIconBlue = Rgba(0, 0, 255);
constexpr uint32_t kIconWhite = Rgba(255, 255, 255);

// An icon of two frames in its first sequence; frame 1 is the icon. "HALVES": 16 x 8, its left
// half red and its right half blue. "SQUARE": 8 x 8 white.
void PutIcon(const char* name, int width, int height, bool halves) {
    CCellAnimationSource source;
    source.m_palette.assign(1024, 0);
    source.m_palette[1] = 255;  // entry 0: the key
    const auto put = [&](int index, uint32_t c) {
        source.m_palette[size_t(index) * 4] = uint8_t(B(c));
        source.m_palette[size_t(index) * 4 + 1] = uint8_t(G(c));
        source.m_palette[size_t(index) * 4 + 2] = uint8_t(R(c));
    };
    put(2, kIconRed);
    put(3, kIconBlue);
    put(4, kIconWhite);
    for (int i = 0; i < 2; ++i) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(width);
        f.m_nHeight = uint16_t(height);
        f.m_bRunLength = false;
        f.m_pixels.assign(size_t(width * height), uint8_t(i == 0 ? 3 : 4));
        if (i == 1 && halves)
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) f.m_pixels[size_t(y * width + x)] = uint8_t(x < width / 2 ? 2 : 3);
        source.m_frames.push_back(f);
    }
    source.m_cycles.push_back({0, 1});
    CResource* r = dimmFindResource(CResourceName(name), CCellAnimation::kType, true);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(LoadLocal(*r, WriteCellAnimation(source)));
}

struct ItemIconDraw : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        PutIcon("HALVES", 16, 8, true);
        PutIcon("SQUARE", 8, 8, false);
        // The counts' font, the tests' box letters under the name the icons ask for.
        CResource* font = dimmFindResource(CResourceName("BOOKMANI"), CResourceFont::kType, true);
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(LoadLocal(*font, TestFont()));
        FillRect(0, 0, kWidth, kHeight, kIconGround);
    }
    void TearDown() override {
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }
    static void Draw(const CRectangle& slot, const char* icon, uint32_t flags = 0, int32_t count1 = 0,
                     bool always1 = false, int32_t count2 = 0, bool show2 = false) {
        DrawItemIcon(slot, slot, icon, flags, count1, always1, count2, show2, CRectangle{0, 0, kWidth, kHeight}, 255);
    }
    // The pixels of the rectangle (right and bottom outside) that are not the background.
    static int Marked(const std::vector<uint32_t>& frame, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(frame, x, y) != kIconGround;
        return n;
    }
    static bool Near(uint32_t got, int r, int g, int b) {
        return std::abs(R(got) - r) <= 3 && std::abs(G(got) - g) <= 3 && std::abs(B(got) - b) <= 3;
    }
};

TEST_F(ItemIconDraw, AnIconThatFitsIsCentredWholeAndALargerOneIsCutNotShrunk) {
    // A 40 x 40 slot: the room is 36 x 36 and the 16 x 8 frame fits, from (4 + (36 - 16 + 4) / 2,
    // 4 + (36 - 8 + 4) / 2) = (16, 20).
    Draw({4, 4, 44, 44}, "HALVES");
    // A 12 x 12 slot: the room is 8 x 8, the fitted size 8 x 4 at (48, 8); the frame keeps its
    // size, so only its red left half shows there.
    Draw({46, 4, 58, 16}, "HALVES");
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 16, 20), kIconRed);
    EXPECT_EQ(At(frame, 23, 27), kIconRed);
    EXPECT_EQ(At(frame, 24, 20), kIconBlue);
    EXPECT_EQ(At(frame, 31, 27), kIconBlue);
    EXPECT_EQ(Marked(frame, 4, 4, 44, 44), 16 * 8) << "nothing around the whole icon";
    EXPECT_EQ(At(frame, 48, 8), kIconRed);
    EXPECT_EQ(At(frame, 55, 11), kIconRed);
    EXPECT_EQ(Marked(frame, 46, 4, 58, 16), 8 * 4) << "cut to the fitted rectangle";
    for (int y = 4; y < 16; ++y)
        for (int x = 46; x < 58; ++x) EXPECT_NE(At(frame, x, y), kIconBlue) << x << "," << y << ": shrunk, not cut";
}

TEST_F(ItemIconDraw, TheFirstFlagDimsTheIconAndTheSecondLightensItWithItsLook) {
    // 12 x 12 slots: the 8 x 8 frame fills each room exactly, from the slot's corner + 2.
    Draw({0, 0, 12, 12}, "SQUARE");
    Draw({12, 0, 24, 12}, "SQUARE", kItemIconDimmed);
    Draw({24, 0, 36, 12}, "SQUARE", kItemIconLightened);
    Draw({36, 0, 48, 12}, "SQUARE", kItemIconDimmed | kItemIconLightened);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 5, 5), kIconWhite);
    EXPECT_TRUE(Near(At(frame, 17, 5), 60, 60, 60)) << std::hex << At(frame, 17, 5);
    // The look of the second tint: t = (255 x 3) >> 2 = 191 gives (212, 191, 159), times 180/255.
    EXPECT_TRUE(Near(At(frame, 29, 5), 212 * 180 / 255, 191 * 180 / 255, 159 * 180 / 255)) << std::hex << At(frame, 29, 5);
    EXPECT_TRUE(Near(At(frame, 41, 5), 60, 60, 60)) << "the first flag wins: " << std::hex << At(frame, 41, 5);
}

TEST_F(ItemIconDraw, TheCountsStandInTheLowerCornersAndAZeroOnlyWhenItsSwitchIsSet) {
    const CRectangle slot{4, 30, 60, 60};
    CFont font;
    font.Load("BOOKMANI");
    CFontFace* face = font.GetFace();
    ASSERT_NE(face, nullptr);
    const int tw = CFont::MeasureTextWidth(face, slot.right - slot.left, "7", 10, false);
    const int th = CFont::MeasureTextHeight(face, tw + 2, "7", 10, false, false);
    ASSERT_GT(tw, 0);
    ASSERT_GT(th, 0);
    const int y = slot.bottom - th - 5;
    const int rightX = slot.right - tw - 6, leftX = slot.left + 4;
    // The 8 x 8 icon stands in the middle, away from both corners' boxes.
    const auto right = [&](const std::vector<uint32_t>& f) { return Marked(f, rightX, y, rightX + tw + 2, y + th + 1); };
    const auto left = [&](const std::vector<uint32_t>& f) { return Marked(f, leftX, y, leftX + tw + 2, y + th + 1); };

    Draw(slot, "SQUARE", 0, 7, false, 0, false);
    auto frame = ReadFrame();
    EXPECT_GT(right(frame), 0) << "count 1 lower right";
    EXPECT_EQ(left(frame), 0) << "a count 2 of 0 without its switch";
    EXPECT_EQ(Marked(frame, slot.left, slot.top, slot.right, slot.bottom), 8 * 8 + right(frame))
        << "nothing outside the icon and the box";

    FillRect(0, 0, kWidth, kHeight, kIconGround);
    Draw(slot, "SQUARE", 0, 0, false, 0, true);
    frame = ReadFrame();
    EXPECT_EQ(right(frame), 0) << "a count 1 of 0 without its switch";
    EXPECT_GT(left(frame), 0) << "a count 2 of 0 with its switch";

    FillRect(0, 0, kWidth, kHeight, kIconGround);
    Draw(slot, "SQUARE", 0, 0, true, 3, false);
    frame = ReadFrame();
    EXPECT_GT(right(frame), 0) << "a count 1 of 0 always shown";
    EXPECT_GT(left(frame), 0) << "a count 2 not 0";

    // No icon, no counts.
    FillRect(0, 0, kWidth, kHeight, kIconGround);
    Draw(slot, "", 0, 7, true, 3, true);
    Draw(slot, "NOSUCH", 0, 7, true, 3, true);
    EXPECT_EQ(Marked(ReadFrame(), 0, 0, kWidth, kHeight), 0);
}

}  // namespace
}  // namespace test
