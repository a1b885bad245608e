#include <gtest/gtest.h>

#include <span>

#include "../resources/catalog_fixture.h"
#include "core/types/byte_reader.h"
#include "creature/creature_file_header.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/resource_bitmap.h"
#include "resources/image/resource_tiles.h"
#include "resources/resource_types.h"
#include "world/area_file.h"
#include "writers/sample_area.h"

namespace {

using test::SampleInstallationTest;

template <class T>
T* Demanded(const char* name, int type) {
    CResource* r = dimmFindResource(CResourceName(name), type, false);
    EXPECT_NE(r, nullptr) << name;
    if (!r || !r->Demand()) return nullptr;
    return dynamic_cast<T*>(r);
}

}  // namespace

TEST_F(SampleInstallationTest, SampleAreaResourcesAreFoundAndParsed) {
    CResourceArea* resource = Demanded<CResourceArea>("SAMPLE", 1010);
    ASSERT_NE(resource, nullptr);
    CAreaFile area;
    ASSERT_TRUE(ReadAreaFile(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE.ARE", area));
    EXPECT_EQ(area.m_header.GetTileMapName().View(), "SAMPLE");
    ASSERT_EQ(area.m_entrances.size(), 2u);
    EXPECT_EQ(area.m_entrances[1].GetName(), "Entry2");
    EXPECT_EQ(area.m_variables.size(), 3u);
    EXPECT_EQ(area.m_songs.m_songs[3], 3);
    EXPECT_TRUE(IsCellExplored(area.m_explored, 16 * 40) && !IsCellExplored(area.m_explored, 16 * 40 - 1));
    ASSERT_EQ(area.m_regions.size(), 2u);
    EXPECT_EQ(area.m_regions[0].m_record.GetField(CRegionRecord::kKindOffset, 2), 2u);
    EXPECT_EQ(area.m_regions[1].m_record.GetField(CRegionRecord::kKindOffset, 2), 0u);

    // The embedded creature: a creature file of a character animation.
    ASSERT_EQ(area.m_actors.size(), 1u);
    EXPECT_TRUE(area.m_actors[0].m_record.IsEmbedded());
    CCreatureFileHeader creature;
    CByteReader reader(area.m_actors[0].m_creatureData, "embedded creature");
    ASSERT_TRUE(creature.Read(reader));
    EXPECT_EQ(creature.m_storedStats.m_nAnimationId & 0xFFFF, SampleArea::kAnimationId);

    // Tile map and tile set: the doors' tile groups are the tile map's door records.
    CResourceTileMap* wed = Demanded<CResourceTileMap>("SAMPLE", 1001);
    ASSERT_NE(wed, nullptr);
    EXPECT_EQ(wed->GetOverlayCount(), 2);
    ASSERT_EQ(wed->GetDoorCount(), 2);
    ASSERT_EQ(area.m_doors.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const CDoorRecord& door = area.m_doors[size_t(i)].m_record;
        EXPECT_EQ(std::memcmp(wed->GetDoor(i), door.m_bytes.data() + CDoorRecord::kDoorIdOffset, 8), 0) << i;
    }
    EXPECT_NE(wed->GetSecondaryIndexTable(), nullptr);
    CResourceTiles* tiles = Demanded<CResourceTiles>("SAMPLE", 1003);
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->GetTileCount(), int(SampleArea::kTileCount));
    EXPECT_NE(tiles->GetTileData(SampleArea::kWater2), nullptr);

    // The three maps; the search map's classes agree with the walls and the doors.
    for (const char* name : {"SAMPLELM", "SAMPLEHT"}) {
        CResourceBitmap* map = Demanded<CResourceBitmap>(name, 1);
        ASSERT_NE(map, nullptr) << name;
        EXPECT_EQ(map->GetBitsPerPixel(), 8);
    }
    CResourceBitmap* search = Demanded<CResourceBitmap>("SAMPLESR", 1);
    ASSERT_NE(search, nullptr);
    int width = 0, height = 0;
    search->GetSize(width, height);
    EXPECT_EQ(width, SampleArea::kSearchColumns);
    EXPECT_EQ(height, SampleArea::kSearchRows);
    auto terrain = [&](int x, int y) { return search->GetPixelIndex(x, y) >> 4; };
    EXPECT_EQ(terrain(4 * 4, 10 * 64 / 12), SampleArea::kClassWall);  // the hall's south wall
    for (const SAreaDoor& door : area.m_doors)
        for (const CAreaVertex& cell : door.m_runs[3]) {  // closed cells
            EXPECT_LT(cell.m_nX, width);
            EXPECT_LT(cell.m_nY, height);
            EXPECT_EQ(terrain(cell.m_nX, cell.m_nY), SampleArea::kClassFloor) << cell.m_nX << "," << cell.m_nY;
        }
}
