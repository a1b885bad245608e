// The BAM projectile and the travelling visual drawn into a real area view on the offscreen driver
// and read back: the image at its anchor, mirrored east facings, nothing over an unseen cell, the
// raise cut below the largest texture, the fade of a travelling visual and its centring with bars.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "media/gl_fixture.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "projectiles/missile_bam.h"
#include "projectiles/missile_travel.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"
#include "writers/image_writers.h"

namespace {

using test::Rgba;

constexpr int kFrameW = 6, kFrameH = 4, kCentreX = 1, kCentreY = 3;
// Terrain and area: 64 x 128 search-map cells, 1024 x 1536 pixels.
constexpr int kColumns = 64, kRows = 128;

// Frame pixel (x, y) of cycle c: its own palette index, so that a misplaced row, column or cycle
// shows; palette entry i is red i, green 40, blue 90.
int IndexOf(int cycle, int x, int y) { return 2 + cycle * 14 + x * 2 + (y % 2); }
uint32_t ColourOf(int index) { return Rgba(index, 40, 90); }

std::vector<uint8_t> Bolt() {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int i = 1; i < 256; ++i) {
        s.m_palette[size_t(i) * 4] = 90;
        s.m_palette[size_t(i) * 4 + 1] = 40;
        s.m_palette[size_t(i) * 4 + 2] = uint8_t(i);
    }
    for (int c = 0; c < 16; ++c) {
        CCellFrameSource f;
        f.m_nWidth = kFrameW;
        f.m_nHeight = kFrameH;
        f.m_nCenterX = kCentreX;
        f.m_nCenterY = kCentreY;
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x) f.m_pixels.push_back(uint8_t(IndexOf(c, x, y)));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

class MissileDrawing : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_pArea = std::make_unique<CGameArea>();
        Put("override/TBOLT.bam", Bolt());
        CBitmapSource terrain;
        terrain.m_nBits = 8;
        terrain.m_nWidth = kColumns;
        terrain.m_nHeight = kRows;
        terrain.m_palette.assign(256 * 4, 0);
        terrain.m_pixels.assign(size_t(kColumns) * kRows, uint8_t(1 << 4));
        Put("override/TBOLTSR.bmp", WriteBitmap(terrain));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_pArea->m_cViewport.m_nAreaWidth = kColumns * 16;
        m_pArea->m_cViewport.m_nAreaHeight = kRows * 12;
        m_pArea->m_cSearchMap.Initialize(m_pArea.get(), "TBOLTSR");
        CSightMap& sight = m_pArea->m_cSightMap;
        sight.Initialize(m_pArea.get());
        for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = CSightMap::kExplored | 1;
        CVelmora& view = m_pArea->m_cViewport;
        view.m_pSurface = &m_display;
        view.m_rView = CRectangle{0, 0, kWidth, kHeight};
        view.m_ptDrawnOrigin = CPosition{0, 0};
    }
    void TearDown() override {
        m_pArea.reset();
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    // A projectile of "TBOLT" in sixteen directions at the point.
    void Aim(CMissileBam& bam, CPosition at, int direction, bool mirror) {
        bam.m_pArea = m_pArea.get();
        bam.m_pos = at;
        bam.m_nDrawLayer = 2;
        bam.m_nDirectionCount = 16;
        bam.m_bMirrorDirections = mirror ? 1 : 0;
        bam.m_nDirection = uint16_t(direction);
    }
    // Every pixel of the frame: cycle c's frame with its hot spot at the screen point (mirrored
    // around it), black elsewhere; the number of pixels that differ (the first few reported).
    int Compare(const std::vector<uint32_t>& frame, int cycle, CPosition hot, bool mirrored) {
        int bad = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const int fx = mirrored ? hot.x + kCentreX - 1 - x : x - hot.x + kCentreX;
                const int fy = y - hot.y + kCentreY;
                const bool inside = fx >= 0 && fy >= 0 && fx < kFrameW && fy < kFrameH;
                const uint32_t want = inside ? ColourOf(IndexOf(cycle, fx, fy)) & 0xFFFFFF : 0;
                const uint32_t got = At(frame, x, y) & 0xFFFFFF;
                // The white light tint scales each channel by 255 / 256.
                const auto lit = [](int c) { return c * 255 / 256; };
                const bool near = std::abs(test::R(got) - lit(test::R(want))) <= 1 &&
                                  std::abs(test::G(got) - lit(test::G(want))) <= 1 &&
                                  std::abs(test::B(got) - lit(test::B(want))) <= 1;
                if (!near && bad++ < 4)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " != " << want;
            }
        return bad;
    }

    CDisplayMode m_display;
    std::unique_ptr<CGameArea> m_pArea;
};

