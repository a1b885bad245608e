// The area map's small picture drawn on the offscreen driver and read back: centred in the item's
// rectangle, in its own colours on explored cells and shaded on the cells not explored yet.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "media/gl_fixture.h"
#include "media/image/resource_mosaic.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/panels/screen_map.h"
#include "support/local_resource.h"
#include "world/area/game_area.h"
#include "writers/image_writers.h"

namespace test {
namespace {

constexpr uint32_t kMapGround = Rgba(0, 0, 0);
constexpr uint32_t kParchment = Rgba(200, 180, 120);

TEST_F(RenderTest, TheAreaMapPictureIsCentredAndShadedWhereTheAreaIsNotExplored) {
    MatchPixelLayout();
    // A 40 x 30 picture of a 320 x 240 area: one picture pixel for eight area pixels.
    CMosaicSource s;
    s.m_nWidth = 40;
    s.m_nHeight = 30;
    s.m_nBlockSize = 64;
    std::vector<uint8_t> palette(1024, 0);
    palette[4] = uint8_t(B(kParchment));
    palette[5] = uint8_t(G(kParchment));
    palette[6] = uint8_t(R(kParchment));
    s.m_palettes = {palette};
    s.m_pixels.assign(40 * 30, 1);
    CResource* r = dimmFindResource(CResourceName("DRAWMAP"), CResourceMosaic::kType, true);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(LoadLocal(*r, WriteMosaic(s)));

    CGameArea area;
    area.m_resName = CResourceName("DRAWMAP");
    area.m_cViewport.m_nAreaWidth = 320;
    area.m_cViewport.m_nAreaHeight = 240;
    area.m_cSightMap.Initialize(&area);
    // The left half explored: cell columns 0-4 (area x 0-159, picture x 0-19).
    for (int row = 0; row < area.m_cSightMap.m_nHeight; ++row)
        for (int column = 0; column < 5; ++column)
            area.m_cSightMap.m_pCells[size_t(row) * size_t(area.m_cSightMap.m_nWidth) + size_t(column)] |= CSightMap::kExplored;
    CScreenMap map;
    map.m_pArea = &area;
    map.m_picture.SetResourceName(CResourceName("DRAWMAP"));
    map.m_bHasPicture = 1;

    FillRect(0, 0, kWidth, kHeight, kMapGround);
    map.DrawAreaMap(CRectangle{0, 0, 60, 50});
    const auto frame = ReadFrame();
    // Centred: (10, 10) to (50, 40).
    EXPECT_EQ(At(frame, 9, 20), kMapGround);
    EXPECT_EQ(At(frame, 12, 20), kParchment) << "an explored cell in the picture's colours";
    const uint32_t shaded = At(frame, 45, 20);
    EXPECT_NE(shaded, kParchment) << "a cell not explored is shaded";
    EXPECT_NE(shaded, kMapGround);
    EXPECT_LT(R(shaded), R(kParchment));
    EXPECT_EQ(At(frame, 51, 20), kMapGround);
    EXPECT_EQ(At(frame, 30, 41), kMapGround);
}

}  // namespace
}  // namespace test
