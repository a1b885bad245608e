#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "resources/catalog_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "creature/records/creature_file_header.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "media/image/resource_bitmap.h"
#include "media/image/resource_tiles.h"
#include "media/video/display_mode.h"
#include "resources/objects/resource_types.h"
#include "resources/text/text_table.h"
#include "screens/world/screen_world.h"
#include "support/temp_dir.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "world/area_file/area_file.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "world/view/tile_set.h"
#include "writers/area_writer.h"
#include "writers/sample_area.h"
#include "writers/sample_yard.h"
#include "support/test_paths.h"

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
    EXPECT_EQ(area.m_songs.m_dayAmbient.View(), "SMPDAYAM");
    EXPECT_EQ(area.m_songs.m_nNightVolume, 60u);
    EXPECT_NE(Demanded<CResource>("SMPDAYAM", 4), nullptr) << "the day loop is in the installation";
    constexpr size_t kFirst = size_t(SampleArea::kFirstExploredRow) * SampleArea::kSightColumns;
    EXPECT_EQ(area.m_explored.size(), (size_t(SampleArea::kSightColumns) * SampleArea::kSightRows + 7) / 8);
    EXPECT_TRUE(IsCellExplored(area.m_explored, kFirst) && !IsCellExplored(area.m_explored, kFirst - 1));
    ASSERT_EQ(area.m_regions.size(), 6u);
    EXPECT_EQ(area.m_regions[0].m_record.GetField(CRegionRecord::kKindOffset, 2), 2u);
    // The meadow's west road: a travel region with the world-map flag.
    EXPECT_EQ(area.m_regions[3].m_record.GetField(CRegionRecord::kKindOffset, 2), 2u);
    EXPECT_EQ(area.m_regions[3].m_record.GetField(CRegionRecord::kFlagsOffset, 4), SampleArea::kWorldMapRegionFlag);
    EXPECT_EQ(area.m_regions[1].m_record.GetField(CRegionRecord::kKindOffset, 2), 0u);
    EXPECT_EQ(area.m_regions[2].m_record.GetField(CRegionRecord::kKindOffset, 2), 1u);
    EXPECT_EQ(area.m_regions[2].m_record.GetField(CRegionRecord::kInfoTextOffset, 4), SampleArea::kCarvingText);
    // The east door's lever: an info region used from its activation point, with its own script.
    const CRegionRecord& lever = area.m_regions[4].m_record;
    EXPECT_EQ(lever.GetField(CRegionRecord::kKindOffset, 2), 1u);
    EXPECT_EQ(lever.GetField(CRegionRecord::kFlagsOffset, 4), 0x400u);
    EXPECT_EQ(lever.GetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize), SampleArea::kEastLeverScript);
    EXPECT_EQ(lever.GetField(CRegionRecord::kActivationXOffset, 2), uint32_t(SampleArea::kEastLeverUseX));
    // The spark trap beside the chest: a trapped proximity region with its own script.
    const CRegionRecord& spark = area.m_regions[5].m_record;
    EXPECT_EQ(spark.GetField(CRegionRecord::kKindOffset, 2), 0u);
    EXPECT_EQ(spark.GetField(CRegionRecord::kTrappedOffset, 2), 1u);
    EXPECT_EQ(spark.GetText(CRegionRecord::kScriptOffset, CRegionRecord::kScriptSize), SampleArea::kSparkTrapScript);

    // The embedded creatures: the keeper, a creature file of a character animation, then the
    // gnawer, the hound, the fen witch, the lamplighter, the thistlecat, the brindlewing, the
    // scavenger, Sefa, the warden and the clerk, whose files the installation also holds, and the
    // gnawer's packmate, embedded only.
    ASSERT_EQ(area.m_actors.size(), 12u);
    EXPECT_TRUE(area.m_actors[11].m_record.IsEmbedded());
    EXPECT_EQ(area.m_actors[11].m_record.m_nMoveRestriction, 0u);
    EXPECT_EQ(area.m_actors[0].m_record.m_nMoveRestriction, SampleArea::kKeeperWanderRadius) << "the keeper's post";
    EXPECT_EQ(area.m_actors[2].m_record.m_creature.View(), "*MPLHOND");
    CResource* hound = Demanded<CResource>("SMPLHOND", 1009);
    ASSERT_NE(hound, nullptr) << "the hound is in the installation";
    EXPECT_EQ(std::vector<uint8_t>(hound->m_pData, hound->m_pData + hound->m_nSize), area.m_actors[2].m_creatureData);
    EXPECT_EQ(area.m_actors[3].m_record.m_creature.View(), "*MPLFENW");
    CResource* witch = Demanded<CResource>("SMPLFENW", 1009);
    ASSERT_NE(witch, nullptr) << "the fen witch is in the installation";
    EXPECT_EQ(std::vector<uint8_t>(witch->m_pData, witch->m_pData + witch->m_nSize), area.m_actors[3].m_creatureData);
    const char* const scenery[3] = {"SMPLLAMP", "SMPLCAT", "SMPLBIRD"};
    for (size_t i = 0; i < 3; ++i) {
        const SAreaActor& actor = area.m_actors[4 + i];
        EXPECT_TRUE(actor.m_record.IsEmbedded()) << scenery[i];
        CResource* file = Demanded<CResource>(scenery[i], 1009);
        ASSERT_NE(file, nullptr) << scenery[i];
        EXPECT_EQ(std::vector<uint8_t>(file->m_pData, file->m_pData + file->m_nSize), actor.m_creatureData)
            << scenery[i];
    }
    EXPECT_TRUE(area.m_actors[1].m_record.IsEmbedded());
    EXPECT_EQ(area.m_actors[1].m_record.m_creature.View(), "*MPLGNAW");
    CResource* gnawer = Demanded<CResource>("SMPLGNAW", 1009);
    ASSERT_NE(gnawer, nullptr) << "the gnawer is in the installation";
    EXPECT_EQ(std::vector<uint8_t>(gnawer->m_pData, gnawer->m_pData + gnawer->m_nSize), area.m_actors[1].m_creatureData);
    EXPECT_EQ(area.m_actors[7].m_record.m_creature.View(), "*MPLSCAV");
    CResource* scavenger = Demanded<CResource>("SMPLSCAV", 1009);
    ASSERT_NE(scavenger, nullptr) << "the scavenger is in the installation";
    EXPECT_EQ(std::vector<uint8_t>(scavenger->m_pData, scavenger->m_pData + scavenger->m_nSize),
              area.m_actors[7].m_creatureData);
    const char* const townsfolk[3] = {"SMPLSEFA", "SMPLWARD", "SMPLCLRK"};
    for (size_t i = 0; i < 3; ++i) {
        const SAreaActor& actor = area.m_actors[8 + i];
        EXPECT_EQ(actor.m_record.m_creature.View(), "*" + std::string(townsfolk[i] + 1)) << townsfolk[i];
        CResource* file = Demanded<CResource>(townsfolk[i], 1009);
        ASSERT_NE(file, nullptr) << townsfolk[i] << " is in the installation";
        EXPECT_EQ(std::vector<uint8_t>(file->m_pData, file->m_pData + file->m_nSize), actor.m_creatureData)
            << townsfolk[i];
    }
    EXPECT_TRUE(area.m_actors[0].m_record.IsEmbedded());
    CCreatureFileHeader creature;
    CByteReader reader(area.m_actors[0].m_creatureData, "embedded creature");
    ASSERT_TRUE(creature.Read(reader));
    EXPECT_EQ(creature.m_storedStats.m_nAnimationId & 0xFFFF, SampleArea::kAnimationId);

    // Tile map and tile set: the doors' tile groups are the tile map's door records, and the
    // gate's the third.
    CResourceTileMap* wed = Demanded<CResourceTileMap>("SAMPLE", 1001);
    ASSERT_NE(wed, nullptr);
    EXPECT_EQ(wed->GetOverlayCount(), 2);
    ASSERT_EQ(wed->GetDoorCount(), 4);
    EXPECT_EQ(std::memcmp(wed->GetDoor(2), SampleArea::kGateGroup, 6), 0);
    // The hall's two doors, then the store room's secret one, whose group follows the gate's.
    ASSERT_EQ(area.m_doors.size(), 3u);
    for (const auto [record, group] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 3}}) {
        const CDoorRecord& door = area.m_doors[size_t(record)].m_record;
        EXPECT_EQ(std::memcmp(wed->GetDoor(group), door.m_bytes.data() + CDoorRecord::kDoorIdOffset, 8), 0) << record;
    }
    EXPECT_EQ(area.m_doors[2].m_record.GetField(CDoorRecord::kFlagsOffset, 4) & CGameDoor::kFlagSecret, CGameDoor::kFlagSecret);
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

