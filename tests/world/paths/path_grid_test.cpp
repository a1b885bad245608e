// The search map: terrain classes, costs, footprints, blocking cells, the nearest open cell and
// the debug drawings, over maps made with the bitmap writer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world/path_fixture.h"
#include "support/log_capture.h"
#include "game/object_id_table.h"
#include "media/image/resource_bitmap.h"

namespace {

using test::PathMapTest;

class SearchMapTest : public PathMapTest {
protected:
    CGameArea* Map(const std::vector<std::string>& rows, int bits = 8) {
        InstallMap("TESTSR", rows, bits);
        Start();
        return MapArea(0, "TESTSR");
    }
    CPathGrid& Grid(CGameArea* area) { return area->m_cSearchMap; }
    static int CountFlagged(CGameArea* area) {
        int n = 0;
        for (int i = 0; i < area->m_cSearchMap.m_nGridWidth * area->m_cSearchMap.m_nGridHeight; ++i)
            n += area->m_cSearchMap.m_pDynamicFlags[size_t(i)] != 0;
        return n;
    }
};

TEST_F(SearchMapTest, TerrainClassesOfFourAndEightBitMapsAndOutsideTheMap) {
    InstallMap("FOURSR", {".#x~2"}, 4);
    CBitmapSource truecolour;
    truecolour.m_nBits = 24;
    truecolour.m_nWidth = 3;
    truecolour.m_nHeight = 2;
    truecolour.m_pixels.assign(18, 0x55);
    const std::vector<uint8_t> bytes = WriteBitmap(truecolour);
    Install("override/DEEPSR.bmp", std::string(bytes.begin(), bytes.end()));
    CGameArea* area = Map({".#x~h2"});
    CPathGrid& map = Grid(area);
    const int expected[] = {1, 0, 10, 8, 1, 2};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(map.GetTerrainClass(CPosition{x, 0}), expected[x]) << x;
    for (const CPosition outside : {CPosition{-1, 0}, CPosition{6, 0}, CPosition{0, 1}, CPosition{0, -5}})
        EXPECT_EQ(map.GetTerrainClass(outside), 0);

    CGameArea* four = MapArea(1, "FOURSR");
    const int fourExpected[] = {1, 0, 10, 8, 2};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Grid(four).GetTerrainClass(CPosition{x, 0}), fourExpected[x]) << x;

    // A picture without palette indices sizes the map but gives class 0 everywhere; a missing one
    // leaves no cells.
    CGameArea* deep = MapArea(2, "DEEPSR");
    EXPECT_EQ(Grid(deep).m_nGridWidth, 3);
    EXPECT_EQ(Grid(deep).GetTerrainClass(CPosition{1, 1}), 0);
    int16_t used = 0;
    EXPECT_EQ(Grid(deep).GetWeightedCellCost(CPosition{1, 1}, CPathGrid::kWalkTable, 1, true, used), 255);
    CGameArea* missing = MapArea(3, "NONESR");
    EXPECT_EQ(Grid(missing).m_nGridWidth, 0);
    EXPECT_EQ(Grid(missing).GetTerrainClass(CPosition{0, 0}), 0);
    Grid(missing).AddFootprint(CPosition{0, 0}, 3, true);
    EXPECT_TRUE(Grid(missing).AreCellsFree(std::vector<CPosition>{{0, 0}}));
}

TEST_F(SearchMapTest, ABitmapBeyond320CellsIsCutWithALogLine) {
    test::LogCapture log;
    std::vector<std::string> rows = Open(330, 3);
    rows[1][325] = '#';
    CGameArea* area = Map(rows);
    EXPECT_EQ(Grid(area).m_nGridWidth, 320);
    EXPECT_EQ(Grid(area).m_nGridHeight, 3);
    EXPECT_TRUE(log.Contains("TESTSR is 330 x 3 cells; only 320 x 3 are used"));
    // Beyond the cut the ground reads as class 0 and no footprint lands there.
    EXPECT_EQ(Grid(area).GetTerrainClass(CPosition{325, 1}), 0);
    Grid(area).AddFootprint(CPosition{322, 1}, 5, true);
    EXPECT_EQ(CountFlagged(area), 0);
}