TEST_F(MissileDrawing, TheImageAtItsAnchorMirroredEastAndNotOverAnUnseenCell) {
    const struct {
        int direction;
        bool mirror;
        int cycle;
        bool mirrored;
    } cases[] = {{4, true, 4, false}, {12, true, 4, true}, {9, true, 7, true}, {12, false, 12, false}, {8, true, 8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << (c.mirror ? " mirrored image" : ""));
        CMissileBam bam(CResourceName("TBOLT"));
        Aim(bam, CPosition{30, 50}, c.direction, c.mirror);
        bam.m_posZ = 10;  // drawn raised: the hot spot at (30, 40)
        bam.Render(m_pArea.get(), &m_display);
        EXPECT_EQ(Compare(ReadFrame(), c.cycle, CPosition{30, 40}, c.mirrored), 0);
    }

    // A cell of no visibility shows nothing.
    CMissileBam bam(CResourceName("TBOLT"));
    Aim(bam, CPosition{30, 50}, 4, true);
    CSightMap& sight = m_pArea->m_cSightMap;
    sight.m_pCells[size_t(sight.GetCellIndex(bam.m_pos))] = CSightMap::kExplored;
    bam.Render(m_pArea.get(), &m_display);
    const std::vector<uint32_t> hidden = ReadFrame();
    for (uint32_t pixel : hidden) ASSERT_EQ(pixel & 0xFFFFFF, 0u);
}

TEST_F(MissileDrawing, AShadowedProjectileHighUpLosesRaiseBelowTheLargestTexture) {
    int maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(m_display.GetMaxTextureSize(maxWidth, maxHeight));
    CMissileBam bam(CResourceName("TBOLT"));
    Aim(bam, CPosition{30, 1100}, 0, false);
    bam.m_bHasShadow = 1;
    bam.m_pShadowImage = std::make_unique<CCellImage>(CResourceName("TBOLT"));
    bam.m_posZ = 2000;
    // The shadow (the same frame) makes the rectangle 4 + raise tall; the raise is what keeps it
    // below the texture height. Seen from a view whose top is 30 pixels above the raised image's
    // hot spot.
    const int raise = 2000 - (4 + 2000 - maxHeight + 1);
    const int hotWorldY = 1100 - raise;
    m_pArea->m_cViewport.m_ptDrawnOrigin = CPosition{0, hotWorldY - 30};
    SBamDrawLayout layout;
    ASSERT_TRUE(bam.ComputeDrawLayout(*m_pArea, layout, maxHeight));
    EXPECT_EQ(layout.m_rect.bottom, maxHeight - 1);
    EXPECT_EQ(layout.m_nRaise, raise);
    bam.Render(m_pArea.get(), &m_display);
    EXPECT_EQ(Compare(ReadFrame(), 0, CPosition{30, 30}, false), 0);
}

TEST_F(MissileDrawing, TravellingVisualFadesAndCentresInTheViewWithBars) {
    CMissileTravel travel(CResourceName("TBOLT"), 0, 0, 0, 0, CMissileTravel::kPlayFreeze);
    travel.m_pArea = m_pArea.get();
    travel.m_pos = CPosition{10, 20};
    travel.m_nDrawLayer = 2;
    travel.Render(m_pArea.get(), &m_display);
    // The travelling projectile's rectangle is two pixels larger with the origin one further in.
    EXPECT_EQ(Compare(ReadFrame(), 0, CPosition{10, 20}, false), 0);

    // Centred: the grown 8 x 6 rectangle in the middle of the 64 x 64 view, black beside it.
    test::GLTest::FillRect(0, 0, kWidth, kHeight, Rgba(0, 200, 0));
    travel.m_bCentreInView = 1;
    travel.Render(m_pArea.get(), &m_display);
    const std::vector<uint32_t> centred = ReadFrame();
    const CPosition hot{(kWidth - 8) / 2 + kCentreX + 1, (kHeight - 6) / 2 + kCentreY + 1};
    EXPECT_NEAR(test::R(At(centred, hot.x, hot.y)), IndexOf(0, kCentreX, kCentreY), 1);
    EXPECT_NEAR(test::G(At(centred, hot.x, hot.y)), 40, 1);
    EXPECT_EQ(At(centred, 2, 30) & 0xFFFFFF, 0u) << "a bar beside the image";
    EXPECT_EQ(At(centred, 60, 30) & 0xFFFFFF, 0u) << "a bar beside the image";

    // Half faded over green: the draw mixes the two.
    travel.m_bCentreInView = 0;
    travel.m_nDrawFlags |= 0x2;
    travel.SetFadeAlpha(128);
    test::GLTest::FillRect(0, 0, kWidth, kHeight, Rgba(0, 200, 0));
    travel.Render(m_pArea.get(), &m_display);
    const uint32_t mixed = At(ReadFrame(), 10, 20);
    EXPECT_GT(test::G(mixed), 60);
    EXPECT_LT(test::G(mixed), 200);
}

}  // namespace