namespace {

// The sample installation with the application and its game, as the game's area loader finds the
// area: the resource demanded through the catalog and handed to a new area of a free slot.
class SampleAreaLoadTest : public SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        GetObjectIdTable().Empty();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
    }
    void TearDown() override {
        m_app.reset();
        GetObjectIdTable().Empty();
        SampleInstallationTest::TearDown();
    }
    // A sample area (SAMPLE unless named) in a slot of the game.
    CGameArea* Load(const char* name = "SAMPLE", int slot = 0) {
        CResourceArea* resource = Demanded<CResourceArea>(name, 1010);
        if (resource == nullptr) return nullptr;
        auto* area = new CGameArea(uint8_t(slot));
        m_app->GetGame()->m_apAreas[slot] = area;
        area->m_resName = CResourceName(name);
        EXPECT_TRUE(area->LoadFromResource(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), name));
        return area;
    }
    static const CAreaEntrance* EntranceNamed(const CGameArea& area, const CTextString& name) {
        for (CPointerList::Position p = area.m_lEntrances.GetHeadPosition(); p != nullptr;) {
            const auto* e = static_cast<const CAreaEntrance*>(area.m_lEntrances.GetNext(p));
            if (e->m_sName == name) return e;
        }
        return nullptr;
    }
    template <class T>
    T* Named(CGameArea& area, const char* name) {
        const CVariableRecord* record = area.m_cObjectNames.Find(name);
        EXPECT_NE(record, nullptr) << name;
        return record != nullptr ? dynamic_cast<T*>(FindObjectById(record->m_nValue)) : nullptr;
    }
    std::unique_ptr<CVastelHollin> m_app;
};

