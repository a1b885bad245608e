#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "world/path_fixture.h"
#include "support/temp_dir.h"
#include "world/area/game_area.h"
#include "world/paths/sight_map.h"
#include "world/objects/scenery/static_animation_groups.h"
#include "world/area_file/static_animation_record.h"
#include "writers/area_writer.h"
#include "support/test_paths.h"

namespace {

// An area of the given pixel size with its visibility map set up.
struct SizedArea {
    SizedArea(int32_t width, int32_t height) {
        area.m_cViewport.m_nAreaWidth = width;
        area.m_cViewport.m_nAreaHeight = height;
        area.m_cSightMap.Initialize(&area);
    }
    CGameArea area;
};

TEST(SightMap, TheMapCoversTheAreaInCellsOf32PixelsPlusOne) {
    struct Case {
        int32_t width, height;
        int16_t columns, rows;
    };
    const Case cases[] = {{1000, 700, 32, 22}, {1280, 1024, 41, 33}, {0, 0, 1, 1}, {31, 32, 1, 2}};
    for (const Case& c : cases) {
        SizedArea a(c.width, c.height);
        const CSightMap& map = a.area.m_cSightMap;
        EXPECT_EQ(map.m_nWidth, c.columns) << c.width;
        EXPECT_EQ(map.m_nHeight, c.rows) << c.height;
        for (size_t i = 0; i < map.GetCellCount(); ++i) ASSERT_EQ(map.m_pCells[i], 0);
        EXPECT_EQ(map.m_bOutdoor, 0);
    }
    // A size the 16-bit counts cannot hold gets no cells.
    SizedArea huge(32 * 40000, 64);
    EXPECT_EQ(huge.area.m_cSightMap.GetCellCount(), 0u);
    EXPECT_FALSE(huge.area.m_cSightMap.IsCellExplored(0));
}

TEST(SightMap, ExploredBitsGoOutAndComeBackInTheirFileLayout) {
    SizedArea a(1000, 700);  // 32 x 22 = 704 cells, 88 bytes
    CSightMap& map = a.area.m_cSightMap;
    // Cells 0, 9 and 703 explored; cell 10 seen; then the mask of the second byte's lowest bit.
    std::vector<uint8_t> in(88, 0);
    in[0] = 0x01;
    in[1] = 0x02;
    in[87] = 0x80;
    map.ImportExplored(in);
    map.m_pCells[10] = 0x0004;
    EXPECT_TRUE(map.IsCellExplored(0));
    EXPECT_TRUE(map.IsCellExplored(9));
    EXPECT_TRUE(map.IsCellExplored(703));
    EXPECT_FALSE(map.IsCellExplored(8));
    EXPECT_TRUE(map.IsCellVisible(10));
    EXPECT_FALSE(map.IsCellExplored(10));
    for (int32_t index : {-1, 704, 100000}) {
        EXPECT_FALSE(map.IsCellExplored(index)) << index;
        EXPECT_FALSE(map.IsCellVisible(index)) << index;
    }
    EXPECT_EQ(map.GetCellIndex(CPosition{33, 65}), 2 * 32 + 1);

    std::vector<uint8_t> out;
    map.ExportExplored(out);
    EXPECT_EQ(out, in);

    // Importing adds: explored cells stay; a short mask explores what it covers; a long one
    // explores nothing beyond the map.
    map.ImportExplored(std::vector<uint8_t>{0x04});
    EXPECT_TRUE(map.IsCellExplored(2));
    EXPECT_TRUE(map.IsCellExplored(0));
    map.ImportExplored(std::vector<uint8_t>(200, 0xFF));
    map.ExportExplored(out);
    EXPECT_EQ(out, std::vector<uint8_t>(88, 0xFF));

    map.ClearViewers();
    EXPECT_EQ(map.GetCellCount(), 0u);
    EXPECT_FALSE(map.IsCellExplored(0));
    map.ExportExplored(out);
    EXPECT_TRUE(out.empty());
    map.ImportExplored(std::vector<uint8_t>{0xFF});  // no cells: nothing happens
}

TEST(SightMap, AnUnevenCellCountFillsItsLastByteFromTheLowestBit) {
    SizedArea a(64, 32);  // 3 x 2 = 6 cells, 1 byte
    CSightMap& map = a.area.m_cSightMap;
    map.ImportExplored(std::vector<uint8_t>{0xFF});
    std::vector<uint8_t> out;
    map.ExportExplored(out);
    EXPECT_EQ(out, std::vector<uint8_t>{0x3F});
}

std::vector<std::string> Rows(int width, int height, char fill = '.') {
    return std::vector<std::string>(size_t(height), std::string(size_t(width), fill));
}

class SightCastTest : public test::PathMapTest {
protected:
    CGameArea* Map(const std::vector<std::string>& rows, const std::string& name = "SIGHTSR") {
        InstallMap(name, rows);
        Start();
        CGameArea* area = MapArea(0, name);
        area->m_cSightMap.Initialize(area);
        return area;
    }
    // One line a row: '#' where the slot's bit is set.
    static std::string Dump(const CSightMap& map, int slot) {
        std::string out;
        for (int row = 0; row < map.m_nHeight; ++row) {
            for (int column = 0; column < map.m_nWidth; ++column)
                out += map.m_pCells[size_t(row * map.m_nWidth + column)] & (1u << slot) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    static uint16_t Cell(const CSightMap& map, int column, int row) {
        return map.m_pCells[size_t(row * map.m_nWidth + column)];
    }
};

TEST_F(SightCastTest, EveryTemplateMarksItsWholeCircleAndKeepsTheRaysItsThreeStepsBuild) {
    CGameArea* area = Map(Rows(100, 134));  // 1600 x 1608 pixels: 51 x 51 cells
    CSightMap& map = area->m_cSightMap;
    ASSERT_EQ(map.m_nWidth, 51);
    ASSERT_EQ(map.m_nHeight, 51);
    const CPosition viewer{800, 800};
    std::string dumps;
    int left = 99, right = -1, top = 99, bottom = -1;
    for (int r = 1; r <= 23; ++r) {
        std::fill(map.m_pCells.get(), map.m_pCells.get() + map.GetCellCount(), uint16_t(0));
        EXPECT_EQ(map.AddViewer(viewer, 7, CPathGrid::kSightTable, r), 1);
        const std::string dump = Dump(map, 0);
        dumps += "radius " + std::to_string(r) + "\n" + dump;
        for (size_t i = 0; i < map.GetCellCount(); ++i)
            ASSERT_EQ(map.m_pCells[i] & CSightMap::kExplored ? 1 : 0, map.m_pCells[i] & 1) << r;
        if (r != 23) continue;
        for (int row = 0; row < 51; ++row)
            for (int column = 0; column < 51; ++column)
                if (Cell(map, column, row) & 1) {
                    left = std::min(left, column), right = std::max(right, column);
                    top = std::min(top, row), bottom = std::max(bottom, row);
                }
    }
    // The viewer stands in cell (25, 25) on the left half of it: 23 cells to the left, 22 to the
    // right, 18 up and 17 down.
    EXPECT_EQ(left, 2);
    EXPECT_EQ(right, 47);
    EXPECT_EQ(top, 7);
    EXPECT_EQ(bottom, 42);

    std::string expected;
    ASSERT_EQ(test::RunCommand(std::string("python3 ") + test::SourceDir() + "/tests/world/sight_circles.py 51 51 800 800",
                               expected),
              0)
        << expected;
    EXPECT_EQ(dumps, expected);

    // The rays' part of each tree, which decides blocking, is the one the three steps build: the
    // same cells in the same order under the same parents.
    std::string rays;
    for (int r = 1; r <= 23; ++r) {
        rays += "radius " + std::to_string(r) + "\n";
        const CSightMap::Template& tree = *map.GetTemplate(r);
        // Every node, ray or fill, hangs in its parent's child list one step nearer the centre.
        for (size_t n = 1; n < tree.nodes.size(); ++n) {
            const CSightMap::SNode& node = tree.nodes[n];
            const CSightMap::SNode& parent = tree.nodes[node.parent];
            EXPECT_NE(std::find(std::begin(parent.children), std::end(parent.children), n), std::end(parent.children))
                << r << ": " << node.x << "," << node.y;
            EXPECT_TRUE(node.x >= parent.x && node.y >= parent.y && node.x - parent.x <= 1 && node.y - parent.y <= 1 &&
                        node.x + node.y > parent.x + parent.y)
                << r << ": " << node.x << "," << node.y;
        }
        for (size_t n = 1; n < tree.m_nFirstFill; ++n) {
            const CSightMap::SNode& node = tree.nodes[n];
            const CSightMap::SNode& parent = tree.nodes[node.parent];
            rays += std::to_string(node.x) + "," + std::to_string(node.y) + "<" + std::to_string(parent.x) + "," +
                    std::to_string(parent.y) + "\n";
        }
    }
    ASSERT_EQ(test::RunCommand(std::string("python3 ") + test::SourceDir() + "/tests/world/sight_circles.py rays",
                               expected),
              0)
        << expected;
    EXPECT_EQ(rays, expected);
}

// The distance of a cell's centre from the viewer in search-map cells (16 pixels across, 12 down):
// the sight circle of radius r is 2r of them.
double SearchCellsAway(const CPosition& viewer, int column, int row) {
    return std::hypot((column * 32 + 16 - viewer.x) / 16.0, (row * 32 + 16 - viewer.y) / 12.0);
}

TEST_F(SightCastTest, OnOpenGroundEveryCellInsideTheCircleIsSeenWhereverTheViewerStands) {
    CGameArea* area = Map(Rows(100, 134));  // 51 x 51 cells
    CSightMap& map = area->m_cSightMap;
    // Viewers across one cell at its corners, middle and odd offsets, and next to the map's edges.
    const CPosition viewers[] = {{800, 800}, {831, 831}, {816, 816}, {805, 827}, {829, 803}, {811, 819},
                                 {8, 5},     {1590, 1600}, {20, 1200}};
    for (int r = 1; r <= CSightMap::kMaxRadius; ++r)
        for (const CPosition& viewer : viewers) {
            std::fill(map.m_pCells.get(), map.m_pCells.get() + map.GetCellCount(), uint16_t(0));
            map.AddViewer(viewer, 7, CPathGrid::kSightTable, r);
            // Inside by a search-map cell (the viewer's and the cell's own rounding) must be seen;
            // beyond the circle by three (that rounding, and search rows that count to the cell
            // row below the one they mostly lie in) nothing is.
            std::string holes, beyond;
            for (int row = 0; row < map.m_nHeight; ++row)
                for (int column = 0; column < map.m_nWidth; ++column) {
                    const double away = SearchCellsAway(viewer, column, row);
                    const bool seen = (Cell(map, column, row) & 1) != 0;
                    const std::string at = " (" + std::to_string(column) + "," + std::to_string(row) + ")";
                    if (!seen && away <= 2 * r - 1) holes += at;
                    if (seen && away > 2 * r + 3) beyond += at;
                }
            EXPECT_EQ(holes, "") << "radius " << r << " viewer " << viewer.x << "," << viewer.y;
            EXPECT_EQ(beyond, "") << "radius " << r << " viewer " << viewer.x << "," << viewer.y;
        }
}

TEST_F(SightCastTest, AWallStillHidesWhatLiesBehindItAndNoCellBesideOrBeforeItStaysDark) {
    // A wall of class 0 on search rows 30 and 31 (pixels 360 to 383, cell row 11), the viewer
    // five cells below it, radius 14 (the rays alone leave cell (15, 15) dark from there). The
    // wider wall spans the whole circle; the narrow one leaves a wedge of shadow with open ground
    // on both sides.
    struct Case {
        int first, last;  // search columns
    };
    for (const Case c : {Case{20, 79}, Case{44, 56}}) {
        std::vector<std::string> rows = Rows(100, 134);
        for (int row = 30; row <= 31; ++row)
            for (int column = c.first; column <= c.last; ++column) rows[size_t(row)][size_t(column)] = '#';
        CGameArea* area = Map(rows, "SHADOW" + std::to_string(c.first));
        CSightMap& map = area->m_cSightMap;
        const CPosition viewer{805, 520};
        map.AddViewer(viewer, 7, CPathGrid::kSightTable, 14);
        // Where the line from the viewer to a cell's centre crosses the wall's near and far edges,
        // against the wall's ends with two search cells to spare.
        const double left = c.first * 16, right = (c.last + 1) * 16, margin = 32;
        std::string holes, leaks;
        for (int row = 0; row < map.m_nHeight; ++row)
            for (int column = 0; column < map.m_nWidth; ++column) {
                const bool seen = (Cell(map, column, row) & 1) != 0;
                const std::string at = " (" + std::to_string(column) + "," + std::to_string(row) + ")";
                const bool inside = SearchCellsAway(viewer, column, row) <= 27;
                if (row >= 11) {
                    if (inside && !seen) holes += at;
                    continue;
                }
                const double dx = column * 32 + 16 - viewer.x, dy = row * 32 + 16 - viewer.y;
                const double nearX = viewer.x + dx * (384 - viewer.y) / dy;
                const double farX = viewer.x + dx * (360 - viewer.y) / dy;
                const bool shadow = std::min(nearX, farX) > left + margin && std::max(nearX, farX) < right - margin;
                const bool clear = std::max(nearX, farX) < left - margin || std::min(nearX, farX) > right + margin;
                if (shadow && seen) leaks += at;
                if (clear && inside && !seen) holes += at;
            }
        EXPECT_EQ(holes, "") << c.first;
        EXPECT_EQ(leaks, "") << c.first;
        // The wall's own cell is seen, the one right behind it is not.
        EXPECT_NE(Cell(map, 25, 11) & 1, 0) << c.first;
        EXPECT_EQ(Cell(map, 25, 10) & 1, 0) << c.first;
    }
}

TEST_F(SightCastTest, WallsMarkThemselvesAndTheCellsAboveByKindAndShadowTheirRays) {
    struct Case {
        char wall;
        int marked;  // rows marked above the wall's row
    };
    for (const Case c : {Case{'#', 0}, Case{'x', 1}, Case{'w', 2}}) {
        // 640 x 480 pixels (21 x 16 cells); a wall across search row 23, which is cell row 8; the
        // viewer in cell (10, 10) below it. The cells a ray has just marked are not marked again,
        // so a wall on the row where a new cell row starts shows the rows above it.
        std::vector<std::string> rows = Rows(40, 40);
        rows[23] = std::string(40, c.wall);
        CGameArea* area = Map(rows, std::string("SIGHT") + (c.wall == '#' ? 'A' : c.wall));
        CSightMap& map = area->m_cSightMap;
        map.AddViewer(CPosition{336, 336}, 3, CPathGrid::kSightTable, 5);
        for (int column = 9; column <= 11; ++column) {
            for (int row = 8; row <= 10; ++row) EXPECT_EQ(Cell(map, column, row), 0x8001) << c.wall << column;
            for (int up = 1; up <= 3; ++up)
                EXPECT_EQ(Cell(map, column, 8 - up), up <= c.marked ? 0x8001 : 0) << c.wall << column << " " << up;
        }
    }
}

TEST_F(SightCastTest, ALowerBlockerBehindAHigherOneEndsTheRay) {
    // A tall wall on search rows 21-23 (cell row 8) with row 20 (cell row 7) behind it: another
    // tall wall cell carries the ray on and marks the three cells up from row 7; a low wall cell
    // ends it, so row 5 stays dark.
    for (const char behind : {'w', '#'}) {
        std::vector<std::string> rows = Rows(40, 40);
        for (int row = 21; row <= 23; ++row) rows[size_t(row)] = std::string(40, 'w');
        rows[20] = std::string(40, behind);
        CGameArea* area = Map(rows, std::string("PRUNE") + (behind == '#' ? 'A' : behind));
        CSightMap& map = area->m_cSightMap;
        map.AddViewer(CPosition{336, 336}, 3, CPathGrid::kSightTable, 5);
        EXPECT_EQ(Cell(map, 10, 6), 0x8001) << behind;
        EXPECT_EQ(Cell(map, 10, 5), behind == 'w' ? 0x8001 : 0) << behind;
        EXPECT_EQ(Cell(map, 10, 4), 0) << behind;
    }
}

TEST_F(SightCastTest, ViewersHoldSlotsAndMovingOrLeavingKeepsWhatWasExplored) {
    CGameArea* area = Map(Rows(40, 40));
    CSightMap& map = area->m_cSightMap;
    const CPosition here{336, 336}, there{80, 80};
    map.AddViewer(here, 100, CPathGrid::kSightTable, 3);
    map.AddViewer(here, 100, CPathGrid::kSightTable, 3);
    EXPECT_EQ(map.GetViewerId(0), 100);
    EXPECT_EQ(map.GetViewerId(1), -1);
    EXPECT_EQ(map.GetViewerId(15), -1);
    EXPECT_EQ(map.GetViewerId(-1), -1);
    EXPECT_TRUE(map.IsViewer(100));
    EXPECT_FALSE(map.IsViewer(-1));
    const int32_t at = map.GetCellIndex(here), away = map.GetCellIndex(there);
    EXPECT_TRUE(map.IsCellVisible(at));

    // Fourteen more fill the slots; a sixteenth explores without being counted as seeing.
    for (int32_t id = 101; id < 115; ++id) map.AddViewer(there, id, CPathGrid::kSightTable, 0);
    EXPECT_EQ(map.GetViewerId(14), 114);
    map.AddViewer(CPosition{600, 440}, 200, CPathGrid::kSightTable, 0);
    EXPECT_FALSE(map.IsViewer(200));
    EXPECT_TRUE(map.IsCellExplored(map.GetCellIndex(CPosition{600, 440})));
    EXPECT_FALSE(map.IsCellVisible(map.GetCellIndex(CPosition{600, 440})));
    for (int32_t id = 101; id < 115; ++id) map.RemoveViewer(there, id, 0, true);
    EXPECT_FALSE(map.IsCellVisible(away));
    map.ForgetExplored();

    // Moving to the same point without force changes nothing; an unknown id moves nothing.
    map.m_pCells[size_t(at)] = 0;
    map.MoveViewer(here, here, 100, CPathGrid::kSightTable, 3, false);
    EXPECT_EQ(map.m_pCells[size_t(at)], 0);
    map.MoveViewer(here, here, 100, CPathGrid::kSightTable, 3, true);
    EXPECT_EQ(map.m_pCells[size_t(at)], 0x8001);
    map.MoveViewer(here, there, 555, CPathGrid::kSightTable, 3, false);
    EXPECT_FALSE(map.IsCellExplored(away));

    map.MoveViewer(here, there, 100, CPathGrid::kSightTable, 3, false);
    EXPECT_TRUE(map.IsCellVisible(away));
    EXPECT_FALSE(map.IsCellVisible(at));
    EXPECT_TRUE(map.IsCellExplored(at));
    map.RemoveViewer(there, 100, 3, false);
    EXPECT_FALSE(map.IsCellVisible(away));
    EXPECT_TRUE(map.IsCellExplored(away));
    EXPECT_TRUE(map.IsViewer(100));
    map.RemoveViewer(there, 100, 3, true);
    EXPECT_FALSE(map.IsViewer(100));

    map.ForgetExplored();
    for (size_t i = 0; i < map.GetCellCount(); ++i) ASSERT_EQ(map.m_pCells[i], 0);
    map.ExploreAll();
    for (size_t i = 0; i < map.GetCellCount(); ++i) ASSERT_EQ(map.m_pCells[i], 0x8000);
}

TEST_F(SightCastTest, ExploredBitsOfAWalkReachTheAreaImageAsTheIndependentToolReadsThem) {
    // 40 x 40 search cells with a wall across the middle rows; a viewer walks down the left side.
    std::vector<std::string> rows = Rows(40, 40);
    for (int c = 0; c < 30; ++c) rows[20][size_t(c)] = 'w';
    CGameArea* area = Map(rows, "WALKSR");
    CSightMap& map = area->m_cSightMap;
    CPosition at{40, 40};
    map.AddViewer(at, 7, CPathGrid::kSightTable, 4);
    for (int y = 40; y <= 440; y += 16) {
        const CPosition next{40 + y / 4, y};
        map.MoveViewer(at, next, 7, CPathGrid::kSightTable, 4, false);
        at = next;
    }
    std::vector<size_t> explored;
    for (size_t i = 0; i < map.GetCellCount(); ++i)
        if (map.IsCellExplored(int32_t(i))) explored.push_back(i);
    ASSERT_FALSE(explored.empty());
    ASSERT_LT(explored.size(), map.GetCellCount());

    CAreaBuilder builder("WALKMAP");
    map.ExportExplored(builder.Area().m_explored);
    const std::vector<uint8_t> image = builder.Write();
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "walk.are", std::string(image.begin(), image.end())));
    std::string json;
    ASSERT_EQ(test::RunCommand(std::string("python3 ") + test::SourceDir() + "/tests/world/are_tool.py dump " +
                                   dir / "walk.are",
                               json),
              0);
    std::string cells = "\"cells\": [";
    for (size_t i = 0; i < explored.size(); ++i) cells += (i ? ", " : "") + std::to_string(explored[i]);
    EXPECT_NE(json.find(cells + "]"), std::string::npos) << cells;
}

TEST(SightMap, ExploreCircleTakesCellsWhoseOffsetsMultiplyToLessThanTheRadiusSquared) {
    SizedArea a(640, 480);  // 21 x 16 cells
    CSightMap& map = a.area.m_cSightMap;
    EXPECT_EQ(map.ExploreCircle(10 * 32 + 16, 8 * 32 + 16, 64, false), 1);
    std::string got;
    for (int row = 5; row <= 11; ++row) {
        for (int column = 7; column <= 13; ++column) got += map.IsCellExplored(row * 21 + column) ? '#' : '.';
        got += '\n';
    }
    EXPECT_EQ(got,
              ".......\n"
              "..###..\n"
              ".#####.\n"
              ".#####.\n"
              ".#####.\n"
              "..###..\n"
              ".......\n");
    int explored = 0;
    for (size_t i = 0; i < map.GetCellCount(); ++i) explored += map.IsCellExplored(int32_t(i));
    EXPECT_EQ(explored, 21);
    // Clearing takes them back; a square outside the area does nothing.
    EXPECT_EQ(map.ExploreCircle(10 * 32 + 16, 8 * 32 + 16, 64, true), 1);
    for (size_t i = 0; i < map.GetCellCount(); ++i) ASSERT_FALSE(map.IsCellExplored(int32_t(i)));
    EXPECT_EQ(map.ExploreCircle(-200, 100, 64, false), 0);
    EXPECT_EQ(map.ExploreCircle(100, 900, 64, false), 0);
}

TEST(SightMap, ViewConesFollowTheFacingAngleAndTheConeWidth) {
    struct Case {
        int32_t x2, y2;
        int16_t facing, cone;
        bool isometric, inside;
    };
    // The viewer at (100, 100); facing 12 is 0 degrees (east), cone 2 is 90 degrees wide.
    const Case cases[] = {
        {200, 100, 12, 2, false, true},  {200, 0, 12, 2, false, true},   {200, 200, 12, 2, false, true},
        {200, 220, 12, 2, false, false}, {200, -20, 12, 2, false, false}, {0, 100, 12, 2, false, false},
        {0, 100, 4, 0, false, true},     {100, 200, 0, 0, false, true},   {100, 0, 0, 7, false, false},
        {100, 0, 0, 8, false, true},     {200, 190, 12, 2, false, true},  {200, 190, 12, 2, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSightMap::IsInViewCone(100, 100, c.facing, c.cone, c.x2, c.y2, c.isometric), c.inside)
            << c.x2 << "," << c.y2 << " facing " << c.facing << " cone " << c.cone;
    EXPECT_EQ(CSightMap::AngleOf(0, 0, 10, -10), 45);
    EXPECT_EQ(CSightMap::AngleOf(0, 0, -10, -10), 135);
    EXPECT_EQ(CSightMap::AngleOf(0, 0, 0, 10), 270);
    EXPECT_EQ(CSightMap::CheckViewCone(100, 100, 12, 2, 200, 100, false), true);
}

TEST(SightMap, FogCodesSampleTheCellCornersAndTheMapEdgeRepeatsTheCell) {
    SizedArea a(127, 127);  // 4 x 4 cells, a tile map 2 tiles wide
    CSightMap& map = a.area.m_cSightMap;
    uint16_t* cells = map.m_pCells.get();
    const uint8_t unset = 0xAA;
    auto tile = [&](int32_t index) {
        uint8_t codes[4] = {unset, unset, unset, unset};
        map.GetTileFogCodes(index, 2, codes);
        return std::vector<uint8_t>(codes, codes + 4);
    };
    // Nothing explored: every corner of every quarter is unseen and unexplored.
    EXPECT_EQ(tile(0), std::vector<uint8_t>(4, 0xFF));
    // Explored and nobody sees it: the high nibble only.
    map.ExploreAll();
    EXPECT_EQ(tile(3), std::vector<uint8_t>(4, 0xF0));
    // Everything seen: clear; then one unexplored, unseen cell (1, 1) shows in the corners that
    // sample it: bit 2 of (0, 0), bit 1 of (1, 0), bit 3 of (0, 1), bit 0 of itself.
    for (size_t i = 0; i < map.GetCellCount(); ++i) cells[i] = 0x8001;
    EXPECT_EQ(tile(0), std::vector<uint8_t>(4, 0x00));
    cells[5] = 0;
    EXPECT_EQ(tile(0), (std::vector<uint8_t>{0x44, 0x22, 0x88, 0x11}));
    // Seen but not explored counts in the low nibble only.
    cells[5] = 0x0001;
    EXPECT_EQ(map.GetCellFogCode(5), 0x01);
    EXPECT_EQ(map.GetCellFogCode(0), 0x04);
    // The last column takes bits 2 and 3 from the cell, the last row bits 1 and 2, the last cell all.
    cells[5] = 0x8001;
    cells[3] = 0;
    EXPECT_EQ(map.GetCellFogCode(3), 0xDD);
    cells[3] = 0x8001;
    cells[13] = 0x8000;
    EXPECT_EQ(map.GetCellFogCode(13), 0x70);
    EXPECT_EQ(map.GetCellFogCode(12), 0x80);
    cells[15] = 0;
    EXPECT_EQ(map.GetCellFogCode(15), 0xFF);
    EXPECT_EQ(map.GetCellFogCode(-1), 0xFF);
    // A map whose width is odd leaves the right-hand codes of the last tile column as they were.
    SizedArea odd(95, 63);  // 3 x 2 cells
    odd.area.m_cSightMap.ExploreAll();
    uint8_t codes[4] = {unset, unset, unset, unset};
    odd.area.m_cSightMap.GetTileFogCodes(1, 2, codes);
    EXPECT_EQ(std::vector<uint8_t>(codes, codes + 4), (std::vector<uint8_t>{0xF0, unset, 0xF0, unset}));
}

TEST(SightMap, TemplatesAreFreedOnRequest) {
    CSightMap map;
    ASSERT_NE(map.GetTemplate(23), nullptr);
    EXPECT_EQ(map.GetTemplate(0), nullptr);
    EXPECT_EQ(map.GetTemplate(24), nullptr);
    // Radius 1: the perimeter (0, 2) and (1, 0) only; the rays give (0, 1), (1, 0) under the centre
    // and miss (1, 1), which hangs from the centre after them.
    EXPECT_EQ(CSightMap::ComputePerimeter(1).size(), 2u);
    const CSightMap::Template& one = *map.GetTemplate(1);
    ASSERT_EQ(one.nodes.size(), 5u);
    EXPECT_EQ(one.m_nFirstFill, 4u);
    EXPECT_EQ(one.nodes[4].x, 1);
    EXPECT_EQ(one.nodes[4].y, 1);
    EXPECT_EQ(one.nodes[4].parent, 0);
    EXPECT_EQ(one.nodes[0].children[2], 4);
    map.FreeTemplates();
    EXPECT_EQ(map.GetTemplate(1), nullptr);
}

TEST(StaticAnimationGroups, ModeThreeGroupsByTheRecordsKeysAndFlags) {
    struct Case {
        uint32_t flags;
        uint16_t range;
        uint8_t chance;
        int luminanceKey;  // -1: no luminance group
        bool contributor;
        int syncKey;  // -1: no sync group
        bool leader;
    };
    const Case cases[] = {
        {0x0100 | 0x0400, 7, 50, 7, true, -1, false},
        {0x0100 | 0x0800, 7, 50, 7, false, -1, false},
        {0x0100, 7, 50, -1, false, -1, false},
        {0x0400, 7, 50, -1, false, -1, false},
        {0x1000, 7, 50, -1, false, 50, true},
        {0x2000, 7, 60, -1, false, 60, false},
        {0x0100 | 0x0400 | 0x2000 | 0x1000, 9, 60, 9, true, 60, true},
        {0, 7, 50, -1, false, -1, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CStaticAnimationRecord record;
        record.SetField(CStaticAnimationRecord::kFlagsOffset, 4, c.flags);
        record.SetField(CStaticAnimationRecord::kStartRangeOffset, 2, c.range);
        record.SetField(CStaticAnimationRecord::kLoopChanceOffset, 1, c.chance);
        CStaticAnimationGroups luminance, sync;
        GroupStaticAnimation(record, 100, luminance, sync);
        ASSERT_EQ(luminance.m_groups.size(), c.luminanceKey >= 0 ? 1u : 0u) << i;
        if (c.luminanceKey >= 0) {
            const auto* g = luminance.Find(c.luminanceKey);
            ASSERT_NE(g, nullptr) << i;
            EXPECT_EQ(g->m_members, std::vector<int32_t>{100}) << i;
            EXPECT_EQ(g->m_second.size(), c.contributor ? 1u : 0u) << i;
            EXPECT_EQ(g->m_nMaxLuminance, -1);
            EXPECT_EQ(g->m_nMinLuminance, 2147483647);
        }
        ASSERT_EQ(sync.m_groups.size(), c.syncKey >= 0 ? 1u : 0u) << i;
        if (c.syncKey >= 0) {
            const auto* g = sync.Find(c.syncKey);
            ASSERT_NE(g, nullptr) << i;
            EXPECT_EQ(g->m_second.size(), c.leader ? 1u : 0u) << i;
        }
    }
    // Two animations of one key share a group.
    CStaticAnimationGroups luminance, sync;
    CStaticAnimationRecord record;
    record.SetField(CStaticAnimationRecord::kFlagsOffset, 4, 0x2000);
    record.SetField(CStaticAnimationRecord::kLoopChanceOffset, 1, 30);
    GroupStaticAnimation(record, 1, luminance, sync);
    GroupStaticAnimation(record, 2, luminance, sync);
    ASSERT_EQ(sync.m_groups.size(), 1u);
    EXPECT_EQ(sync.m_groups[0].m_members, (std::vector<int32_t>{1, 2}));
}

}  // namespace