TEST_F(SearchMapTest, StandardTablesAndSightBlockerKinds) {
    // Classes 0, 10 and 13 stop walking and sight; 8, 12 and 14 walking only.
    for (int c = 0; c < 16; ++c) {
        const bool both = c == 0 || c == 10 || c == 13, walkOnly = c == 8 || c == 12 || c == 14;
        EXPECT_EQ(CPathGrid::kWalkTable[c] == 255, both || walkOnly) << c;
        EXPECT_EQ(CPathGrid::kSightTable[c] == 255, both) << c;
        EXPECT_EQ(CPathGrid::GetSightBlockerKind(int16_t(c)), c == 0 ? 1 : c == 10 ? 2 : c == 13 ? 3 : 0) << c;
    }
}

TEST_F(SearchMapTest, FootprintAndClearanceShapes) {
    struct Case {
        uint8_t space;
        int footprintCells;
        int clearanceCells;
    };
    // Footprint: box (s - 1) / 2 within |dx| + |dy| <= s / 2 + 1; clearance: box (s - 2) / 2
    // within one more than its half-size.
    const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 1}, {3, 9, 1}, {4, 9, 9}, {5, 21, 9},
                          {6, 25, 21}, {7, 37, 21}, {8, 45, 37}};
    CGameArea* area = Map(Open(15, 15));
    CPathGrid& map = Grid(area);
    for (const Case& c : cases) {
        std::fill_n(map.m_pDynamicFlags.get(), 225, 0);
        map.AddFootprint(CPosition{7, 7}, c.space, true);
        EXPECT_EQ(CountFlagged(area), c.footprintCells) << int(c.space);
        map.RemoveFootprint(CPosition{7, 7}, c.space, true);
        EXPECT_EQ(CountFlagged(area), 0) << int(c.space);
        // One hard footprint at each offset: how many of them the walker's clearance meets.
        int met = 0;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                std::fill_n(map.m_pDynamicFlags.get(), 225, 0);
                *map.GetFlags(CPosition{7 + dx, 7 + dy}) = 0x10;
                met += map.IsFootprintBlocked(CPosition{7, 7}, CPathGrid::kWalkTable, c.space, false) != 0;
            }
        EXPECT_EQ(met, c.clearanceCells) << int(c.space);
    }
}

TEST_F(SearchMapTest, FootprintCountersWrapModuloEightAndKeepTheOtherBits) {
    CGameArea* area = Map(Open(10, 5));
    CPathGrid& map = Grid(area);
    *map.GetFlags(CPosition{4, 2}) = CPathGrid::kSolid | CPathGrid::kBarrier;
    for (int i = 0; i < 3; ++i) map.AddFootprint(CPosition{4, 2}, 1, true);
    for (int i = 0; i < 5; ++i) map.AddFootprint(CPosition{4, 2}, 1, false);
    EXPECT_EQ(Flags(area, 4, 2), 0x80 | 0x50 | 0x06 | 0x01);
    for (int i = 0; i < 5; ++i) map.AddFootprint(CPosition{4, 2}, 1, true);  // 8: back to 0
    EXPECT_EQ(Flags(area, 4, 2), 0x80 | 0x50 | 0x01);
    map.RemoveFootprint(CPosition{4, 2}, 1, true);  // below 0: 7
    EXPECT_EQ(Flags(area, 4, 2), 0x80 | 0x50 | 0x0E | 0x01);

    // Centres outside 0..319 are ignored even where the box would reach the map; others are
    // clamped to it.
    std::fill_n(map.m_pDynamicFlags.get(), 50, 0);
    map.AddFootprint(CPosition{-1, 2}, 5, true);
    map.AddFootprint(CPosition{2, 320}, 5, true);
    EXPECT_EQ(CountFlagged(area), 0);
    map.AddFootprint(CPosition{10, 2}, 5, false);
    // Columns 8 and 9 of the 5 x 5 box without its corners: 3 + 5 cells.
    EXPECT_EQ(CountFlagged(area), 8);
    EXPECT_EQ(Flags(area, 9, 2), 0x10);
    EXPECT_EQ(Flags(area, 8, 0), 0);
}

