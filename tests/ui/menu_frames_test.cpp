// The menus' frame styles drawn from generated texture pages and read back, and the placement of
// the tooltip box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/rectangle.h"
#include "media/video/display_mode.h"
#include "media/gl_fixture.h"
#include "media/image/image_base.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "media/image/resource_texture_page.h"
#include "support/local_resource.h"
#include "ui/menu_frames.h"
#include "ui/menu_system.h"
#include "ui/menus/ui_menu.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr uint32_t kBackground = Rgba(0, 0, 200);
constexpr uint32_t kClear = 0;
constexpr uint32_t kRed = Rgba(255, 0, 0), kGreen = Rgba(0, 255, 0), kBlue = Rgba(0, 0, 255),
                   kYellow = Rgba(255, 255, 0), kCyan = Rgba(0, 255, 255), kMagenta = Rgba(255, 0, 255),
                   kWhite = Rgba(255, 255, 255), kBlack = Rgba(0, 0, 0), kOrange = Rgba(255, 128, 0),
                   kPurple = Rgba(128, 0, 255), kSky = Rgba(0, 128, 255);

struct MenuFrames : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        FillRect(0, 0, kWidth, kHeight, kBackground);
        RenderSetColor(0xFFFFFFFFu);
    }
    void TearDown() override {
        ReleaseAllTexturePages();
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }

    // A DXT5 page of size x size whose texel colours the function gives.
    static void MakePage(const char* name, int size, const std::function<uint32_t(int, int)>& colour) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t c = colour(x, y);
                rgba.insert(rgba.end(), {uint8_t(R(c)), uint8_t(G(c)), uint8_t(B(c)), uint8_t(A(c))});
            }
        auto* page = dimmFindResource(CResourceName(name), CResourceTexturePage::kType, true);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(LoadLocal(*page, WriteTexturePage(11, size, size, rgba)));
    }

    // Block compression keeps these colours to within a step of its 5- and 6-bit channels.
    static void ExpectNear(const std::vector<uint32_t>& frame, int x, int y, uint32_t want) {
        const uint32_t got = At(frame, x, y);
        EXPECT_TRUE(std::abs(R(got) - R(want)) <= 8 && std::abs(G(got) - G(want)) <= 8 && std::abs(B(got) - B(want)) <= 8)
            << "pixel " << x << "," << y << ": " << std::hex << got << " != " << want;
    }
};

// Style 1 ("BOX2", 64 x 64, tiled): 8 x 8 corners, 8 x 8 edge and centre pieces.
uint32_t Box2(int x, int y) {
    const bool left = x < 8, right = x >= 56, top = y < 8, bottom = y >= 56;
    const bool midX = x >= 28 && x < 36, midY = y >= 28 && y < 36;
    if (top && left) return kRed;
    if (top && right) return kGreen;
    if (bottom && right) return kBlue;
    if (bottom && left) return kYellow;
    if (top && midX) return x < 32 ? kCyan : kMagenta;
    if (right && midY) return kWhite;
    if (bottom && midX) return kBlack;
    if (left && midY) return kOrange;
    if (midX && midY) return y < 32 ? kPurple : kSky;
    return kClear;
}

TEST_F(MenuFrames, TiledStyleCornersEdgesAndCentre) {
    MakePage("BOX2", 64, Box2);
    // 56 x 48 at (4, 4): corners at their own size, edges and centre repeated 8 at a time.
    UIDrawFrame(1, 4, 4, 56, 48, 255, 0, 0, kWidth, kHeight);
    auto frame = ReadFrame();
    ExpectNear(frame, 5, 5, kRed);
    ExpectNear(frame, 58, 5, kGreen);
    ExpectNear(frame, 58, 50, kBlue);
    ExpectNear(frame, 5, 50, kYellow);
    ExpectNear(frame, 13, 6, kCyan);
    ExpectNear(frame, 17, 6, kMagenta);
    ExpectNear(frame, 21, 6, kCyan);
    ExpectNear(frame, 49, 6, kMagenta);
    ExpectNear(frame, 55, 30, kWhite);
    ExpectNear(frame, 30, 47, kBlack);
    ExpectNear(frame, 6, 30, kOrange);
    ExpectNear(frame, 30, 13, kPurple);
    ExpectNear(frame, 30, 17, kSky);
    ExpectNear(frame, 30, 21, kPurple);
    ExpectNear(frame, 50, 42, kSky);
    EXPECT_EQ(At(frame, 2, 2), kBackground);
    EXPECT_EQ(At(frame, 61, 30), kBackground);
    EXPECT_EQ(At(frame, 30, 53), kBackground);

    // The clip cuts; the alpha blends over what is there.
    FillRect(0, 0, kWidth, kHeight, kBackground);
    RenderSetColor(0xFFFFFFFFu);
    UIDrawFrame(1, 4, 4, 56, 48, 128, 0, 0, 20, kHeight);
    frame = ReadFrame();
    ExpectNear(frame, 17, 6, Rgba(128, 0, 227));
    EXPECT_EQ(At(frame, 21, 6), kBackground);
    EXPECT_EQ(At(frame, 58, 5), kBackground);
}

