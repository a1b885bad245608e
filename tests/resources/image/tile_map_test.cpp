/*
 * Checks that a tile map written by WriteTileMap reads back through CResourceTileMap, and that
 * damaged copies are refused or read only where they hold up. Source() describes one small map,
 * the writer turns it into bytes and Parses() loads them into a resource. The first test follows
 * raw table pointers and decodes the records itself; the second alters chosen fields or cuts the
 * data and uses the getters that report failure. The expected numbers come from Source(), so a
 * change there means working them out again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/types/byte_reader.h"
#include "resources/byte_patch.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "writers/tile_map_writer.h"

namespace {

// The heap copy is exactly as long as the input, so a memory checker can notice a read past its
// end. Empty input still asks for one byte, because malloc(0) may return null.
bool Parses(CResourceTileMap& r, const std::vector<uint8_t>& bytes) {
    void* copy = std::malloc(bytes.size() ? bytes.size() : 1);
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&r, copy, int(bytes.size()), false, false);
    return r.Demand() != nullptr;
}

// Decodes one record of the table starting at p. Nothing here knows the table's length, so the
// caller must pass an index that exists.
template <class R>
R RecordAt(const uint8_t* p, size_t index = 0) {
    R r;
    CByteReader reader(std::span<const uint8_t>(p + index * R::kSize, R::kSize));
    EXPECT_TRUE(r.Read(reader));
    return r;
}

// The index counts 16-bit values, not bytes: index 2 reads bytes 4 and 5, low byte first.
uint16_t U16(const uint8_t* p, size_t index) { return uint16_t(p[2 * index] | p[2 * index + 1] << 8); }

// 12 x 10 tiles: 768 x 640 pixels, so 2 x 2 wall blocks.
STileMapSource Source() {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = 12, base.m_nHeight = 10;
    base.m_tileSet = "testtis";
    for (uint16_t i = 0; i < 120; ++i) {
        STileMapEntry e;
        e.m_nFirstLookup = i;
        // Entries run row by row, 12 to a row, so entry 5 is column 5 of row 0 and entry 30 is
        // column 6 of row 2 (2 * 12 + 6). The test looks them up by those coordinates.
        e.m_nOverlayMask = i == 5 ? 0x02 : 0;
        e.m_nAlternate = i == 30 ? 120 : -1;
        base.m_entries.push_back(e);
        base.m_lookup.push_back(i);
    }
    STileMapOverlaySource water;
    water.m_nWidth = water.m_nHeight = 1;
    water.m_tileSet = "WATER";
    STileMapEntry animated;
    animated.m_nLookupCount = 3;
    water.m_entries = {animated};
    water.m_lookup = {0, 1, 2};
    s.m_overlays = {base, water};
    // This line takes vertices 0 and 1, so the next polygon's run starts at vertex 2.
    s.m_walls.push_back({SWallPolygon::kLine, 0, {{100, 100}, {200, 100}}});
    s.m_walls.push_back({0, 40, {{600, 400}, {700, 400}, {700, 500}, {600, 500}}});  // all four blocks
    STileMapDoorSource door;
    door.m_name = "DOOR01";
    door.m_tileCells = {30, 31};
    door.m_open = {{0, 0, {{10, 500}, {20, 500}, {20, 600}}}};
    door.m_closed = {{0, 0, {{10, 500}, {60, 500}, {60, 600}}}, {SWallPolygon::kLine, 0, {{10, 510}, {60, 510}}}};
    s.m_doors = {door};
    return s;
}

}  // namespace

TEST(TileMapWriter, TheResourceFindsEveryTable) {
    const std::vector<uint8_t> bytes = WriteTileMap(Source());
    CResourceTileMap wed;
    ASSERT_TRUE(Parses(wed, bytes));
    ASSERT_EQ(wed.GetOverlayCount(), 2);
    const STileMapOverlay base = RecordAt<STileMapOverlay>(wed.GetOverlay(0));
    EXPECT_EQ(base.m_nWidth, 12);
    EXPECT_EQ(base.m_tileSet.View(), "TESTTIS");
    EXPECT_EQ(RecordAt<STileMapEntry>(wed.GetTileEntryAt(0, 5, 0)).m_nOverlayMask, 0x02);
    EXPECT_EQ(RecordAt<STileMapEntry>(wed.GetTileEntryAt(0, 6, 2)).m_nAlternate, 120);
    EXPECT_EQ(RecordAt<STileMapEntry>(wed.GetTileEntryAt(0, 11, 9)).m_nFirstLookup, 119);
    EXPECT_EQ(RecordAt<STileMapEntry>(wed.GetTileEntry(1, 0)).m_nLookupCount, 3);
    int left = 0;
    EXPECT_EQ(U16(wed.GetTileIndexTable(1, &left), 2), 2);
    EXPECT_EQ(U16(wed.GetTileIndexTable(0), 77), 77);

    ASSERT_EQ(wed.GetDoorCount(), 1);
    const STileMapDoor door = RecordAt<STileMapDoor>(wed.GetDoor(0));
    EXPECT_EQ(door.m_name.View(), "DOOR01");
    EXPECT_EQ(door.m_nCellCount, 2);
    EXPECT_EQ(U16(wed.GetDoorTileCells(), door.m_nFirstCell + 1), 31);
    EXPECT_EQ(door.m_nFirstPolygonCount, 1);
    EXPECT_EQ(door.m_nSecondPolygonCount, 2);
    // The door's lists are polygons 2 and 3-4 of the polygon table.
    const uint8_t* polygons = wed.GetSecondaryTable(1);
    ASSERT_NE(polygons, nullptr);
    // Door records hold byte offsets from the start of the map data, so the table's own position
    // is added to each polygon's. The two wall polygons come first, which puts the door's open
    // list at entry 2.
    const size_t polygonTable = size_t(polygons - wed.m_pData);
    EXPECT_EQ(door.m_nFirstPolygonOffset, polygonTable + 2 * SWallPolygon::kSize);
    EXPECT_EQ(door.m_nSecondPolygonOffset, polygonTable + 3 * SWallPolygon::kSize);
    const SWallPolygon second = RecordAt<SWallPolygon>(polygons, 1);
    EXPECT_EQ(second.m_nFirstVertex, 2u);
    EXPECT_EQ(second.m_nVertexCount, 4u);
    EXPECT_EQ(second.m_nHeight, 40);
    EXPECT_EQ(second.m_nMinX, 600);
    EXPECT_EQ(second.m_nMaxY, 500);
    // Vertices are pairs of 16-bit values: vertex v has x at 2 * v and y at 2 * v + 1. Vertex 5 is
    // the last corner of polygon 1, (600, 500).
    const uint8_t* vertices = wed.GetSecondaryTable(2);
    EXPECT_EQ(U16(vertices, 2 * 2), 600);  // vertex 2's x
    EXPECT_EQ(U16(vertices, 2 * 5 + 1), 500);

    // Wall groups, row by row, list every polygon whose bounds meet their block.
    const uint8_t* groups = wed.GetSecondaryTable(0);
    const uint8_t* index = wed.GetSecondaryIndexTable();
    ASSERT_NE(groups, nullptr);
    ASSERT_NE(index, nullptr);
    // The wall line lies wholly in the upper left block. The door polygons, 2 to 4, begin at y 500
    // and reach no further than x 60, so only the lower left block lists them.
    const std::vector<std::vector<uint16_t>> expected = {{0, 1}, {1}, {1, 2, 3, 4}, {1}};
    for (size_t g = 0; g < expected.size(); ++g) {
        const SWallGroup group = RecordAt<SWallGroup>(groups, g);
        std::vector<uint16_t> listed;
        for (uint16_t i = 0; i < group.m_nCount; ++i) listed.push_back(U16(index, group.m_nFirst + i));
        EXPECT_EQ(listed, expected[g]) << "block " << g;
    }
}

namespace {

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(TileMapWriter, CraftedWallAndLookupTablesAreRefusedOrTheirBadEntriesSkipped) {
    const std::vector<uint8_t> good = WriteTileMap(Source());
    // The tables are found through the offsets in the written headers, so the edits below still
    // hit their fields if the writer places a table elsewhere.
    const size_t secondary = U32At(good, TileMapLayout::kSecondaryHeaderField);
    const size_t polygons = U32At(good, secondary + TileMapLayout::kPolygonTableField);
    const size_t groups = U32At(good, secondary + TileMapLayout::kWallGroupTableField);

    // More polygons than the data holds: refused when parsed.
    std::vector<uint8_t> many = good;
    PutU32(many, secondary + TileMapLayout::kPolygonCountField, 100000);
    CResourceTileMap refused;
    EXPECT_FALSE(Parses(refused, many));

    // A polygon whose vertex run passes the vertex table, and a group whose run passes the index
    // table: those entries are refused, the others still read.
    std::vector<uint8_t> bad = good;
    PutU32(bad, polygons + 1 * SWallPolygon::kSize + 4, 100000);  // polygon 1's vertex count
    PutU16(bad, groups + 2 * SWallGroup::kSize, 60000);           // group 2's first index
    CResourceTileMap wed;
    ASSERT_TRUE(Parses(wed, bad));
    SWallPolygon polygon;
    EXPECT_TRUE(wed.GetWallPolygon(0, polygon));
    EXPECT_FALSE(wed.GetWallPolygon(1, polygon));
    EXPECT_FALSE(wed.GetWallPolygon(wed.GetWallPolygonCount(), polygon));
    SWallGroup group;
    ASSERT_TRUE(wed.GetWallGroup(2, group));
    uint16_t index = 0;
    // The group record itself still reads; it is following its first index, now 60000, that fails.
    EXPECT_FALSE(wed.GetPolygonIndex(group.m_nFirst, index));
    EXPECT_FALSE(wed.GetWallGroup(4, group));  // 2 x 2 blocks
    ASSERT_TRUE(wed.GetWallGroup(0, group));
    EXPECT_TRUE(wed.GetPolygonIndex(group.m_nFirst, index));

    // Lookups: inside the data they read, past it they are refused; overlays and entries outside
    // their tables likewise.
    uint16_t tile = 0;
    EXPECT_TRUE(wed.GetLookup(1, 2, tile));
    EXPECT_EQ(tile, 2);
    EXPECT_FALSE(wed.GetLookup(1, 1000000, tile));
    EXPECT_FALSE(wed.GetLookup(2, 0, tile));
    STileMapEntry entry;
    EXPECT_FALSE(wed.GetTileEntryRecord(0, 120, entry));
    EXPECT_FALSE(wed.GetTileEntryRecord(0, -1, entry));

    // Cut anywhere inside its tables, the map is refused or reads only inside what is left.
    for (size_t cut = TileMapLayout::kHeaderSize; cut < good.size(); cut += 37) {
        CResourceTileMap part;
        if (!Parses(part, std::vector<uint8_t>(good.begin(), good.begin() + cut))) continue;
        // The whole map has five polygons, two walls and three for the door, so indexes 5 to 7 try
        // the range check too.
        for (uint32_t i = 0; i < 8; ++i) {
            if (part.GetWallPolygon(i, polygon))
                for (uint32_t v = 0; v < polygon.m_nVertexCount; ++v) {
                    uint16_t x = 0, y = 0;
                    EXPECT_TRUE(part.GetWallVertex(polygon.m_nFirstVertex + v, x, y)) << cut;
                }
        }
    }
}