TEST_F(SearchMapTest, CellCostsOfDynamicBlockers) {
    // Class 0 and 8 get costs of their own, so the answer shows which one was used.
    uint8_t table[16];
    std::fill_n(table, 16, 5);
    table[0] = 30;
    table[8] = 40;
    table[10] = 255;
    struct Case {
        char terrain;
        uint8_t flags;
        bool solidAsBarrier;
        uint8_t cost;
        int16_t usedClass;
    };
    const Case cases[] = {
        {'.', 0, false, 5, 1},       {'.', 0x80, false, 30, 0},  {'.', 0x80, true, 40, 8},
        {'.', 0x01, false, 40, 8},   {'.', 0x81, true, 30, 0},   {'x', 0x80, false, 255, 10},
        // Footprints play no part.
        {'.', 0x7E, false, 5, 1},
    };
    CGameArea* area = Map({".x"});
    for (const Case& c : cases) {
        const CPosition cell{c.terrain == 'x' ? 1 : 0, 0};
        *Grid(area).GetFlags(cell) = c.flags;
        int16_t used = -1;
        EXPECT_EQ(Grid(area).GetCellCost(cell, table, used, c.solidAsBarrier), c.cost) << int(c.flags);
        EXPECT_EQ(used, c.usedClass) << int(c.flags);
    }
}

TEST_F(SearchMapTest, TerrainHuggingWeighsEightBitPixelsOnly) {
    struct Case {
        int bits;
        bool hugging;
        uint8_t cost;
    };
    // Pixel 0x1F: class 1, weight 15: min(17 x 5 / 2, 254) = 42.
    const Case cases[] = {{8, true, 42}, {8, false, 5}, {4, true, 5}};
    InstallMap("EIGHTSR", {"h."}, 8);
    InstallMap("FOURSR", {"h."}, 4);
    Start();
    CGameArea* eight = MapArea(0, "EIGHTSR");
    CGameArea* four = MapArea(1, "FOURSR");
    SizeSightMap(*eight, true);
    SizeSightMap(*four, true);
    for (const Case& c : cases) {
        Game().m_options.m_bTerrainHugging = c.hugging;
        CPathGrid& map = (c.bits == 8 ? eight : four)->m_cSearchMap;
        int16_t used = -1;
        EXPECT_EQ(map.GetWeightedCellCost(CPosition{0, 0}, CPathGrid::kWalkTable, 1, true, used), c.cost);
        EXPECT_EQ(used, 1);
        // The path search prices the cell the same way.
        map.BeginSearch(map.m_pDynamicFlags.get(), CPathGrid::kWalkTable, 2, 1);
        EXPECT_EQ(map.GetSearchCellCost(0, 0, true), c.cost);
        map.EndSearch();
    }
    // A table value of 255 is never weighed.
    Game().m_options.m_bTerrainHugging = 1;
    int16_t used = -1;
    EXPECT_EQ(Grid(eight).GetWeightedCellCost(CPosition{0, 0}, CPathGrid::kSightTable, 1, true, used), 42);
    uint8_t wall[16];
    std::fill_n(wall, 16, 255);
    EXPECT_EQ(Grid(eight).GetWeightedCellCost(CPosition{0, 0}, wall, 1, true, used), 255);
}