// The same with the sample's menus, in engine mode 3 on a 1024 x 768 screen.
class SampleAreaMenusTest : public SampleAreaLoadTest {
protected:
    void SetUp() override {
        SampleAreaLoadTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        m_nOldWidth = g_nLogicalWidth;
        m_nOldHeight = g_nLogicalHeight;
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        m_app->LoadMenus();
    }
    void TearDown() override {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
        UIClearMenus();
        g_nLogicalWidth = m_nOldWidth;
        g_nLogicalHeight = m_nOldHeight;
        g_nEngineMode = m_nOldMode;
        SampleAreaLoadTest::TearDown();
    }
    int m_nOldMode = 3;
    uint16_t m_nOldWidth = 0, m_nOldHeight = 0;
};

}  // namespace

// The action bar as the world screen opens it: scrolled as far as it goes, the view shows the
// area's southern edge and its exit strip above the bar, and a click there reaches the world.
TEST_F(SampleAreaMenusTest, TheViewScrollsTheExitStripAndTheSouthernEdgeAboveTheActionBar) {
    ASSERT_TRUE(UIPushMenu("WORLD_ACTIONBAR"));
    EXPECT_TRUE(UIIsMenuOnStack("WORLD_ACTIONBAR_LEFT")) << "the bar comes with the menu the world screen opens";
    const CUIMenu* bar = UIFindMenu("WORLD_ACTIONBAR_LEFT", 0, 0);
    ASSERT_NE(bar, nullptr);
    const UIRect barRect = UIGetMenuInputRect(*bar, UIGetSafeZone());
    ASSERT_GT(barRect.height, 0);
    EXPECT_EQ(barRect.y + barRect.height, 768) << "along the bottom";

    CGameArea* area = Load();
    ASSERT_NE(area, nullptr);
    const auto* exit = Named<CGameTrigger>(*area, "SampleSouthExit");
    ASSERT_NE(exit, nullptr);
    CVelmora& view = area->m_cViewport;
    ASSERT_FLOAT_EQ(view.m_fZoom, 1.0f);
    ASSERT_TRUE(view.SetScreenRect(CRectangle{0, 0, 1024, 768}));
    const int32_t width = view.m_nAreaWidth, height = view.m_nAreaHeight;
    const CRectangle& strip = exit->m_rBox;
    struct Case {
        const char* what;
        CPosition scrollTo, world;
    };
    const Case cases[] = {
        {"the strip's north-west corner", {0, 100000}, {strip.left, strip.top}},
        {"the strip's south-east corner", {0, 100000}, {strip.right - 1, strip.bottom - 1}},
        {"the area's south-west corner", {0, 100000}, {0, height - 1}},
        {"the area's south-east corner", {100000, 100000}, {width - 1, height - 1}},
        {"the area's north-east corner", {100000, 0}, {width - 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.SetViewPosition(c.scrollTo.x, c.scrollTo.y, true);
        const CPosition screen = view.WorldToScreen(c.world);
        ASSERT_GE(screen.x, 0);
        EXPECT_LT(screen.y, barRect.y) << "under the bar";
        // The pointer resting there is over the world, not over a menu item.
        m_app->m_ptPointer = screen;
        const CPosition back = view.ScreenToWorld(screen);
        EXPECT_EQ(back.x, c.world.x);
        EXPECT_EQ(back.y, c.world.y);
    }
    // Over the bar, a click is the bar's.
    m_app->m_ptPointer = CPosition{barRect.x + 400, barRect.y + barRect.height / 2};
    EXPECT_EQ(view.ScreenToWorld(m_app->m_ptPointer).x, -1);

    // The bar closes with it.
    ASSERT_TRUE(UIPopMenu("WORLD_ACTIONBAR"));
    EXPECT_FALSE(UIIsMenuOnStack("WORLD_ACTIONBAR_LEFT"));
    view.SetViewPosition(0, 100000, true);
    EXPECT_EQ(view.GetViewPosition().y, height - 768);
}

// Until a second area exists the way out of the meadow leads back into it, to an entry point of
// its own on the southern edge, where an arrival stands on walkable ground beside the strip.
TEST_F(SampleAreaLoadTest, TheSouthExitLeadsToAnEntryPointOnTheSouthernEdge) {
    CGameArea* area = Load();
    ASSERT_NE(area, nullptr);
    const auto* exit = Named<CGameTrigger>(*area, "SampleSouthExit");
    ASSERT_NE(exit, nullptr);
    // The exit takes the gathered party into the yard; the hall's own south entrance stays the
    // yard's way back.
    EXPECT_EQ(exit->m_destinationArea, CResourceName(SampleYard::kAreaName));
    EXPECT_STREQ(exit->m_sDestinationEntrance.c_str(), SampleArea::kYardFromHall);
    EXPECT_EQ(exit->m_dwFlags & 0x4004u, 0x4u);
    const CAreaEntrance* entrance = nullptr;
    for (CPointerList::Position p = area->m_lEntrances.GetHeadPosition(); p != nullptr;) {
        const auto* e = static_cast<const CAreaEntrance*>(area->m_lEntrances.GetNext(p));
        if (e->m_sName == CTextString(SampleArea::kSouthExitEntrance)) entrance = e;
    }
    ASSERT_NE(entrance, nullptr);
    const CPosition at = entrance->m_point;
    EXPECT_LE(area->m_cViewport.m_nAreaHeight - at.y, 64) << at.y;
    int16_t used = 0;
    EXPECT_NE(area->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(at), CPathGrid::kWalkTable, used, false),
              CPathGrid::kImpassable);
    EXPECT_FALSE(exit->ContainsPoint(at));
    // Not the new game's start point in the hall.
    CTextTable start;
    start.Load("STARTARE");
    const int startX = std::atoi(start.GetAt("VALUE", "START_XPOS").c_str());
    const int startY = std::atoi(start.GetAt("VALUE", "START_YPOS").c_str());
    ASSERT_GT(startY, 0);
    EXPECT_GT(std::abs(at.y - startY) + std::abs(at.x - startX), 256);
}

// The yard: its two entrances on their edges, on open ground and outside its exit, whose way back
// names an entrance the hall has; its husk off the lanes.
TEST_F(SampleAreaLoadTest, TheYardHasItsEntrancesOnItsEdgesAndItsNorthExitLeadsBackToTheHall) {
    CGameArea* yard = Load("SMPLYARD", 1);
    ASSERT_NE(yard, nullptr);
    ASSERT_TRUE(yard->m_bLoaded);
    EXPECT_EQ(yard->m_cViewport.m_nAreaWidth, 20 * 64);
    EXPECT_EQ(yard->m_cViewport.m_nAreaHeight, 12 * 64);
    const auto* exit = Named<CGameTrigger>(*yard, "YardNorthExit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->m_destinationArea, CResourceName("SAMPLE"));
    struct Case { const char* name; bool north; };
    for (const Case c : {Case{"FromHall", true}, Case{"FromWest", false}}) {
        const CAreaEntrance* entrance = EntranceNamed(*yard, CTextString(c.name));
        ASSERT_NE(entrance, nullptr) << c.name;
        const CPosition at = entrance->m_point;
        EXPECT_LE(c.north ? at.y : at.x, 128) << c.name;
        int16_t used = 0;
        EXPECT_NE(yard->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(at), CPathGrid::kWalkTable, used, false),
                  CPathGrid::kImpassable) << c.name;
        EXPECT_FALSE(exit->ContainsPoint(at)) << c.name;
    }
    // The rattling husk: a neutral undead for a priest to turn, on open ground well off both lanes.
    auto* husk = Named<CGameSprite>(*yard, "RattlingHusk");
    ASSERT_NE(husk, nullptr);
    EXPECT_EQ(husk->GetObjectSpecifier().m_general, 4);
    EXPECT_EQ(husk->GetObjectSpecifier().m_EA, 128);
    int16_t used = 0;
    EXPECT_NE(yard->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(husk->m_pos), CPathGrid::kWalkTable, used, false),
              CPathGrid::kImpassable);
    EXPECT_GT(std::abs(husk->m_pos.x - (SampleYard::kLaneColumn * 64 + 32)), 192);
    EXPECT_GT(std::abs(husk->m_pos.y - (SampleYard::kWestLaneRow * 64 + 32)), 64);
    CGameArea* hall = Load("SAMPLE", 0);
    ASSERT_NE(hall, nullptr);
    EXPECT_NE(EntranceNamed(*hall, exit->m_sDestinationEntrance), nullptr) << exit->m_sDestinationEntrance.c_str();
}

