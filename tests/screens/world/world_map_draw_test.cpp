// The world map drawn on the offscreen driver and read back: a map of 70 areas, more than a fixed
// table of labels would hold, shows the caption of every area under its icon.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/font_fixtures.h"
#include "media/gl_fixture.h"
#include "media/image/resource_mosaic.h"
#include "media/text/resource_font.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "resources/text/string_table.h"
#include "screens/world/screen_world_map.h"
#include "support/local_resource.h"
#include "support/temp_dir.h"
#include "writers/image_writers.h"
#include "writers/string_table_writer.h"
#include "writers/world_map_writer.h"

namespace world_map_draw_test {

using test::Rgba;

constexpr int kAreas = 70;
constexpr int kColumns = 10;
constexpr int kSpacing = 120;
constexpr uint32_t kIconColour = Rgba(0, 0, 120);

// Area i stands at the centre of its 120-pixel cell of a 10-column grid.
int AreaX(int i) { return 60 + kSpacing * (i % kColumns); }
int AreaY(int i) { return 60 + kSpacing * (i / kColumns); }

class WorldMapDrawTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 0;
        // A black background of the grid's size and icons of one dark 8 x 8 frame in each state.
        CMosaicSource back;
        back.m_nWidth = kColumns * kSpacing;
        back.m_nHeight = (kAreas / kColumns) * kSpacing;
        back.m_nBlockSize = 64;
        back.m_palettes = {std::vector<uint8_t>(1024, 0)};
        back.m_pixels.assign(size_t(back.m_nWidth) * size_t(back.m_nHeight), 0);
        Put("DRAWBACK", CResourceMosaic::kType, WriteMosaic(back));
        CCellAnimationSource icons;
        icons.m_palette.assign(1024, 0);
        icons.m_palette[1] = 255;  // entry 0: the key
        icons.m_palette[4] = uint8_t(test::B(kIconColour));
        icons.m_palette[6] = uint8_t(test::R(kIconColour));
        icons.m_cycles.emplace_back();
        for (int frame = 0; frame < 4; ++frame) {
            CCellFrameSource f;
            f.m_nWidth = f.m_nHeight = 8;
            f.m_pixels.assign(64, 1);
            icons.m_frames.push_back(f);
            icons.m_cycles[0].push_back(uint16_t(frame));
        }
        Put("DRAWICON", CCellAnimation::kType, WriteCellAnimation(icons));
        Put("FLOATTXT", CResourceFont::kType, test::TestFont());
        // Captions 1..70 ("A0" .. "A69"); reference 0 is empty.
        std::vector<CStringTableSource> captions = {{"", "", 0, 0, false}};
        for (int i = 0; i < kAreas; ++i) captions.push_back({"A" + std::to_string(i), "", 0, 0, false});
        const std::vector<uint8_t> table = WriteStringTable(captions);
        ASSERT_TRUE(test::WriteFile(m_install.path() + "/dialog.tlk", std::string(table.begin(), table.end())));

        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        SWorldMapSketch map;
        map.m_nWidth = uint32_t(back.m_nWidth);
        map.m_nHeight = uint32_t(back.m_nHeight);
        map.m_background = "DRAWBACK";
        map.m_icons = "DRAWICON";
        for (int i = 0; i < kAreas; ++i)
            map.m_areas.push_back({.m_name = "AREA" + std::to_string(i), .m_nFlags = CTravelMap::kAreaVisible,
                                   .m_nX = AreaX(i), .m_nY = AreaY(i), .m_nNameRef = uint32_t(i + 1)});
        std::string error;
        ASSERT_TRUE(m_app->GetGame()->m_worldMap.ReadImage(WriteWorldMap({map}), "DRAW.WMP", error)) << error;
        m_map = std::make_unique<CScreenWorldMap>();
        m_map->StartWorldMap(CScreenWorldMap::kViewMode, 0, false);
        m_map->m_nViewWidth = kWidth;
        m_map->m_nViewHeight = kHeight;
    }
    void TearDown() override {
        m_map.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        RenderTest::TearDown();
    }
    static void Put(const char* name, uint16_t type, const std::vector<uint8_t>& bytes) {
        CResource* r = dimmFindResource(CResourceName(name), type, true);
        ASSERT_NE(r, nullptr) << name;
        ASSERT_TRUE(test::LoadLocal(*r, bytes)) << name;
    }

    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CScreenWorldMap> m_map;
    int m_nOldMode = 0;
};

// Each area in turn scrolled under the frame: its icon (tinted by the state's icon palette) and,
// in the default white caption colour, its caption, the last six areas' as well as the first's.
TEST_F(WorldMapDrawTest, EveryAreaOfASeventyAreaMapShowsItsCaption) {
    ASSERT_EQ(int(m_map->m_areaRects.size()), kAreas);
    for (int i = 0; i < kAreas; ++i) {
        SCOPED_TRACE(i);
        m_map->SetScrollPosition(CPosition{AreaX(i) - kWidth / 2, AreaY(i) - kHeight / 4});
        FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 0));
        m_map->DrawWorldMap(CRectangle{0, 0, kWidth, kHeight});
        const std::vector<uint32_t> frame = ReadFrame();
        int icon = 0, caption = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t c = At(frame, x, y);
                const bool white = test::R(c) > 200 && test::G(c) > 200 && test::B(c) > 200;
                caption += white ? 1 : 0;
                icon += !white && (c & 0xFFFFFF) != 0 ? 1 : 0;
            }
        EXPECT_GT(icon, 0);
        EXPECT_GT(caption, 0);
    }
}

}  // namespace world_map_draw_test
