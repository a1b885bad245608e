// The inventory's weight box drawn on the offscreen driver and read back: the carried weight's
// digits change their cells above four fifths of the limit and above the limit, a full backpack
// changes the background, and engine mode 3 draws the background at a quarter of its size.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "media/gl_fixture.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "screens/panels/screen_inventory.h"
#include "support/local_resource.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr uint32_t kGround = Rgba(0, 0, 0);
constexpr uint32_t kBack = Rgba(0, 0, 255);
constexpr uint32_t kFullBack = Rgba(0, 128, 0);
constexpr uint32_t kPlain = Rgba(255, 255, 255);
constexpr uint32_t kWarning = Rgba(255, 255, 0);
constexpr uint32_t kOver = Rgba(255, 0, 0);

// A cell resource of one sequence whose frames are solid blocks of the given colours and sizes.
void PutCells(const char* name, const std::vector<uint32_t>& colours, const std::vector<std::pair<int, int>>& sizes) {
    CCellAnimationSource source;
    source.m_palette.assign(1024, 0);
    source.m_palette[1] = 255;  // entry 0: the key
    std::vector<uint16_t> cycle;
    for (size_t i = 0; i < sizes.size(); ++i) {
        const uint32_t c = colours[std::min(i, colours.size() - 1)];
        const size_t index = 2 + i;
        source.m_palette[index * 4] = uint8_t(B(c));
        source.m_palette[index * 4 + 1] = uint8_t(G(c));
        source.m_palette[index * 4 + 2] = uint8_t(R(c));
        CCellFrameSource f;
        f.m_nWidth = uint16_t(sizes[i].first);
        f.m_nHeight = uint16_t(sizes[i].second);
        f.m_bRunLength = false;
        f.m_pixels.assign(size_t(sizes[i].first * sizes[i].second), uint8_t(index));
        cycle.push_back(uint16_t(i));
        source.m_frames.push_back(f);
    }
    source.m_cycles.push_back(cycle);
    CResource* r = dimmFindResource(CResourceName(name), CCellAnimation::kType, true);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(LoadLocal(*r, WriteCellAnimation(source)));
}

struct WeightBoxDraw : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        m_nEngineMode = g_nEngineMode;
        g_nEngineMode = 0;
        // The background 40 x 20; digits 4 x 6 (frames 0-9) and the unit mark 2 x 6 (frame 10).
        PutCells("CONTBACK", {kBack, kFullBack}, {{40, 20}, {40, 20}});
        std::vector<std::pair<int, int>> digits(10, {4, 6});
        digits.push_back({2, 6});
        PutCells("NUMBER", {kPlain}, digits);
        PutCells("NUMBER2", {kWarning}, digits);
        PutCells("NUMBER3", {kOver}, digits);
    }
    void TearDown() override {
        g_nEngineMode = m_nEngineMode;
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }
    static int Count(const std::vector<uint32_t>& frame, uint32_t colour, int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += At(frame, x, y) == colour;
        return n;
    }
    int m_nEngineMode = 0;
};

TEST_F(WeightBoxDraw, TheDigitsWarnAboveFourFifthsAndOverTheLimitAndModeThreeQuartersTheBackground) {
    const CRectangle box{0, 0, 60, 30};
    struct SCase {
        int32_t weight;
        bool full;
        uint32_t digits, back;
    };
    for (const SCase& c : {SCase{80, false, kPlain, kBack}, SCase{81, false, kWarning, kBack},
                           SCase{100, true, kWarning, kFullBack}, SCase{101, false, kOver, kBack}}) {
        FillRect(0, 0, kWidth, kHeight, kGround);
        CScreenInventory::DrawWeightBox(box, c.weight, 100, c.full);
        const auto frame = ReadFrame();
        // The weight's first digit 2 pixels in from the top left corner, over the background's
        // corner (centred: 10, 5 to 50, 25).
        EXPECT_EQ(At(frame, 3, 3), c.digits) << c.weight;
        EXPECT_EQ(At(frame, 30, 15), c.back) << c.weight;
        EXPECT_EQ(Count(frame, c.back, 16, 9, 44, 21), 28 * 12) << c.weight << ": the background's middle whole";
        // The limit in plain digits at the bottom right, its unit mark 2 pixels in.
        EXPECT_EQ(At(frame, 57, 27), kPlain) << c.weight;
    }
    g_nEngineMode = 3;
    FillRect(0, 0, kWidth, kHeight, kGround);
    CScreenInventory::DrawWeightBox(box, 50, 100, true);
    const auto frame = ReadFrame();
    // A quarter of its size, centred (25, 12 to 35, 17), and frame 0 even with a full backpack.
    EXPECT_EQ(Count(frame, kBack, 0, 0, kWidth, kHeight), 10 * 5);
    EXPECT_EQ(At(frame, 30, 14), kBack);
    EXPECT_EQ(Count(frame, kFullBack, 0, 0, kWidth, kHeight), 0);
}

}  // namespace
}  // namespace test