TEST_F(SampleInstallationTest, TheDaySongIsListedAndThePickMarkersHaveSixSequences) {
    CResourceArea* resource = Demanded<CResourceArea>("SAMPLE", 1010);
    ASSERT_NE(resource, nullptr);
    CAreaFile area;
    ASSERT_TRUE(ReadAreaFile(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE.ARE", area));
    CTextTable songs;
    songs.Load("SongList");
    const int day = area.m_songs.m_songs[0];
    ASSERT_GE(day, 0);
    EXPECT_STREQ(songs.GetAtIndex(1, day).c_str(), "day.mus");
    EXPECT_TRUE(std::filesystem::exists("music/day.mus"));
    EXPECT_TRUE(std::filesystem::exists("music/dy/dyone.acm"));
    EXPECT_TRUE(std::filesystem::exists("music/dy/dytwo.acm"));

    CCellAnimation* pick = Demanded<CCellAnimation>("WMPICKL", 1000);
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->Layout().CycleCount(), 6);
    for (int sequence = 0; sequence < 6; ++sequence) EXPECT_NE(pick->GetFrame(sequence, 0), nullptr) << sequence;
}

TEST_F(SampleAreaLoadTest, TheSampleAreaLoadsWithWhatTheWriterPutIn) {
    CVelGame& game = *m_app->GetGame();
    CResourceArea* resource = Demanded<CResourceArea>("SAMPLE", 1010);
    ASSERT_NE(resource, nullptr);
    auto* area = new CGameArea(0);
    game.m_apAreas[0] = area;
    area->m_resName = CResourceName("SAMPLE");
    ASSERT_TRUE(area->LoadFromResource(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE"));
    EXPECT_TRUE(area->m_bLoaded);

    // Header: the tile map, outdoor with weather, rain 10; rest movies.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area->m_header), 6), "SAMPLE");
    EXPECT_EQ(area->GetAreaTypeFlags(), 0x05);
    EXPECT_EQ(area->m_header[0x4A - 8], 10);
    EXPECT_EQ(area->m_restMovieNight, CResourceName("SAMPLERN"));
    // Songs by type: day 1, night 2, battle 3.
    int32_t songs[4] = {};
    std::memcpy(songs, area->m_songs, sizeof songs);
    EXPECT_EQ(songs[0], 1);
    EXPECT_EQ(songs[1], 2);
    EXPECT_EQ(songs[2], -1);
    EXPECT_EQ(songs[3], 3);
    // Entrances and variables.
    ASSERT_EQ(area->m_lEntrances.GetCount(), 2);
    const auto* second = static_cast<const CAreaEntrance*>(area->m_lEntrances.GetTail());
    EXPECT_STREQ(second->m_sName.c_str(), "Entry2");
    EXPECT_EQ(second->m_point.x, 608);
    EXPECT_EQ(second->m_point.y, 480);
    EXPECT_EQ(area->m_cVariables.GetInt("SAMPLE_BELL", -1), 1);
    EXPECT_EQ(area->m_cVariables.GetInt("SAMPLE_LEVER", -1), 0);
    // The keeper, by its script name, in the main layer its character animation names.
    const CVariableRecord* keeper = area->m_cObjectNames.Find("SampleKeeper");
    ASSERT_NE(keeper, nullptr);
    CGameEntity* object = FindObjectById(keeper->m_nValue);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetObjectType(), 0x31);
    EXPECT_EQ(object->m_pos.x, 608);
    EXPECT_EQ(object->m_pos.y, 800);
    EXPECT_NE(area->m_lPendingAdd[0].Find(LayerEntry(object->m_id)), nullptr);
    EXPECT_EQ(static_cast<CGameSprite*>(object)->GetStoredAnimationId() & 0xFFFF, SampleArea::kAnimationId);
    // Map sizes and the tile sets.
    EXPECT_EQ(area->m_cSearchMap.m_nGridWidth, SampleArea::kSearchColumns);
    EXPECT_EQ(area->m_cSearchMap.m_nGridHeight, SampleArea::kSearchRows);
    EXPECT_EQ(area->m_cViewport.m_nAreaWidth, SampleArea::kColumns * 64);
    EXPECT_EQ(area->m_cViewport.m_nAreaHeight, SampleArea::kRows * 64);
    EXPECT_EQ(area->m_cSightMap.m_nWidth, SampleArea::kSightColumns);
    EXPECT_EQ(area->m_cSightMap.m_nHeight, SampleArea::kSightRows);
    EXPECT_EQ(area->m_cViewport.m_apTileSets[0]->GetTileCount(), int(SampleArea::kTileCount));
    EXPECT_EQ(area->m_cViewport.m_apTileSets[1]->GetTileCount(), int(SampleArea::kTileCount));
    EXPECT_EQ(area->m_nLightMapCellWidth, 16);
    EXPECT_EQ(area->m_nLightMapCellHeight, 16);

    // The explored bits exported again and decoded by the independent tool: the southern half.
    std::vector<uint8_t> mask;
    area->m_cSightMap.ExportExplored(mask);
    CAreaBuilder b("SAMPLE");
    b.Area().m_explored = mask;
    b.Area().m_header.m_nExploredSize = uint32_t(mask.size());
    const std::vector<uint8_t> image = b.Write();
    ASSERT_FALSE(image.empty());
    test::TempDir dir;
    ASSERT_TRUE(test::WriteFile(dir / "explored.are", std::string(image.begin(), image.end())));
    std::string json;
    ASSERT_EQ(test::RunCommand(std::string("python3 ") + test::SourceDir() + "/tests/world/are_tool.py dump " +
                                   dir / "explored.are",
                               json),
              0);
    std::string cells;
    const size_t total = size_t(SampleArea::kSightColumns) * SampleArea::kSightRows;
    for (size_t cell = size_t(SampleArea::kFirstExploredRow) * SampleArea::kSightColumns; cell < total; ++cell)
        cells += (cells.empty() ? "" : ", ") + std::to_string(cell);
    const std::string expected =
        "\"explored\": {\"cells\": [" + cells + "], \"size\": " + std::to_string((total + 7) / 8) + "}";
    EXPECT_NE(json.find(expected), std::string::npos) << json.substr(0, 400);
}

// The hall's doors and chest as the loader builds them from the sample: the south door closed and
// unlocked with its own sounds and its travel region off, the east door locked with no key, the
// chest's items and its table's three rows, the floor's pile, and the texts a locked door shows.
TEST_F(SampleAreaLoadTest, TheHallsDoorsAndChest) {
    CVelGame& game = *m_app->GetGame();
    CResourceArea* resource = Demanded<CResourceArea>("SAMPLE", 1010);
    ASSERT_NE(resource, nullptr);
    auto* area = new CGameArea(0);
    game.m_apAreas[0] = area;
    area->m_resName = CResourceName("SAMPLE");
    ASSERT_TRUE(area->LoadFromResource(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)), "SAMPLE"));
    auto named = [&](const char* name) {
        const CVariableRecord* record = area->m_cObjectNames.Find(name);
        EXPECT_NE(record, nullptr) << name;
        return record != nullptr ? FindObjectById(record->m_nValue) : nullptr;
    };
    auto* south = dynamic_cast<CGameDoor*>(named("SampleSouthDoor"));
    auto* east = dynamic_cast<CGameDoor*>(named("SampleEastDoor"));
    auto* exit = dynamic_cast<CGameTrigger*>(named("SampleSouthExit"));
    auto* chest = dynamic_cast<CGameContainer*>(named("SampleChest"));
    ASSERT_TRUE(south && east && exit && chest);
    EXPECT_FALSE(south->IsOpen());
    EXPECT_EQ(south->m_dwFlags & CGameDoor::kFlagLocked, 0u);
    EXPECT_EQ(south->m_openSound.View(), SampleArea::kDoorOpenSound);
    EXPECT_EQ(south->m_closeSound.View(), SampleArea::kDoorCloseSound);
    EXPECT_NE(exit->m_dwFlags & CGameTrigger::kFlagDoorClosed, 0u);
    EXPECT_FALSE(east->IsOpen());
    EXPECT_NE(east->m_dwFlags & CGameDoor::kFlagLocked, 0u);
    EXPECT_FALSE(east->m_key.IsSet());
    EXPECT_FALSE(east->m_openSound.IsSet());
    // Every sound the doors can play is in the installation.
    for (const char* sound : {SampleArea::kDoorOpenSound, SampleArea::kDoorCloseSound, "AMB_D03A", "AMB_D03B", "AMB_D04A", "AMB_D04B"})
        EXPECT_NE(Demanded<CResource>(sound, 4), nullptr) << sound;

    EXPECT_EQ(chest->m_nContainerType, 2);
    EXPECT_EQ(chest->m_scriptName.View(), SampleArea::kChestScript);
    // The table's rows take its place; the wizard's primer and the talking stone follow them.
    const char* names[] = {"MANTLE01", "TONIC01", "COPPER", "SHAFT01", "TONIC01", "VMDARTPR", "VMSTONE1"};
    const int uses[] = {1, 2, 40, 12, 1, 1, 0};
    ASSERT_EQ(chest->m_items.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(chest->m_items[i]->GetResRef().View(), names[i]) << i;
        EXPECT_EQ(chest->m_items[i]->GetRawUsage(0), uses[i]) << i;
    }
    // The table's last row leaves its second and third uses, expiry and flags out: they read as
    // the table's default 0 (a stackable item then counts at least one of each use).
    EXPECT_EQ(chest->m_items[4]->GetRawUsage(1), 1);
    EXPECT_EQ(chest->m_items[4]->GetExpiry(), 0);
    EXPECT_EQ(chest->m_items[4]->m_dwFlags & ~CItemInstance::kIdentified, 0u);
    // The pile on the hall floor, written without a box: the loader gives it the search-map cell
    // of its point and the use point in that cell's middle; the arrows, the bow, gold and the
    // strongbox's key.
    auto* pile = dynamic_cast<CGameContainer*>(named("SampleHallPile"));
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->m_nContainerType, CGameContainer::kTypePile);
    const int cellLeft = SampleArea::kPileX & ~15, cellTop = SampleArea::kPileY / 12 * 12;
    const CRectangle& box = pile->m_rBox;
    EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}),
              (std::vector<int>{cellLeft, cellTop, cellLeft + 16, cellTop + 12}));
    EXPECT_TRUE(pile->m_ptUse.EqualsXY(cellLeft + 7, cellTop + 5));
    std::string contents;
    for (const auto& item : pile->m_items)
        contents += std::string(item->GetResRef().View()) + "x" + std::to_string(item->GetRawUsage(0)) + " ";
    EXPECT_EQ(contents, std::string("SHAFT01x6 BOW01x1 MISC07x75 ") + SampleArea::kStrongboxKey + "x1 ");

    // The strongbox: a chest locked with that key, trapped with a findable trap that does not
    // reset, running its own trap script.
    auto* strongbox = dynamic_cast<CGameContainer*>(named("SampleStrongbox"));
    ASSERT_NE(strongbox, nullptr);
    EXPECT_EQ(strongbox->m_nContainerType, 2);
    EXPECT_EQ(strongbox->m_dwFlags, CGameContainer::kFlagLocked);
    EXPECT_EQ(strongbox->m_key.View(), SampleArea::kStrongboxKey);
    EXPECT_NE(strongbox->m_nTrapped, 0);
    EXPECT_EQ(strongbox->m_nTrapDetected, 0);
    EXPECT_GT(strongbox->m_nTrapDetection, 0);
    EXPECT_LT(strongbox->m_nTrapDetection, 100);
    EXPECT_EQ(strongbox->m_scriptName.View(), SampleArea::kStrongboxScript);
    ASSERT_NE(strongbox->m_scripts[0], nullptr) << "the trap script is in the installation";
    EXPECT_EQ(strongbox->CountItems(), 2);
    EXPECT_TRUE(strongbox->m_rBox.PtInRect(SampleArea::kStrongboxColumn * 64 + 32, SampleArea::kStrongboxRow * 64 + 38));
    EXPECT_NE(Demanded<CResource>(SampleArea::kStrongboxKey, 1005), nullptr) << "the key is an item of the installation";

    m_app->LoadStrings();
    EXPECT_STREQ(FetchString(CGameDoor::kTextLockedNoKey).c_str(), "The door is locked.");
    EXPECT_STREQ(FetchString(CGameDoor::kTextNeedsKey).c_str(), "You need the key to open this door.");
}

