// The light colour at a point, read bilinearly from a light map made by ImageMagick and checked
// against an independent computation, with the light maps whose cells loading rounds to 0.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "world/area_fixture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/test_paths.h"

namespace {

class AreaLightMapTest : public test::AreaTest {};

TEST_F(AreaLightMapTest, TheColourBetweenFourCellsMatchesAnIndependentComputation) {
    test::TempDir dir;
    const std::string map = dir / "lm.bmp";
    ASSERT_TRUE(test::Run("convert -seed 4 -size 6x5 xc:gray +noise Random -type truecolor BMP3:" + test::Quote(map)));
    Install("override/LTESTLM.bmp", test::ReadFile(map));
    dimmInit();
    m_area->m_bmLightMap.m_bitmap.SetName(CResourceName("LTESTLM"));
    const std::vector<CPosition> points{{0, 0},   {8, 6},   {17, 13}, {31, 23}, {40, 50},
                                        {79, 47}, {95, 59}, {90, 10}, {5, 58},  {200, 300}};
    struct Case {
        int32_t cellWidth, cellHeight;
    };
    // 16 x 12 is the usual cell; 0 is what loading gives a map more than twice the area's size,
    // read as 1; points beyond the map keep to its last cells.
    for (const Case c : {Case{16, 12}, Case{0, 0}, Case{13, 9}, Case{1, 1}}) {
        SCOPED_TRACE(std::to_string(c.cellWidth) + " x " + std::to_string(c.cellHeight));
        m_area->m_nLightMapCellWidth = c.cellWidth;
        m_area->m_nLightMapCellHeight = c.cellHeight;
        std::string command = "python3 " + test::SourcePath("/tests/world/light_color.py ") + test::Quote(map) + " " +
                              std::to_string(c.cellWidth) + " " + std::to_string(c.cellHeight);
        for (const CPosition& p : points) command += " " + std::to_string(p.x) + "," + std::to_string(p.y);
        std::istringstream expected(test::RunOutput(command));
        for (const CPosition& p : points) {
            uint32_t want = 0;
            ASSERT_TRUE(expected >> want) << "the independent computation printed too little";
            EXPECT_EQ(m_area->GetLightColor(p, 0), want) << p.x << "," << p.y;
        }
    }
    // The front layer is never tinted.
    EXPECT_EQ(m_area->GetLightColor(CPosition{17, 13}, 2), 0xFFFFFFu);
}

TEST_F(AreaLightMapTest, WithoutALightMapTheAmbientLightTints) {
    m_area->m_nAmbientLight = 0x203040;
    EXPECT_EQ(m_area->GetLightColor(CPosition{10, 10}, 0), 0x203040u);
}

}  // namespace
