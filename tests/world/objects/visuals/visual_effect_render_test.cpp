// Visual-effect cells drawn on the offscreen driver and read back: the main and shadow frames where
// the cell stands, a mirrored direction drawn mirrored, a light spot's ground glow around it,
// nothing for an invisible or switched-off cell, and grey while the world is paused with
// "Greyscale On Pause". Static animations drawn at their record point, tinted by the light map, and
// not over unexplored cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/visuals/vef_vid_cell.h"
#include "writers/image_writers.h"

namespace {

using test::B;
using test::G;
using test::R;

// Palette: 2 red, 3 blue, 4 a dark grey for the shadow.
std::vector<uint8_t> Palette() {
    std::vector<uint8_t> p(1024, 0);
    p[2 * 4 + 2] = 230;
    p[3 * 4] = 230;
    p[4 * 4] = p[4 * 4 + 1] = p[4 * 4 + 2] = 60;
    return p;
}

// Sixteen-direction-block cells (9 sequences for mirroring): a 12 x 12 frame, the left half red and
// the right half blue, centred.
std::vector<uint8_t> HalvedCells() {
    CCellAnimationSource s;
    s.m_palette = Palette();
    CCellFrameSource f;
    f.m_nWidth = f.m_nHeight = 12;
    f.m_nCenterX = f.m_nCenterY = 6;
    f.m_bRunLength = false;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) f.m_pixels.push_back(x < 6 ? 2 : 3);
    s.m_frames.push_back(f);
    for (int q = 0; q < 9; ++q) s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// A flat 20 x 6 dark ellipse-ish bar below the centre.
std::vector<uint8_t> ShadowCell() {
    CCellAnimationSource s;
    s.m_palette = Palette();
    CCellFrameSource f;
    f.m_nWidth = 20;
    f.m_nHeight = 6;
    f.m_nCenterX = 10;
    f.m_nCenterY = -4;
    f.m_bRunLength = false;
    f.m_pixels.assign(20 * 6, 4);
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// The view's ground-glow cells: sequence k a solid grey (200) block of 2(4 + 5k) x 2(2 + (5k + 4) / 2)
// pixels, centred.
std::vector<uint8_t> GroundGlowCells() {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    s.m_palette[5 * 4] = s.m_palette[5 * 4 + 1] = s.m_palette[5 * 4 + 2] = 200;
    for (int k = 0; k < 8; ++k) {
        const int rx = 4 + 5 * k, ry = 2 + (5 * k + 4) / 2;
        CCellFrameSource f;
        f.m_nWidth = uint16_t(2 * rx);
        f.m_nHeight = uint16_t(2 * ry);
        f.m_nCenterX = int16_t(rx);
        f.m_nCenterY = int16_t(ry);
        f.m_bRunLength = false;
        f.m_pixels.assign(size_t(4 * rx * ry), 5);
        s.m_frames.push_back(f);
        s.m_cycles.push_back({uint16_t(k)});
    }
    return WriteCellAnimation(s);
}

class VisualEffectRender : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        Put("override/VXHALF.bam", HalvedCells());
        Put("override/VXSHADE.bam", ShadowCell());
        Put("override/GRNDGLOW.bam", GroundGlowCells());
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = std::make_unique<CGameArea>();
        Game().m_apAreas[0] = m_area.get();
        Game().m_nVisibleArea = 0;
        CVelmora& view = m_area->m_cViewport;
        view.m_pSurface = &m_display;
        view.m_nAreaWidth = 640;
        view.m_nAreaHeight = 480;
        view.m_rView = view.m_rScreen = CRectangle{0, 0, kWidth, kHeight};
        m_area->m_cSightMap.Initialize(m_area.get());
        CSightMap& sight = m_area->m_cSightMap;
        for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = CSightMap::kExplored | 1;
    }
    void TearDown() override {
        Game().m_apAreas[0] = nullptr;
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    // A cell of the halved cells at (32, 32) with the record's flags.
    std::unique_ptr<CVEFVidCell> Cell(uint32_t display, uint32_t sequenceFlags) {
        auto cell = std::make_unique<CVEFVidCell>();
        CVVCRecord r;
        r.m_main = CResourceName("VXHALF");
        r.m_shadow = CResourceName("VXSHADE");
        r.m_dwDisplayFlags = display;
        r.m_dwSequenceFlags = sequenceFlags;
        r.m_nDirectionCount = 16;
        r.m_dwSequenceFlags |= CVVCRecord::kNoWallOcclusion;
        cell->LoadFromData(r);
        cell->m_pArea = m_area.get();
        cell->m_pos = CPosition{32, 32};
        return cell;
    }
    std::vector<uint32_t> Draw(CVEFVidCell& cell) {
        cell.Render(m_area.get(), &m_display);
        return ReadFrame();
    }
    // The first column (from the left, on row y) that is mostly red, and mostly blue; -1 none.
    static int Column(const std::vector<uint32_t>& frame, int y, bool red) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t c = At(frame, x, y);
            if (red ? (R(c) > 150 && B(c) < 80) : (B(c) > 150 && R(c) < 80)) return x;
        }
        return -1;
    }
    CVelGame& Game() { return *m_app->GetGame(); }

    int m_nOldMode = 3;
    CDisplayMode m_display;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
};