namespace {

// The scavenger's cache, opened: its script takes the scavenger's droppable draught into it once
// and leaves the club, which cannot be dropped.
TEST_F(SampleAreaLoadTest, TheScavengersCacheTakesItsDroppableDraughtWhenOpened) {
    CGameArea* area = Load();
    ASSERT_NE(area, nullptr);
    auto* cache = Named<CGameContainer>(*area, SampleArea::kCacheName);
    auto* scavenger = Named<CGameSprite>(*area, "ReedScavenger");
    ASSERT_TRUE(cache && scavenger);
    EXPECT_EQ(cache->m_scriptName.View(), SampleArea::kCacheScript);
    EXPECT_EQ(cache->CountItems(), 0);
    ASSERT_NE(scavenger->GetItemInSlot(20), nullptr);
    ASSERT_NE(scavenger->GetItemInSlot(10), nullptr);
    CVelGame& game = *m_app->GetGame();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        cache->SpringTrapOnOpen(scavenger->GetObjectSpecifier());
        cache->ProcessScripts(true);
        for (int step = 0; step < 8; ++step) {
            cache->ProcessActions();
            m_app->GetMessageRouter().ProcessMessages();
        }
        ASSERT_EQ(cache->CountItems(), 1) << "the first opening only";
        EXPECT_EQ(cache->GetItem(0)->GetResRef().View(), "TONIC01");
        EXPECT_EQ(scavenger->GetItemInSlot(20), nullptr);
        ASSERT_NE(scavenger->GetItemInSlot(10), nullptr);
        EXPECT_EQ(scavenger->GetItemInSlot(10)->GetResRef().View(), "SCAVCLUB");
        EXPECT_EQ(game.m_globalVariables->GetInt("SCAVENGER_STASHED", -1), 1);
    }
}