TEST_F(MenuFrames, AMissingPageDrawsNothing) {
    MakePage("BOX2", 64, Box2);
    UIDrawFrame(0, 0, 0, kWidth, kHeight, 255, 0, 0, kWidth, kHeight);
    UIDrawFrame(9, 0, 0, kWidth, kHeight, 255, 0, 0, kWidth, kHeight);  // style 0 too
    const auto frame = ReadFrame();
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 7) ASSERT_EQ(At(frame, x, y), kBackground) << x << "," << y;
}

// Style 6 ("BOX8", nominal 128 x 128, stretched, centre inset) from a page of half that size, so
// that the texels are scaled: the top-left corner's right half is clear, so is the lower half of
// the top edge, whose left half is green and right half blue.
uint32_t Box8(int x, int y) {
    if (x < 16 && y < 16) return x < 8 ? kRed : kClear;
    if (y < 16 && x >= 16 && x < 48) return y < 8 ? (x < 32 ? kGreen : kBlue) : kClear;
    if (x >= 16 && x < 48 && y >= 16 && y < 48) return kYellow;
    return kWhite;
}

TEST_F(MenuFrames, StretchedStyleReachesUnderTheCornersAndInsetsTheCentre) {
    MakePage("BOX8", 64, Box8);
    // 128 logical units over the 64 pixels: logical (x, y) is pixel (x / 2, y / 2).
    RenderSetOrtho(0, 128, 128, 0, 0);
    FillRect(0, 0, 128, 128, kBackground);
    RenderSetColor(0xFFFFFFFFu);
    UIDrawFrame(6, 0, 0, 128, 128, 255, 0, 0, 128, 128);
    const auto frame = ReadFrame();
    ExpectNear(frame, 2, 2, kRed);
    ExpectNear(frame, 10, 2, kGreen);  // the top edge starts half a corner under the corner
    ExpectNear(frame, 20, 2, kGreen);
    ExpectNear(frame, 41, 2, kBlue);  // stretched, not repeated
    ExpectNear(frame, 32, 12, kYellow);  // the centre starts a quarter of the edge height down
    ExpectNear(frame, 32, 32, kYellow);
    ExpectNear(frame, 60, 32, kWhite);
}