TEST_F(SearchMapTest, WeightedCostAndTheFootprintTest) {
    // A walker of personal space 3 marks 9 cells but fits wherever its centre is free; one of
    // personal space 6 needs the 21 cells of its clearance.
    std::vector<std::string> rows = Open(9, 9);
    rows[2][4] = '#';
    CGameArea* area = Map(rows);
    CPathGrid& map = Grid(area);
    int16_t used = 0;
    EXPECT_EQ(map.GetWeightedCellCost(CPosition{4, 4}, CPathGrid::kWalkTable, 3, true, used), 5);
    EXPECT_EQ(map.GetWeightedCellCost(CPosition{4, 4}, CPathGrid::kWalkTable, 6, true, used), 255);
    map.AddFootprint(CPosition{4, 5}, 3, true);
    EXPECT_EQ(map.GetWeightedCellCost(CPosition{4, 3}, CPathGrid::kWalkTable, 3, true, used), 5);
    EXPECT_EQ(map.GetWeightedCellCost(CPosition{4, 4}, CPathGrid::kWalkTable, 3, true, used), 255);
    // Without the soft flag a soft footprint does not block.
    EXPECT_EQ(map.GetWeightedCellCost(CPosition{4, 4}, CPathGrid::kWalkTable, 3, false, used), 5);

    // The scan runs down each column, left column first, and answers for the first blocker.
    uint8_t table[16];
    std::fill_n(table, 16, 5);
    table[0] = 30;
    table[8] = 40;
    struct Case {
        CPosition first;
        uint8_t firstFlags;
        CPosition second;
        uint8_t secondFlags;
        uint8_t answer;
    };
    const Case cases[] = {
        {{3, 5}, 0x01, {4, 3}, 0x80, 40},  // the left column first
        {{4, 3}, 0x80, {4, 5}, 0x10, 30},  // top first within a column
        {{4, 3}, 0x02, {4, 5}, 0x80, 30},  // a soft footprint is no blocker without the soft flag
    };
    for (const Case& c : cases) {
        std::fill_n(map.m_pDynamicFlags.get(), 81, 0);
        *map.GetFlags(c.first) = c.firstFlags;
        *map.GetFlags(c.second) = c.secondFlags;
        EXPECT_EQ(map.IsFootprintBlocked(CPosition{4, 4}, table, 4, false), c.answer);
    }
    // A table that prices blockers at 0 reads as free.
    std::fill_n(map.m_pDynamicFlags.get(), 81, 0);
    *map.GetFlags(CPosition{4, 4}) = 0x80;
    table[0] = 0;
    EXPECT_EQ(map.IsFootprintBlocked(CPosition{4, 4}, table, 1, true), 0);
}

TEST_F(SearchMapTest, NearestOpenCellByDirectionCode) {
    // Start (4, 4) blocked; in each case the listed cells are open, everything else walled.
    struct Case {
        const char* name;
        std::vector<CPosition> open;
        int16_t direction;
        CPosition answer;
    };
    const Case cases[] = {
        {"ring 0 is the start", {{4, 4}, {3, 3}}, 4, {4, 4}},
        {"whole ring: top row first, left to right", {{5, 3}, {3, 3}, {3, 5}}, -1, {3, 3}},
        {"middle rows: smallest column, then largest", {{5, 4}, {3, 4}}, 5, {3, 4}},
        {"south half starts at the start's row", {{3, 3}, {5, 4}}, 0, {5, 4}},
        {"west half prefers a farther west cell", {{7, 4}, {1, 4}}, 4, {1, 4}},
        {"east half", {{7, 4}, {1, 4}}, 12, {7, 4}},
        {"west blocked: east in the second pass", {{5, 3}}, 4, {5, 3}},
        {"odd code: whole rings at once", {{7, 4}, {1, 3}}, 5, {1, 3}},
        {"north-east quarter", {{5, 5}, {6, 2}}, 10, {6, 2}},
        {"nothing fits: the start", {}, 6, {4, 4}},
    };
    CGameArea* area = Map(Open(9, 9));
    CPathGrid& map = Grid(area);
    for (const Case& c : cases) {
        std::fill_n(map.m_pDynamicFlags.get(), 81, CPathGrid::kSolid);
        for (const CPosition& cell : c.open) *map.GetFlags(cell) = 0;
        // Soft footprints block too.
        if (c.open.empty()) *map.GetFlags(CPosition{2, 2}) = 0x02;
        CPosition out{-9, -9};
        map.GetNearestOpenCell(out, CPosition{4, 4}, CPathGrid::kWalkTable, 1, c.direction);
        EXPECT_TRUE(out.EqualsXY(c.answer.x, c.answer.y)) << c.name << ": " << out.x << "," << out.y;
    }
}