// The hall chest, opened: its script adds the coins once, as a gold stack at the end of its
// items, which the container panel shows as "MISC07".
TEST_F(SampleAreaLoadTest, TheHallChestGainsItsCoinsTheFirstTimeItIsOpened) {
    CGameArea* area = Load();
    ASSERT_NE(area, nullptr);
    auto* chest = Named<CGameContainer>(*area, "SampleChest");
    auto* scavenger = Named<CGameSprite>(*area, "ReedScavenger");
    ASSERT_TRUE(chest && scavenger);
    ASSERT_NE(chest->m_scripts[0], nullptr) << "the chest's script is in the installation";
    const int before = chest->CountItems();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        chest->SpringTrapOnOpen(scavenger->GetObjectSpecifier());
        chest->ProcessScripts(true);
        for (int step = 0; step < 8; ++step) {
            chest->ProcessActions();
            m_app->GetMessageRouter().ProcessMessages();
        }
        ASSERT_EQ(chest->CountItems(), before + 1) << "the first opening only";
        const CItemInstance* coins = chest->GetItem(before);
        ASSERT_NE(coins, nullptr);
        EXPECT_EQ(coins->GetResRef().View(), "MISC07");
        EXPECT_EQ(coins->GetRawUsage(0), SampleArea::kChestCoins);
    }
}