TEST(TooltipPlacement, KindsPlaceTheBoxAgainstTheAnchor) {
    const CRectangle anchor{100, 200, 140, 220};
    const CRectangle bounds{0, 0, 1024, 768};
    struct Case {
        int kind, x, y;
        CRectangle want;
    };
    const Case cases[] = {
        {1, 0, 0, {70, 220, 170, 260}},        // centred below the anchor rectangle
        {2, 0, 0, {100, 220, 200, 260}},       // below it from its left edge
        {3, 500, 300, {450, 260, 550, 300}},   // centred over the point
        {3, 20, 30, {0, 0, 100, 40}},          // kept inside on the left and at the top
        {3, 1000, 300, {924, 260, 1024, 300}}, // and on the right
        {0, 500, 300, {500, 260, 600, 300}},   // above the point, from its left edge
        {0, 920, 300, {820, 260, 920, 300}},   // its right edge there when it would come within 8 of the edge
        {0, 915, 300, {915, 260, 1015, 300}},
        {0, 500, 47, {500, 8, 600, 48}},       // its top kept 8 down
        {0, 500, 48, {500, 8, 600, 48}},
        {0, 500, 49, {500, 9, 600, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x << "," << c.y);
        const CRectangle box = UIPlaceTooltip(c.kind, c.x, c.y, anchor, bounds, 100, 40);
        EXPECT_EQ(box.left, c.want.left);
        EXPECT_EQ(box.top, c.want.top);
        EXPECT_EQ(box.right, c.want.right);
        EXPECT_EQ(box.bottom, c.want.bottom);
    }
}

// The tooltip box is framed with style 5 outside engine mode 3 only: from 30 left of and 5 above
// the text rectangle to its right and bottom edges.
TEST_F(MenuFrames, TheTooltipBoxIsFramedOutsideModeThree) {
    MakePage("BOX6", 64, [](int, int) { return kRed; });
    const int mode = g_nEngineMode;
    g_nEngineMode = 1;
    UIDrawTooltipBox("", 40, 20, 60, 40, 255, 0xFFFFFF);
    auto frame = ReadFrame();
    ExpectNear(frame, 10, 15, kRed);
    ExpectNear(frame, 59, 39, kRed);
    EXPECT_EQ(At(frame, 9, 15), kBackground);
    EXPECT_EQ(At(frame, 10, 14), kBackground);
    EXPECT_EQ(At(frame, 60, 30), kBackground);
    EXPECT_EQ(At(frame, 30, 40), kBackground);

    // Placed by the pointer: above it from its left edge, at least 64 x 32 for a short text.
    FillRect(0, 0, kWidth, kHeight, kBackground);
    RenderSetColor(0xFFFFFFFFu);
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;
    UIDrawTooltip(-20, 60, "", 0, 0, 0, 0, 0, -40, 0, kWidth + 40, kHeight, 255);
    frame = ReadFrame();
    // The box (-20, 28)-(44, 60), framed from 30 left of it.
    ExpectNear(frame, 0, 23, kRed);
    ExpectNear(frame, 43, 59, kRed);
    EXPECT_EQ(At(frame, 44, 40), kBackground);
    EXPECT_EQ(At(frame, 10, 22), kBackground);
    g_nLogicalWidth = 1024;
    g_nLogicalHeight = 768;

    FillRect(0, 0, kWidth, kHeight, kBackground);
    g_nEngineMode = 3;
    UIDrawTooltipBox("", 40, 20, 60, 40, 255, 0xFFFFFF);
    EXPECT_EQ(At(ReadFrame(), 30, 30), kBackground);
    g_nEngineMode = mode;
}

// A fill covers only its overlap with the clip, blended by its alpha: the menus' darkening at
// 176 leaves 79/255 of what is under it. Rectangles that only touch the clip draw nothing.
TEST_F(MenuFrames, FillCoversTheOverlapWithTheClipBlended) {
    UIFillRect(UIRect{10, 10, 30, 30}, 0xB0000000u, UIRect{20, 0, kWidth, 20});
    UIFillRect(UIRect{0, 50, 10, 10}, kRed, UIRect{10, 50, 10, 10});
    UIFillRect(UIRect{50, 0, 10, 10}, kRed, UIRect{50, 10, 10, 10});
    UIFillRect(UIRect{44, 44, 10, 10}, kGreen, UIRect{0, 0, kWidth, kHeight});
    const auto frame = ReadFrame();
    for (const auto& [x, y] : {std::pair{20, 10}, std::pair{39, 19}}) {
        const uint32_t got = At(frame, x, y);
        EXPECT_EQ(R(got) + G(got), 0);
        EXPECT_NEAR(B(got), 200 * 79 / 255, 1) << x << "," << y;
    }
    for (const auto& [x, y] : {std::pair{19, 15}, std::pair{40, 15}, std::pair{25, 9}, std::pair{25, 20},
                               std::pair{5, 55}, std::pair{55, 5}, std::pair{43, 43}, std::pair{54, 54}})
        EXPECT_EQ(At(frame, x, y), kBackground) << x << "," << y;
    EXPECT_EQ(At(frame, 44, 44), kGreen);
    EXPECT_EQ(At(frame, 53, 53), kGreen);
}

}  // namespace
}  // namespace test