TEST_F(SearchMapTest, BlockingCellsAndTheirClearing) {
    CGameArea* area = Map(Open(6, 4));
    CPathGrid& map = Grid(area);
    const std::vector<CPosition> door = {{1, 1}, {2, 1}, {-1, 0}, {6, 1}, {1, 400}};
    struct Case {
        bool barrier;
        bool both;
        uint8_t bits;
    };
    for (const Case& c : {Case{false, false, 0x80}, Case{true, false, 0x01}, Case{false, true, 0x81}, Case{true, true, 0x81}}) {
        std::fill_n(map.m_pDynamicFlags.get(), 24, 0x02);
        map.SetBlockingCells(door, c.barrier, c.both);
        EXPECT_EQ(Flags(area, 1, 1), 0x02 | c.bits);
        EXPECT_EQ(Flags(area, 2, 1), 0x02 | c.bits);
        EXPECT_EQ(Flags(area, 3, 1), 0x02);
        map.ClearBlockingCells(door, c.barrier, c.both);
        EXPECT_EQ(Flags(area, 1, 1), 0x02);
    }
    // The solid bit alone leaves the barrier bit.
    *map.GetFlags(CPosition{1, 1}) = 0x81;
    map.ClearBlockingCells(std::vector<CPosition>{{1, 1}}, false, false);
    EXPECT_EQ(Flags(area, 1, 1), 0x01);
}

TEST_F(SearchMapTest, ClearingWithoutTheBarrierFlagRecastsThePartysSight) {
    CGameArea* area = Map(Open(6, 4));
    CGameSprite* first = Walker(area, 1, 1, 3);
    CGameSprite* second = Walker(area, 3, 1, 3);
    CGameSprite* outsider = Walker(area, 5, 1, 3);
    CGameSprite* gone = Walker(area, 5, 2, 3);
    const int32_t goneId = gone->m_id;
    Game().m_aPartyIds[0] = first->m_id;
    Game().m_aPartyIds[1] = goneId;
    Game().m_aPartyIds[2] = second->m_id;
    GetObjectIdTable().Remove(goneId);
    delete gone;
    const std::vector<CPosition> cells = {{2, 2}};
    area->m_cSearchMap.ClearBlockingCells(cells, true, false);
    EXPECT_EQ(first->m_bRefreshSight, 0);
    area->m_cSearchMap.ClearBlockingCells(cells, false, false);
    EXPECT_EQ(first->m_bRefreshSight, 1);
    EXPECT_EQ(second->m_bRefreshSight, 1);
    EXPECT_EQ(outsider->m_bRefreshSight, 0);
    first->m_bRefreshSight = 0;
    area->m_cSearchMap.ClearBlockingCells(cells, false, true);
    EXPECT_EQ(first->m_bRefreshSight, 1);
}

TEST_F(SearchMapTest, CellsAreFreeWithoutFootprints) {
    CGameArea* area = Map(Open(6, 4));
    CPathGrid& map = Grid(area);
    EXPECT_TRUE(map.AreCellsFree({}));
    *map.GetFlags(CPosition{1, 1}) = 0x81;
    const std::vector<CPosition> cells = {{1, 1}, {2, 1}, {-4, 1}, {9, 9}};
    EXPECT_TRUE(map.AreCellsFree(cells));
    for (const bool soft : {true, false}) {
        map.AddFootprint(CPosition{2, 1}, 1, soft);
        EXPECT_FALSE(map.AreCellsFree(cells));
        map.RemoveFootprint(CPosition{2, 1}, 1, soft);
    }
    EXPECT_TRUE(map.AreCellsFree(cells));
}