// The yard's gate in the east hedge: closed on its cell, locked without a key, its lock the
// unpickable 100 and its text ours; the closed gate blocks its cell and the thief's place west of
// it is open ground.
TEST_F(SampleAreaLoadTest, TheYardGateIsLockedForGoodWithItsOwnText) {
    CGameArea* yard = Load(SampleYard::kAreaName, 1);
    ASSERT_NE(yard, nullptr);
    auto* gate = Named<CGameDoor>(*yard, SampleYard::kGateName);
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->IsOpen());
    EXPECT_NE(gate->m_dwFlags & CGameDoor::kFlagLocked, 0u);
    EXPECT_FALSE(gate->m_key.IsSet());
    EXPECT_EQ(gate->m_nLockDifficulty, 100u);
    EXPECT_EQ(gate->m_nLockpickString, SampleYard::kGateText);
    int16_t used = 0;
    const auto cost = [&](int x, int y) {
        return yard->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(CPosition{x, y}), CPathGrid::kWalkTable, used, false);
    };
    EXPECT_EQ(cost(SampleYard::kGateLeft + 32, SampleYard::kGateTop + 32), CPathGrid::kImpassable);
    EXPECT_NE(cost(SampleYard::kGateAccessX, SampleYard::kGateAccessY), CPathGrid::kImpassable);
    m_app->LoadStrings();
    EXPECT_STREQ(FetchString(int32_t(SampleYard::kGateText)).c_str(), "Rust has welded this gate's lock; no pick will turn it.");
}

}  // namespace