TEST_F(VisualEffectRender, MainShadowMirrorAndWhatIsNotDrawn) {
    std::unique_ptr<CVEFVidCell> cell = Cell(CVVCRecord::kDrawShadow | CVVCRecord::kMirror, CVVCRecord::kVisible);
    cell->m_nWantedDirection = 4;
    std::vector<uint32_t> frame = Draw(*cell);
    const int red = Column(frame, 32, true), blue = Column(frame, 32, false);
    ASSERT_NE(red, -1) << "the main frame is drawn at the cell";
    ASSERT_NE(blue, -1);
    EXPECT_LT(red, blue) << "red on the left facing south-east";
    EXPECT_NEAR(red, 26, 2);
    int shadow = 0;
    for (int y = 34; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (const uint32_t c = At(frame, x, y); R(c) > 30 && R(c) < 100 && R(c) == G(c) && G(c) == B(c)) ++shadow;
    EXPECT_GT(shadow, 40) << "the shadow lies under the cell";

    // Direction 12 shows direction 4's sequence mirrored: blue on the left.
    cell->m_nWantedDirection = 12;
    frame = Draw(*cell);
    EXPECT_EQ(cell->m_pMain->GetSequence(), 4);
    EXPECT_GT(Column(frame, 32, true), Column(frame, 32, false)) << "mirrored";

    // Without the visible flag, and with cells switched off, nothing is drawn.
    std::unique_ptr<CVEFVidCell> hidden = Cell(0, 0);
    frame = Draw(*hidden);
    EXPECT_EQ(Column(frame, 32, true), -1);
    Game().m_options.m_bDisableVEFVidCells = 1;
    frame = Draw(*cell);
    EXPECT_EQ(Column(frame, 32, true), -1);
    Game().m_options.m_bDisableVEFVidCells = 0;

    // A cell with a light spot goes through the tinted composition: the view's ground glow
    // ("GRNDGLOW", sequence (20 - 3) / 5 = 3, 38 x 22 pixels) brightens the grey ground around the
    // cell, whose frame is still drawn where it stands; the same cell without its spot has no glow.
    const auto glowAt = [](const std::vector<uint32_t>& f, int x, int y) {
        const uint32_t c = At(f, x, y);
        return R(c) > 0x80 && std::abs(int(R(c)) - int(G(c))) < 8 && std::abs(int(G(c)) - int(B(c))) < 8;
    };
    const auto ground = [&] {
        RenderDisable(kRenderBlend);
        FillRect(0, 0, kWidth, kHeight, 0xFF606060);
    };
    ASSERT_NE(m_area->m_cViewport.m_pGlowCell, nullptr);
    std::unique_ptr<CVEFVidCell> lit = Cell(0, CVVCRecord::kVisible | CVVCRecord::kLightSpot);
    lit->m_record.m_nLightWidth = 20;
    lit->m_record.m_nLightHeight = 15;
    lit->m_record.m_nLightIntensity = 220;
    ground();
    frame = Draw(*lit);
    EXPECT_NEAR(Column(frame, 32, true), 26, 2) << "the frame is drawn at the cell over its spot";
    EXPECT_EQ(m_area->m_cViewport.m_pGlowCell->GetSequence(), 3);
    EXPECT_TRUE(glowAt(frame, 18, 32)) << std::hex << At(frame, 18, 32);
    EXPECT_TRUE(glowAt(frame, 32, 23)) << std::hex << At(frame, 32, 23);
    EXPECT_FALSE(glowAt(frame, 8, 32)) << "beyond the glow " << std::hex << At(frame, 8, 32);
    ground();
    frame = Draw(*Cell(0, CVVCRecord::kVisible));
    EXPECT_FALSE(glowAt(frame, 18, 32)) << std::hex << At(frame, 18, 32);

    // Paused with "Greyscale On Pause": the colours go grey.
    Game().m_bPaused = 1;
    Game().m_options.m_bGreyscaleOnPause = 1;
    frame = Draw(*cell);
    EXPECT_EQ(Column(frame, 32, true), -1);
    const uint32_t middle = At(frame, 29, 32);
    EXPECT_GT(R(middle), 20) << "still drawn";
    EXPECT_NEAR(R(middle), G(middle), 8);
    EXPECT_NEAR(G(middle), B(middle), 8);
}

TEST_F(VisualEffectRender, AStaticAnimationDrawsAtItsRecordPointTintedAndOnlyOverExploredCells) {
    const auto animation = [&](uint32_t flags) {
        CStaticAnimationRecord r;
        r.SetField(CGameStaticAnimation::kXOffset, 2, 32);
        r.SetField(CGameStaticAnimation::kYOffset, 2, 32);
        r.SetField(CGameStaticAnimation::kHeightOffset, 2, 10);
        r.SetField(CGameStaticAnimation::kScheduleOffset, 4, 0xFFFFFF);
        r.SetText(CGameStaticAnimation::kResourceOffset, 8, "VXHALF");
        r.SetField(CGameStaticAnimation::kFlagsOffset, 4, flags | CGameStaticAnimation::kFlagEnabled);
        auto a = std::make_unique<CGameStaticAnimation>(m_area.get(), r);
        a->m_pArea = m_area.get();
        a->m_pos = CPosition{32, 32 + 10};  // raised by its height, as placing it does
        a->m_posZ = 10;
        a->m_bPlaying = 1;
        return a;
    };
    // The light map's colour where it stands (none loaded: the area's ambient light), red in the
    // low byte: a dim red.
    m_area->m_nAmbientLight = 0x000040;
    std::unique_ptr<CGameStaticAnimation> plain = animation(0);
    plain->Render(m_area.get(), &m_display);
    std::vector<uint32_t> frame = ReadFrame();
    EXPECT_NEAR(Column(frame, 32, true), 26, 2) << "drawn with its centre at the record point";
    EXPECT_GT(R(At(frame, 28, 32)), 150);
    std::unique_ptr<CGameStaticAnimation> lit = animation(CGameStaticAnimation::kFlagLightTint);
    lit->Render(m_area.get(), &m_display);
    frame = ReadFrame();
    const uint32_t tinted = At(frame, 28, 32);
    EXPECT_GT(R(tinted), 25) << "drawn";
    EXPECT_LT(R(tinted), 90) << "tinted by the light-map colour";
    EXPECT_LT(B(At(frame, 34, 32)), 30) << "the blue half loses its blue to the red-only tint";
    // Not over an unexplored cell.
    CSightMap& sight = m_area->m_cSightMap;
    sight.m_pCells[sight.GetCellIndex(CPosition{32, 32})] = 0;
    plain->Render(m_area.get(), &m_display);
    frame = ReadFrame();
    EXPECT_EQ(Column(frame, 32, true), -1);
    EXPECT_LT(R(At(frame, 28, 32)), 20);
}

}  // namespace