TEST_F(SearchMapTest, CreaturesPutTheirKindsFootprintOnTheMap) {
    CGameArea* area = Map(Open(8, 8));
    // Kind 0 (walking) on the soft counter, kind 1 (standing) on the hard one, allegiance 255 none.
    CGameSprite* walking = Walker(area, 2, 2, 3, 0);
    CGameSprite* standing = Walker(area, 5, 5, 1, 1);
    CGameSprite* ghost = Walker(area, 6, 2, 3, 1, 255);
    EXPECT_EQ(Flags(area, 1, 1), 0x02);
    EXPECT_EQ(Flags(area, 5, 5), 0x10);
    EXPECT_EQ(Flags(area, 6, 2), 0);
    EXPECT_EQ(ghost->m_bFootprintSet, 0);
    // Marked once until cleared, and cleared from the same counter.
    walking->SetSearchMapFootprint(3);
    EXPECT_EQ(Flags(area, 2, 2), 0x02);
    walking->ClearSearchMapFootprint(3);
    standing->ClearSearchMapFootprint(1);
    EXPECT_EQ(Flags(area, 2, 2), 0);
    EXPECT_EQ(Flags(area, 5, 5), 0);
}

TEST_F(SearchMapTest, DebugDrawingsColourTheCellsInTheView) {
    std::vector<std::string> rows = Open(6, 4);
    rows[0][0] = '#';
    CGameArea* area = Map(rows);
    CPathGrid& map = Grid(area);
    CVelmora& view = area->m_cViewport;
    // The view takes a screen rectangle only once it holds a tile map.
    view.m_bTileMapLoaded = 1;
    view.SetScreenRect(CRectangle{100, 50, 140, 74});
    view.m_ptDrawnOrigin = CPosition{16, 0};
    std::vector<CPathGrid::SDebugRect> rects;
    CRectangle clip;
    map.GetDebugRects(false, rects, clip);
    // Columns 1 to 3 and rows 0 and 1 lie in the 40 x 24 view (row 2 starts at its bottom edge);
    // palette entry 0x10 is (0x10, 0x20, 0x40): reversed, 0x102040, and translucent.
    EXPECT_EQ(clip.left, 100);
    ASSERT_EQ(rects.size(), 6u);
    EXPECT_EQ(rects[0].m_rect.left, 100);
    EXPECT_EQ(rects[0].m_rect.top, 50);
    EXPECT_EQ(rects[0].m_rect.right, 116);
    EXPECT_EQ(rects[0].m_rect.bottom, 62);
    EXPECT_EQ(rects[0].m_color, 0xA0102040u);
    // The wall's pixel 0 is entry (0, 0x20, 0x40); once black it is not drawn.
    view.m_ptDrawnOrigin = CPosition{0, 0};
    EXPECT_EQ(map.GetTerrainDebugColor(CPosition{0, 0}), 0xA0002040u);
    map.GetDebugRects(false, rects, clip);
    ASSERT_EQ(rects.size(), 6u);
    std::fill_n(map.GetBitmap()->GetPalette(), 3, 0);
    EXPECT_EQ(map.GetTerrainDebugColor(CPosition{0, 0}), 0u);
    map.GetDebugRects(false, rects, clip);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0].m_rect.left, 116);

    struct Case {
        uint8_t flags;
        std::vector<uint32_t> colors;
    };
    const Case cases[] = {
        {0x80, {0xAA00FF00u}},
        {0x10, {0xAAFF0000u | 255u << 8}},
        {0x30, {0xAAFF0000u | 85u << 8}},
        {0x0E, {0xAA0000FFu | 36u << 8}},
        {0x01, {0xAA00FFFFu}},
        {0xFF, {0xAA00FF00u, 0xAAFF0000u | 36u << 8, 0xAA0000FFu | 36u << 8, 0xAA00FFFFu}},
    };
    for (const Case& c : cases) {
        uint32_t colors[4];
        const int n = CPathGrid::GetDynamicFlagColors(c.flags, colors);
        EXPECT_EQ(std::vector<uint32_t>(colors, colors + n), c.colors) << int(c.flags);
    }
    // Only cells with flags, each colour its own rectangle.
    *map.GetFlags(CPosition{1, 1}) = 0x81;
    map.GetDebugRects(true, rects, clip);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].m_rect.left, 116);
    EXPECT_EQ(rects[0].m_rect.top, 62);
    EXPECT_EQ(rects[0].m_color, 0xAA00FF00u);
    EXPECT_EQ(rects[1].m_color, 0xAA00FFFFu);
}

}  // namespace
