/*
 * Checks the area's visibility map and the grouping of static animations. The map tests give a
 * bare area its size, let the map build its cells from it, then pass packed explored masks in and
 * out and read single cells back. The grouping test fills a record's fields, groups it, and looks
 * at which luminance and sync groups the animation joined.
 */
#include <gtest/gtest.h>

#include <vector>

#include "world/game_area.h"
#include "world/sight_map.h"
#include "world/static_animation_groups.h"
#include "world/static_animation_record.h"

namespace {

// An area of the given pixel size with its visibility map set up.
struct SizedArea {
    // The size has to be in the viewport before Initialize runs, because the map derives its cell
    // counts from it.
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
    // Each count is size / 32, rounded down, plus one: 1000 / 32 = 31 gives 32 columns, 700 / 32 =
    // 21 gives 22 rows. An exact multiple still gets the extra cell (32 gives 2), and an empty
    // area keeps one.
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
    // 40000 + 1 columns exceed 32767, the most an int16_t holds. Without cells even index 0 is out
    // of range and reads as unexplored.
    EXPECT_EQ(huge.area.m_cSightMap.GetCellCount(), 0u);
    EXPECT_FALSE(huge.area.m_cSightMap.IsCellExplored(0));
}

TEST(SightMap, ExploredBitsGoOutAndComeBackInTheirFileLayout) {
    SizedArea a(1000, 700);  // 32 x 22 = 704 cells, 88 bytes
    CSightMap& map = a.area.m_cSightMap;
    // Cells 0, 9 and 703 explored; cell 10 seen; then the mask of the second byte's lowest bit.
    std::vector<uint8_t> in(88, 0);
    // Cell n is bit n % 8 of byte n / 8, lowest bit first: bit 1 of byte 1 is cell 9, and bit 7 of
    // byte 87 is 87 * 8 + 7 = 703.
    in[0] = 0x01;
    in[1] = 0x02;
    in[87] = 0x80;
    map.ImportExplored(in);
    // Visible but not explored, so this cell must not show up in the exported mask, which is
    // expected to equal the input.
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
    // Column 33 / 32 = 1 and row 65 / 32 = 2, counted row by row.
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
    // The vector still holds 88 bytes here, so the empty result shows that exporting replaces its
    // old content.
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
    // The six cells fill bits 0 to 5, which is 0x3F. The two spare bits set on import come back as
    // zero.
    EXPECT_EQ(out, std::vector<uint8_t>{0x3F});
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
    // A luminance group needs 0x0100 together with 0x0400 or 0x0800 and is keyed by the start
    // range; 0x0400 also makes the animation a contributor. Either 0x1000 or 0x2000 gives a sync
    // group keyed by the loop chance, and 0x1000 makes it the leader, even beside 0x2000.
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
            // The limits start inverted, maximum below minimum: grouping alone records no
            // luminance value.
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
