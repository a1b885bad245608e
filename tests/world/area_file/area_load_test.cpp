/*
 * Exercises the loading of an area from an area-file image held in memory, and the tile cache its
 * viewport draws on. A typical test describes an area with a builder, writes it to bytes, hands
 * them to the fixture's Load and then inspects the area, its queues and the object id table. The
 * fixture installs maps and tables before the game starts; a test that installs further files
 * calls dimmInit() before it loads. The clock and the engine mode are shared state, set before the
 * load that depends on them. Loaded objects wait in per-layer queues until UpdateObjectLists(), so
 * the helpers look there.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "game/game_fixture.h"
#include "animation/animation_factory.h"
#include "core/app/engine_mode.h"
#include "creature/records/creature_file_header.h"
#include "game/object_id_table.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_types.h"
#include "script/compiled_script.h"
#include "projectiles/missile_area.h"
#include "support/log_capture.h"
#include "world/area_file/area_file.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_marker_layer.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_grid.h"
#include "world/objects/tile_group_switch.h"
#include "world/view/tile_set.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/projectile_writer.h"
#include "writers/sample_area.h"
#include "writers/tile_map_writer.h"

namespace test {
namespace {

// Built from the iterator range, so zero bytes inside the binary data are kept and do not end the
// string.
std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Animation types the loading tests place: one that lies down and one that does not, both asking
// for the main layer, and one asking for layer 2.
class StandingAnimation : public PlainAnimation {
public:
    using PlainAnimation::PlainAnimation;
    bool CanLieDown() override { return false; }
};
class FrontAnimation : public PlainAnimation {
public:
    using PlainAnimation::PlainAnimation;
    int32_t GetListType() override { return 2; }
};
constexpr uint16_t kLyingId = 0x7F01;     // monster: lies down, main layer
constexpr uint16_t kStandingId = 0x9001;  // large monster: cannot lie down, main layer
constexpr uint16_t kFrontId = 0xA001;     // large monster of 16 directions: layer 2

// The sample area's maps and tile map under the stem "SAMPLE", a game, and area files of our own
// over that stem.
class AreaLoadTest : public GameTest {
protected:
    // The files and the animation makers are in place before Start(), which therefore comes last.
    // The stem inside an area image selects among these files, so a new stem needs at least a .wed
    // and an "LM" bitmap here or in the test, or its load fails.
    void SetUp() override {
        GameTest::SetUp();
        const SSampleArea sample = MakeSampleArea();
        Install("override/SAMPLE.tis", Str(sample.m_tileSet));
        Install("override/SAMPLE.wed", Str(sample.m_tileMap));
        Install("override/SAMPLELM.bmp", Str(sample.m_lightMap));
        Install("override/SAMPLEHT.bmp", Str(sample.m_heightMap));
        Install("override/SAMPLESR.bmp", Str(sample.m_searchMap));
        // Stems without light map, without tile map, and with nothing but both.
        Install("override/NOLMAP.wed", Str(sample.m_tileMap));
        Install("override/NOWEDLM.bmp", Str(sample.m_lightMap));
        Install("override/BARE.wed", Str(sample.m_tileMap));
        Install("override/BARELM.bmp", Str(sample.m_lightMap));
        // Both tables are keyed by the area's name, not by its stem. MASTER1 is the one master
        // area, and TESTAREA, the default name in Load, gets the node value 777 that the header
        // test reads back.
        Install("override/MASTAREA.2da", "2DA V1.0\n0\n   VALUE\nMASTER1 1\n");
        Install("override/AREANODE.2da", "2DA V1.0\n0\n   VALUE\nTESTAREA 777\n");
        // SetAnimationTypeMaker returns the maker it replaces. The three old ones are kept by
        // index, and TearDown must put each back under the same type, since the registrations are
        // not part of the fixture object.
        m_oldMakers[0] = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new PlainAnimation(id));
        });
        m_oldMakers[1] = SetAnimationTypeMaker(EAnimationType::kMonsterLarge, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new StandingAnimation(id));
        });
        m_oldMakers[2] = SetAnimationTypeMaker(EAnimationType::kMonsterLarge16, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new FrontAnimation(id));
        });
        Start();
    }
    // The game is torn down first, while the test makers are still registered; the old makers
    // return after that.
    void TearDown() override {
        GameTest::TearDown();
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMakers[0]);
        SetAnimationTypeMaker(EAnimationType::kMonsterLarge, m_oldMakers[1]);
        SetAnimationTypeMaker(EAnimationType::kMonsterLarge16, m_oldMakers[2]);
    }

    // By default a living creature whose ea of 255 does not make it an ally. Passing 0 for
    // hitPoints gives a dead one, which the layer test relies on.
    static SCreatureFile Creature(uint16_t animation, int16_t hitPoints = 10, uint8_t ea = 255) {
        SCreatureFile c;
        c.HitPoints(hitPoints, 10).Animation(animation).Identity(ea, 0, 0, 2, 0, 1, 0);
        return c;
    }

    // Loads the image into a new area of slot 0, named as given.
    CGameArea* Load(const std::vector<uint8_t>& image, const char* name = "TESTAREA") {
        // The area's name and the stem in the image are separate: the name picks table rows, the
        // stem picks maps and tile map. The outcome goes into m_bLoadResult because a gtest ASSERT
        // cannot be used in a function that returns a value; callers assert it before they trust
        // the area's contents.
        CGameArea* area = NewArea(0, name);
        m_bLoadResult = area->LoadFromResource(image, name);
        return area;
    }
    // The ids queued for a layer, in order.
    static std::vector<int32_t> Queued(const CGameArea& area, int layer) {
        // GetNext returns the entry at p and moves p on, so the loop has no step of its own and
        // ends when p becomes null. Objects already taken into the layers by UpdateObjectLists()
        // are not listed.
        std::vector<int32_t> ids;
        for (CPointerList::Position p = area.m_lPendingAdd[layer].GetHeadPosition(); p;)
            ids.push_back(LayerId(area.m_lPendingAdd[layer].GetNext(p)));
        return ids;
    }
    template <class T = CGameEntity>
    static T* Object(int32_t id) {
        // An id that is not found and an object of another class both give null. Callers use this
        // as a type filter over mixed queues, and as the failure case when a name lookup has
        // fallen back to -1.
        CGameEntity* object = nullptr;
        return GetObjectIdTable().Lookup(id, object) == CObjectIdTable::kDone ? dynamic_cast<T*>(object) : nullptr;
    }
    // The creatures queued for a layer.
    static std::vector<CGameSprite*> Creatures(const CGameArea& area, int layer) {
        // Skips what else is queued on the layer, such as the marker layers and the script runner,
        // and keeps the queue's order, so the result follows the order in which the creatures were
        // added.
        std::vector<CGameSprite*> out;
        for (int32_t id : Queued(area, layer))
            if (auto* c = Object<CGameSprite>(id)) out.push_back(c);
        return out;
    }

    // Overwritten by each Load. A direct call to LoadFromResource leaves it alone, so such calls
    // check their own return value.
    bool m_bLoadResult = false;
    AnimationTypeMaker m_oldMakers[3] = {};
};

// Gives the header, songs, rest block, variables and entrances recognisable values and checks that
// each arrives in its own field. The values differ from one another so that a read from a
// neighbouring offset shows up.
TEST_F(AreaLoadTest, TheHeaderMapsViewportAndBlocksComeFromTheFile) {
    CAreaBuilder b("SAMPLE");
    CAreaFile& a = b.Area();
    a.m_header.SetAreaFlags(1);
    // m_block holds the header from file offset 8 on, so a field at file offset 0x48 is found at
    // index 0x48 - 8.
    a.m_header.m_block[0x48 - 8] = 0x05;  // outdoor, weather
    a.m_header.m_block[0x50 - 8] = 0x33;  // lightning: not the area type
    a.m_header.m_block[0x52 - 8] = 0;     // overlay alpha 0 draws as 128
    a.m_header.m_restMovieDay = CResourceName("RESTDAY");
    const int32_t songs[] = {4, 5, -1, 6, -1, -1, -1, -1, -1, -1};
    b.SetSongs(songs, "DAYLOOP", 150, "NITELOOP", 40);
    a.m_restInterruptions[7] = 0x5A;
    b.AddVariable("TEST_COUNT", 12);
    // Marks one byte of the entrance's kept bytes, to show that they travel with the entrance
    // along with the named fields.
    b.AddEntrance("Gate", 100, 200, 4).m_kept[65] = 0x77;
    b.AddEntrance("Well", 300, 400, 12);
    CGameArea* area = Load(b.Write());
    ASSERT_TRUE(m_bLoadResult);
    EXPECT_TRUE(area->m_bLoaded);
    // The stored header stays as it was in the file: the overlay alpha byte is still 0 here, while
    // the derived m_nOverlayAlpha below holds 128.
    EXPECT_EQ(std::memcmp(area->m_header, a.m_header.m_block.data(), sizeof area->m_header), 0);
    EXPECT_EQ(area->GetAreaTypeFlags(), 0x05);
    EXPECT_EQ(area->m_nAreaFlags, 1u);
    EXPECT_EQ(area->m_nOverlayAlpha, 128);
    EXPECT_EQ(area->m_restMovieDay, CResourceName("RESTDAY"));
    EXPECT_EQ(area->m_restInterruptions[7], 0x5A);

    // Songs as stored, the day loop's 150 % held at 100.
    CAreaSongBlock songsRead;
    // The area holds its songs as raw bytes, so they are parsed with the file's own record type
    // before the fields are compared.
    CByteReader r(std::span<const uint8_t>(area->m_songs, sizeof area->m_songs));
    ASSERT_TRUE(songsRead.Read(r));
    EXPECT_EQ(songsRead.m_songs[3], 6);
    EXPECT_EQ(songsRead.m_nDayVolume, 100u);
    EXPECT_EQ(songsRead.m_nNightVolume, 40u);
    EXPECT_EQ(songsRead.m_dayAmbient, CResourceName("DAYLOOP"));
    EXPECT_EQ(area->m_nSongDelay, 80);

    EXPECT_EQ(area->m_cVariables.GetInt("TEST_COUNT", -1), 12);
    ASSERT_EQ(area->m_lEntrances.GetCount(), 2);
    // The entrances keep their file order, which puts "Gate" at the head.
    const auto* gate = static_cast<const CAreaEntrance*>(area->m_lEntrances.GetHead());
    EXPECT_STREQ(gate->m_sName.c_str(), "Gate");
    EXPECT_EQ(gate->m_point.x, 100);
    EXPECT_EQ(gate->m_point.y, 200);
    EXPECT_EQ(gate->m_nFacing, 4);
    EXPECT_EQ(gate->m_kept[65], 0x77);
    EXPECT_EQ(area->m_nAreaNodeValue, 777);

    // Maps, viewport and visibility map of a 20 x 16 tile map.
    EXPECT_EQ(area->m_cSearchMap.m_nGridWidth, SampleArea::kSearchColumns);
    EXPECT_EQ(area->m_cSearchMap.m_nGridHeight, SampleArea::kSearchRows);
    EXPECT_EQ(area->m_nCellFlagsSize, size_t(SampleArea::kSearchColumns) * SampleArea::kSearchRows);
    EXPECT_NE(area->m_bmHeightMap.GetBitmap(), nullptr);
    CVelmora& view = area->m_cViewport;
    // 20 columns of 64-pixel tiles make 1,280, and 16 rows make 1,024.
    EXPECT_EQ(view.m_nAreaWidth, 1280);
    EXPECT_EQ(view.m_nAreaHeight, 1024);
    EXPECT_EQ(view.m_pTileCache, &Game().m_tileTextureCache);
    EXPECT_TRUE(view.m_bReadyToDraw && view.m_bRebuildVisibleTiles && view.m_bScreenRectChanged);
    // A left edge of -1 marks an empty visible range: no cell holds cache slots yet.
    // ReleaseVisibleTiles() leaves the same value behind.
    EXPECT_EQ(view.m_rVisibleTiles.left, -1);
    EXPECT_EQ(view.GetViewPosition().x, 0);
    EXPECT_EQ(view.m_rScreen.right, int32_t(g_nLogicalWidth));
    EXPECT_EQ(area->m_ptLastView.x, 0);
    EXPECT_EQ(area->m_ptLastView.y, 0);
    EXPECT_EQ(area->m_cSightMap.m_nWidth, SampleArea::kSightColumns);
    EXPECT_EQ(area->m_cSightMap.m_nHeight, SampleArea::kSightRows);
    EXPECT_EQ(area->m_nLightMapCellWidth, 16);
    EXPECT_EQ(area->m_nLightMapCellHeight, 16);

    // The loaded state of step 27.
    EXPECT_EQ(area->m_nSettleTicks, 8);
    EXPECT_EQ(area->m_nCharactersPresent, 255);
    EXPECT_EQ(area->m_bFirstEntryHandled, 0);
    // TESTAREA has no row in MASTAREA.2da, so the load must not claim the game's master area.
    EXPECT_FALSE(Game().m_masterArea == CResourceName("TESTAREA"));
}

// An area brings three objects of its own: a marker layer below, one above, and a runner for the
// area script. The checks on exact queue contents hold because this image has no actors, doors or
// other objects.
TEST_F(AreaLoadTest, MarkerLayersAndTheScriptRunnerAreQueuedOnTheirLayers) {
    CAreaBuilder b("SAMPLE");
    b.Area().m_header.m_areaScript = CResourceName("AREASCR");
    CGameArea* area = Load(b.Write());
    ASSERT_TRUE(m_bLoadResult);
    ASSERT_NE(area->m_pMarkersBelow, nullptr);
    ASSERT_NE(area->m_pMarkersAbove, nullptr);
    EXPECT_EQ(area->m_pMarkersBelow->m_bAbove, 0);
    EXPECT_EQ(area->m_pMarkersAbove->m_bAbove, 1);
    EXPECT_EQ(area->m_pMarkersBelow->m_pos.x, -1);
    EXPECT_EQ(area->m_pMarkersAbove->m_pos.y, -1);
    EXPECT_EQ(Queued(*area, 2), std::vector<int32_t>{area->m_pMarkersAbove->m_id});
    // Layer 1: the below layer first, then the runner.
    ASSERT_EQ(Queued(*area, 1).size(), 2u);
    EXPECT_EQ(Queued(*area, 1)[0], area->m_pMarkersBelow->m_id);
    EXPECT_EQ(Queued(*area, 1)[1], area->m_iAreaScript);
    auto* runner = Object<CGameScriptedObject>(area->m_iAreaScript);
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->GetObjectType(), 0x61);
    EXPECT_EQ(runner->m_pos.x, 0);
    EXPECT_EQ(runner->m_pos.y, 0);
    // The runner carries two scripts: ACHIEVEM as its first script and, at position 6, the one
    // named by the area header.
    ASSERT_NE(runner->m_firstScript, nullptr);
    EXPECT_EQ(runner->m_firstScript->m_resourceName, CResourceName("ACHIEVEM"));
    ASSERT_NE(runner->GetScriptAtPosition(6), nullptr);
    EXPECT_EQ(runner->GetScriptAtPosition(6)->m_resourceName, CResourceName("AREASCR"));

    // The queued objects take their places, the below layer at the tail of layer 1.
    area->UpdateObjectLists();
    EXPECT_EQ(LayerId(area->m_lLayer[1].GetTail()), area->m_pMarkersBelow->m_id);
}

// Follows a door, a region and a container from the image to live objects. Each is found through
// m_cObjectNames, which maps its name to an object id; the door is then followed further into the
// search map and the tile map.
TEST_F(AreaLoadTest, DoorsRegionsAndContainersAreBuiltByNameWithTheirCellsAndTileGroups) {
    CAreaBuilder b("SAMPLE");
    // The flags are 0, so the door starts shut. The last list holds the cells it blocks while
    // shut, (37,53) and (38,53); the list before it, with (36,53), belongs to the other state and
    // must stay passable.
    b.AddDoor("ShutDoor", "DOORS1", 0, {{576, 640}, {583, 640}, {583, 703}}, {{576, 640}, {639, 640}, {639, 703}},
              {{36, 53}}, {{37, 53}, {38, 53}});
    b.AddRegion("HallMiddle", 0, {{448, 384}, {767, 384}, {767, 511}, {448, 511}});
    b.AddContainer("Crate", 12, 300, 300, {{290, 290}, {310, 290}, {310, 310}}, {MakeStoredItem("SEEDITM", 3)});
    CGameArea* area = Load(b.Write(), "SAMPLE");
    ASSERT_TRUE(m_bLoadResult);
    auto* door = Object<CGameDoor>(area->m_cObjectNames.GetInt("ShutDoor", -1));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->IsOpen());
    EXPECT_NE(*area->m_cSearchMap.GetFlags(CPosition{37, 53}) & CPathGrid::kSolid, 0);
    EXPECT_EQ(*area->m_cSearchMap.GetFlags(CPosition{36, 53}) & CPathGrid::kSolid, 0);
    EXPECT_EQ(door->m_tileGroup.m_nGroupIndex, 0);  // DOORS1, the tile map's first door group
    ASSERT_EQ(area->m_lTiledObjects.GetCount(), 1);
    auto* region = Object<CGameTrigger>(area->m_cObjectNames.GetInt("HallMiddle", -1));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->m_nKind, CGameTrigger::kKindProximity);
    auto* crate = Object<CGameContainer>(area->m_cObjectNames.GetInt("Crate", -1));
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->m_items.size(), 1u);

    // The render's step applies the closed state to the door group's tile cell.
    STileMapDoor group;
    // Record 0 is the group the door was matched to above by its tile group name DOORS1.
    ASSERT_TRUE(area->m_pTileMap->GetDoorRecord(0, group));
    int bytes = 0;
    const uint8_t* cells = area->m_pTileMap->GetDoorTileCells(&bytes);
    ASSERT_GE(bytes, 2);
    // The tile cells are 16-bit numbers stored low byte first, hence the factor of 2 in the index.
    // Bytes 0x34 0x01, for example, give 0x134, which is cell 308.
    const int cell = cells[group.m_nFirstCell * 2] | (cells[group.m_nFirstCell * 2 + 1] << 8);
    // The entry is read after this call because ApplyState is what writes the state into the tile
    // map, through the area's viewport.
    door->m_tileGroup.ApplyState(area->m_cViewport);
    STileMapEntry entry;
    ASSERT_TRUE(area->m_pTileMap->GetTileEntryRecord(0, cell, entry));
    EXPECT_EQ(entry.m_nState, CTileGroupSwitch::kStateClosed);
    // A second load over the first leaves one switch in the list.
    ASSERT_TRUE(area->LoadFromResource(b.Write(), "SAMPLE"));
    EXPECT_EQ(area->m_lTiledObjects.GetCount(), 1);
}

// One usable trap and one with a bad projectile name are written. The load must succeed, log the
// bad record and queue just the good trap.
TEST_F(AreaLoadTest, ProjectileTrapsAreArmedAndAnUnusableRecordIsLeftOut) {
    CAreaBuilder b("SAMPLE");
    CEffectBody sting;
    sting.m_nOpcode = 12;
    sting.m_nTargetType = 2;
    // The three numbers after the position come back below as the triggers left (1), the delay
    // left (4) and the EA of the include spec (200).
    b.AddTrap(SampleArea::kRoadTrapProjectile, 300, 240, 1, 4, 200, std::span<const CEffectBody>(&sting, 1));
    b.AddTrap("..", 100, 100, 1, 0, 0, {});
    // The trap record names its projectile by resource, so a matching .pro file has to exist. It
    // is given the area type and the trap flag, and the trap that results must report itself
    // armed.
    CProjectileFile pro;
    pro.m_nType = CProjectileFile::kTypeArea;
    pro.m_nAreaFlags = CMissileArea::kAreaTrap;
    pro.m_nTriggerRadius = pro.m_nExplosionRadius = 40;
    pro.m_nExplosionProjectile = 2;
    const std::vector<uint8_t> bytes = WriteProjectileFile(pro);
    Install(std::string("override/") + SampleArea::kRoadTrapProjectile + ".pro", std::string(bytes.begin(), bytes.end()));
    dimmInit();
    // Has to exist before the load, since the message about the refused record is written during
    // it.
    LogCapture log;
    CGameArea* area = Load(b.Write(), "SAMPLE");
    ASSERT_TRUE(m_bLoadResult);
    EXPECT_TRUE(log.Contains("SAMPLE: projectile trap at offset")) << "the refused record is named";
    std::vector<CMissileArea*> traps;
    // Searches each layer, so the test does not depend on which one traps are queued on.
    for (int layer = 0; layer < CGameArea::kLayers; ++layer)
        for (int32_t id : Queued(*area, layer))
            if (auto* trap = Object<CMissileArea>(id)) traps.push_back(trap);
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_TRUE(traps[0]->IsArmedTrap());
    EXPECT_EQ(traps[0]->m_nDelayLeft, 4);
    EXPECT_EQ(traps[0]->m_nTriggersLeft, 1);
    EXPECT_EQ(traps[0]->m_includeSpec.m_EA, 200);
    EXPECT_EQ(traps[0]->m_lEffects.GetCount(), 1);
    EXPECT_EQ(traps[0]->m_pos.x, 300);
    EXPECT_EQ(traps[0]->m_pos.y, 240);
}

// Walks the clock across both pairs of boundaries. The song type is 0 from 27,000 up to 94,499 and
// 1 outside that span, while the tile map and the viewport's day setting stay the same throughout.
// The last two cases lie one day of 108,000 ticks later and must agree with 26,999 and 29,250.
TEST_F(AreaLoadTest, TimeOfDayGivesTheSongTypeAndModeThreeKeepsOneTileMap) {
    struct Case {
        uint32_t time;
        uint16_t songType;
    };
    // The tile-map boundaries (29,250 and 96,750) and the song boundaries (27,000 and 94,500).
    const Case cases[] = {{29249, 0}, {29250, 0}, {96749, 1}, {96750, 1}, {27000, 0},
                          {26999, 1}, {94499, 0}, {94500, 1}, {108000 + 26999, 1}, {108000 + 29250, 0}};
    CAreaBuilder b("SAMPLE");
    const std::vector<uint8_t> image = b.Write();
    for (const Case& c : cases) {
        // The song type is settled during the load, so the clock is set first and the area is
        // loaded anew for each case.
        Game().m_worldTimer.m_gameTime = c.time;
        CGameArea* area = Load(image);
        ASSERT_TRUE(m_bLoadResult) << c.time;
        EXPECT_EQ(area->m_nSongType, c.songType) << c.time;
        EXPECT_EQ(area->m_bNightVariant, 0u) << c.time;
        ASSERT_NE(area->m_pTileMap, nullptr);
        // Compares pointers: the area must use the resource system's own object for the stem and
        // not a copy.
        EXPECT_EQ(area->m_pTileMap, dimmFindResource(CResourceName("SAMPLE"), 1001, false)) << c.time;
        EXPECT_EQ(area->m_cViewport.m_nDayNightRequested, 0x01) << c.time;
        EXPECT_EQ(area->m_cViewport.m_nDayNightApplied, 0x01) << c.time;
        EXPECT_EQ(area->m_cViewport.m_rgbSecondary, 0x6E6E6Eu) << c.time;
    }
}

// The counterpart of the test above, with mode 2 and the area type flag 0x40 set. The night file
// is the stem with an "N" appended, so SAMPLEN must be installed before the loads.
TEST_F(AreaLoadTest, OtherModesTakeTheNightTileMapOfAnExtendedNightAreaOutsideTheDay) {
    Install("override/SAMPLEN.wed", Str(MakeSampleArea().m_tileMap));
    dimmInit();
    CAreaBuilder b("SAMPLE");
    b.Area().m_header.m_block[0x48 - 8] = 0x40;
    const std::vector<uint8_t> image = b.Write();
    g_nEngineMode = 2;
    for (uint32_t time : {29249u, 29250u, 96749u, 96750u}) {
        Game().m_worldTimer.m_gameTime = time;
        CGameArea* area = Load(image);
        ASSERT_TRUE(m_bLoadResult) << time;
        // The day runs from 29,250 to 96,749, both included. The first and last of the four times
        // lie one tick outside it and take the night map, night request and night colour together.
        const bool night = time == 29249 || time == 96750;
        EXPECT_EQ(area->m_bNightVariant, night ? 1u : 0u) << time;
        EXPECT_EQ(area->m_pTileMap, dimmFindResource(CResourceName(night ? "SAMPLEN" : "SAMPLE"), 1001, false)) << time;
        EXPECT_EQ(area->m_cViewport.m_nDayNightRequested, night ? 0x02 : 0x01) << time;
        EXPECT_EQ(area->m_cViewport.m_rgbSecondary, night ? 0x5A4646u : 0x6E6E6Eu) << time;
    }
}

// The stored time is in game seconds and the clock in ticks, 15 to the second. The result counts
// the current tick too, and is held between 0 and the largest signed 32-bit value.
TEST_F(AreaLoadTest, ElapsedTicksSinceTheStoredTimeAreNeverNegative) {
    struct Case {
        uint32_t stored;
        uint32_t now;
        int32_t elapsed;
    };
    // First case: 15,000 / 15 - 100 = 900 seconds, which is 13,500 ticks; 15,000 - 13,500 + 1 =
    // 1,501. In the third, 2,000 seconds are 30,000 ticks, past the clock, so an unsigned
    // subtraction would wrap; the answer is 0. In the last, the difference does not fit into
    // int32_t and is held.
    const Case cases[] = {
        {15000 / 15 - 100, 15000, 1501},  // stored 100 game seconds before
        {0, 15000, 0},                    // no time counted
        {2000, 15000, 0},                 // a stored time after the clock: not billions of ticks
        {1000, 15000, 1},                 // stored this very second
        {1, 0xFFFFFFFF, 0x7FFFFFFF},      // held at the largest count
    };
    for (const Case& c : cases) EXPECT_EQ(CGameArea::ElapsedSince(c.stored, c.now), c.elapsed) << c.stored;
}

// The removal time is compared with the clock while loading: at 1,499 the first actor is still
// placed, at 1,500 its time has come and it is left out. The second actor has the value for never
// and is placed in both rounds.
TEST_F(AreaLoadTest, ActorsArePlacedInFileOrderUnlessTheirRemovalTimeHasPassed) {
    CAreaBuilder b("SAMPLE");
    SAreaActor& first = b.AddActor("*LYING", 300, 400, Creature(kLyingId), 4);
    first.m_record.m_nRemovalTime = 100 * 15;
    first.m_record.SetName("FirstOne");
    // With this flag set, the name in the actor record is the one the creature is registered
    // under.
    first.m_record.m_dwFlags = CAreaActorRecord::kFlagUseName;
    b.AddActor("*LYING", 500, 600, Creature(kLyingId), 8).m_record.m_nRemovalTime = CAreaActorRecord::kNever;
    const std::vector<uint8_t> image = b.Write();
    for (uint32_t time : {1499u, 1500u}) {
        Game().m_worldTimer.m_gameTime = time;
        CGameArea* area = Load(image);
        ASSERT_TRUE(m_bLoadResult);
        const std::vector<CGameSprite*> creatures = Creatures(*area, 0);
        ASSERT_EQ(creatures.size(), time < 1500 ? 2u : 1u) << time;
        // The last creature is the second actor in both rounds, whether or not the first was
        // placed, so this check needs no case of its own.
        EXPECT_EQ(creatures.back()->m_pos.x, 500);
        EXPECT_EQ(creatures.back()->m_removalTime, CGameSprite::kNeverRemoved);
        // An actor that is left out must not leave its name behind either, or scripts could look
        // up an id for a creature that is not there.
        const CVariableRecord* named = area->m_cObjectNames.Find("FirstOne");
        if (time < 1500) {
            EXPECT_EQ(creatures[0]->m_pos.y, 400);
            EXPECT_EQ(creatures[0]->m_removalTime, 1500u);
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(named->m_nValue, creatures[0]->m_id);
        } else {
            EXPECT_EQ(named, nullptr);
        }
    }
}

// The layer is chosen in the loader from the creature's animation and hit points. A living
// creature goes to the layer its animation asks for; a dead one goes to layer 1 if the animation
// can lie down; a creature without an animation goes to layer 1 too.
TEST_F(AreaLoadTest, ADeadCreatureLiesInTheBackLayerOnlyWhenItsAnimationCanLieDown) {
    struct Case {
        uint16_t animation;
        int16_t hitPoints;
        int layer;
    };
    const Case cases[] = {
        {kLyingId, 10, 0},   // alive: the animation's layer
        {kLyingId, 0, 1},    // dead and lying down
        {kStandingId, 0, 0}, // dead, but its animation cannot lie down: the animation's layer
        {kFrontId, 10, 2},   // alive in the layer its animation names
        {0x6400, 10, 0},     // an old-style character: its animation's layer
        {0x6404, 0, 0},      // a dead old-style character whose animation cannot lie down
        {0x3000, 10, 1},     // an id whose type is not built yet makes no animation: the back layer
    };
    for (const Case& c : cases) {
        CAreaBuilder b("SAMPLE");
        b.AddActor("*ACTOR", 320, 320, Creature(c.animation, c.hitPoints));
        CGameArea* area = Load(b.Write());
        ASSERT_TRUE(m_bLoadResult);
        // Stays at -1 if the creature was queued nowhere, which matches no expected layer and so
        // fails the check. There is one actor per image, so at most one layer can match.
        int found = -1;
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            if (!Creatures(*area, layer).empty()) found = layer;
        EXPECT_EQ(found, c.layer) << std::hex << c.animation << " " << c.hitPoints;
    }
}

// Covers the fields an actor record sets on top of the creature it embeds, and two side effects of
// placing it: joining the game's allies and losing the transfer flag. In the cases, ea 2 and 15
// make an ally but 3 does not, so the rule is not a plain range.
TEST_F(AreaLoadTest, TheActorRecordAlliesAndTransferFlagAreAppliedToTheCreature) {
    struct Case {
        uint8_t ea;
        bool ally;
    };
    const Case cases[] = {{2, true}, {15, true}, {3, false}, {16, false}, {255, false}};
    for (const Case& c : cases) {
        // The list belongs to the game and not to the area, so an ally from the previous round
        // would otherwise still be in it.
        Game().m_lstAllies.RemoveAll();
        SCreatureFile creature = Creature(kLyingId, 10, c.ea);
        // A second bit is set beside the transfer flag to show that just the flag is cleared: the
        // stored flags must read 0x1 afterwards.
        creature.m_header.m_storedStats.m_nFlags = CreatureStored::kFlagTransfer | 0x1;
        CAreaBuilder b("SAMPLE");
        SAreaActor& actor = b.AddActor("KEEPER", 320, 320, creature, 6);
        actor.m_record.m_nTalkCount = 3;
        actor.m_record.m_dialog = CResourceName("DKEEPER");
        actor.m_record.m_dwActiveHours = 0x000F00;
        actor.m_record.m_nMoveRestriction = 40;
        CGameArea* area = Load(b.Write());
        ASSERT_TRUE(m_bLoadResult);
        const std::vector<CGameSprite*> creatures = Creatures(*area, 0);
        ASSERT_EQ(creatures.size(), 1u);
        CGameSprite& s = *creatures[0];
        EXPECT_EQ(Game().m_lstAllies.Find(LayerEntry(s.m_id)) != nullptr, c.ally) << int(c.ea);
        EXPECT_EQ(s.GetStoredFlags(), 0x1u);
        EXPECT_EQ(s.m_talkCount, 3);
        EXPECT_EQ(s.m_dialog, CResourceName("DKEEPER"));
        EXPECT_EQ(s.m_activeHours, 0x000F00u);
        EXPECT_EQ(s.m_moveRestrictDistance, 40);
        // The resource name as written: the first character stored as "*", kept as the letter.
        EXPECT_EQ(s.m_resRef, CResourceName("*EEPER"));
        EXPECT_EQ(s.m_resRefLetter, 'K');
        EXPECT_EQ(s.m_pArea, area);
    }
}

// A resource name in the actor record takes precedence over the embedded creature. The first actor
// still has its embedded data, yet with a name that cannot be found it is left out and the load
// goes on.
TEST_F(AreaLoadTest, AnActorMayNameItsCreatureResource) {
    Install("override/NAMEDCR.cre", Str(WriteCreatureFileImage(Creature(kLyingId))));
    dimmInit();
    CAreaBuilder b("SAMPLE");
    b.AddActor("*UNUSED", 100, 100, Creature(kLyingId));
    b.AddActor("*UNUSED", 200, 100, Creature(kLyingId));
    std::vector<uint8_t> image = b.Write();
    // The second actor names a creature resource instead (the writer always embeds), the first
    // one a resource that does not exist.
    CAreaFile file;
    // The image is parsed back to learn where the actor section starts, since the bytes are
    // patched in place.
    ASSERT_TRUE(ReadAreaFile(image, "T", file));
    const uint32_t actors = file.m_header.Section(EAreaSection::kActors).m_nOffset;
    // The creature resource name is an 8-byte field at 0x80 in the record. Both names have seven
    // letters, so the explicit zero fills the field exactly. The second record follows one record
    // size later.
    std::memcpy(image.data() + actors + 0x80, "MISSING\0", 8);
    std::memcpy(image.data() + actors + CAreaActorRecord::kSize + 0x80, "NAMEDCR\0", 8);
    CGameArea* area = Load(image);
    ASSERT_TRUE(m_bLoadResult);
    const std::vector<CGameSprite*> creatures = Creatures(*area, 0);
    ASSERT_EQ(creatures.size(), 1u);
    // The x of 200 identifies the survivor as the second actor; its resource name is the file's
    // and not the "*UNUSED" of the embedded creature.
    EXPECT_EQ(creatures[0]->m_pos.x, 200);
    EXPECT_EQ(creatures[0]->m_resRef, CResourceName("NAMEDCR"));
}

// Separates required from optional resources. NOLMAP has a tile map but no light map, NOWED the
// reverse, and each must fail; BARE has both and nothing else, and must load.
TEST_F(AreaLoadTest, FailureLeavesTheAreaUnloadedAndOptionalResourcesMayBeMissing) {
    // Without "LM", and without the tile map: false, not loaded.
    for (const char* stem : {"NOLMAP", "NOWED"}) {
        CGameArea* area = Load(CAreaBuilder(stem).Write());
        EXPECT_FALSE(m_bLoadResult) << stem;
        EXPECT_FALSE(area->m_bLoaded) << stem;
    }
    // Without height map, search map, spawn INI, explored bits, song and rest blocks: loaded with
    // the defaults.
    std::vector<uint8_t> image = CAreaBuilder("BARE").Write();
    std::memset(image.data() + 0xBC, 0, 8);  // no song block, no rest block
    CGameArea* area = Load(image);
    ASSERT_TRUE(m_bLoadResult);
    EXPECT_TRUE(area->m_bLoaded);
    EXPECT_EQ(area->m_cSearchMap.m_nGridWidth, 0);
    EXPECT_EQ(area->m_bmHeightMap.GetBitmap(), nullptr);
    int32_t song = 0;
    // Byte 12 is the fourth 32-bit value of the block. Without a song block the default is -1, not
    // 0, so a zeroed buffer would fail here.
    std::memcpy(&song, area->m_songs + 12, 4);
    EXPECT_EQ(song, -1);
    EXPECT_EQ(area->m_restInterruptions[0], 0);
}

// A bad image has to be refused before the old contents are given up. The single entrance from the
// first load is the evidence: it must still be there after each refusal.
TEST_F(AreaLoadTest, ARefusedImageLeavesALoadedAreaAsItWas) {
    CAreaBuilder b("SAMPLE");
    b.AddEntrance("Gate", 1, 2, 0);
    CGameArea* area = Load(b.Write());
    ASSERT_TRUE(m_bLoadResult);
    // A door whose cell run reaches past the vertex pool, and an image cut short.
    CAreaBuilder crafted("SAMPLE");
    crafted.AddDoor("Door", "DOORS1", 0, {{0, 0}}, {{0, 0}}, {{70, 5}}, {{1, 1}});
    std::vector<uint8_t> bad = crafted.Write();
    CAreaFile file;
    // Succeeds on the unpatched bytes, which shows that the patch below is what makes the image
    // bad.
    ASSERT_TRUE(ReadAreaFile(bad, "T", file));
    const uint32_t doors = file.m_header.Section(EAreaSection::kDoors).m_nOffset;
    const uint32_t pool = file.m_header.Section(EAreaSection::kVertices).m_nCount;
    // Writes the index of the pool's last vertex, low byte first, as the start of the run. With
    // the count raised to 2 the run needs one vertex too many: in a pool of 4 it would cover
    // vertices 3 and 4, and 4 does not exist.
    for (int i = 0; i < 4; ++i) bad[doors + CDoorRecord::kOpenCells.m_nFirstOffset + i] = uint8_t((pool - 1) >> (8 * i));
    bad[doors + CDoorRecord::kOpenCells.m_nCountOffset] = 2;
    std::vector<uint8_t> cut = b.Write();
    cut.resize(cut.size() - 1);
    for (const std::vector<uint8_t>* image : {&bad, &cut}) {
        EXPECT_FALSE(area->LoadFromResource(*image, "TESTAREA"));
        EXPECT_TRUE(area->m_bLoaded);
        EXPECT_EQ(area->m_lEntrances.GetCount(), 1);
    }
}

// Runs 2 and 3 hold search-map cells and are limited to the map; the outlines are points of
// another kind and are not touched. For a 64 x 64 map the highest index is 63, so (70,5) becomes
// (63,5) and (10,90) becomes (10,63), each axis on its own.
TEST_F(AreaLoadTest, DoorCellsAreHeldInsideTheSearchMapOnTheLoadersCopy) {
    SAreaDoor door;
    door.m_runs[0] = {{70, 5}};  // outline: left as it is
    door.m_runs[2] = {{70, 5}, {10, 90}, {63, 63}};
    door.m_runs[3] = {{64, 64}};
    CGameArea::ClampDoorCells(door, 64, 64);
    EXPECT_EQ(door.m_runs[0][0], (CAreaVertex{70, 5}));
    EXPECT_EQ(door.m_runs[2], (std::vector<CAreaVertex>{{63, 5}, {10, 63}, {63, 63}}));
    EXPECT_EQ(door.m_runs[3], (std::vector<CAreaVertex>{{63, 63}}));
    // A map without cells holds every cell at 0.
    CGameArea::ClampDoorCells(door, 0, 0);
    EXPECT_EQ(door.m_runs[3], (std::vector<CAreaVertex>{{0, 0}}));

    // Loading leaves the resource's bytes alone.
    CAreaBuilder b("SAMPLE");
    b.AddDoor("Door", "DOORS1", 0, {{0, 0}}, {{0, 0}}, {{200, 5}}, {{1, 1}});
    const std::vector<uint8_t> image = b.Write();
    // The loader takes the image as const, so the comparison guards against a write through a
    // pointer into the bytes. The same image can be loaded repeatedly, as other tests do.
    const std::vector<uint8_t> before = image;
    Load(image);
    ASSERT_TRUE(m_bLoadResult);
    EXPECT_EQ(image, before);
}

// The area's name decides, not its stem: the same SAMPLE image loaded as TESTAREA leaves the
// master area alone.
TEST_F(AreaLoadTest, TheMasterAreaTableMakesTheGamesMasterArea) {
    Load(CAreaBuilder("SAMPLE").Write(), "MASTER1");
    ASSERT_TRUE(m_bLoadResult);
    EXPECT_EQ(Game().m_masterArea, CResourceName("MASTER1"));
}

// The cell size is area pixels divided by light-map pixels, rounded to the nearest whole number,
// or the fallback where the map has no pixels.
TEST_F(AreaLoadTest, LightMapCellSizesAreRoundedHalvesAwayFromZero) {
    struct Case {
        int32_t area, map, fallback, size;
    };
    // 1,280 / 96 = 13.33 gives 13 and 1,280 / 30 = 42.67 gives 43. The two ties matter most: 2.5
    // gives 3 and 0.5 gives 1, where rounding halves to even would give 2 and 0.
    const Case cases[] = {
        {1280, 80, 16, 16}, {1280, 96, 16, 13}, {1280, 30, 16, 43}, {1280, 512, 16, 3},
        {1024, 2048, 12, 1}, {1280, 0, 16, 16},  {1024, 0, 12, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGameArea::LightMapCellSize(c.area, c.map, c.fallback), c.size) << c.area << "/" << c.map;

    // A light map of 96 x 48 pixels over the 1,280 x 1,024 area.
    CBitmapSource light;
    light.m_nBits = 8;
    light.m_nWidth = 96;
    light.m_nHeight = 48;
    // 256 palette entries of 4 bytes each. The pixels take one byte each at 8 bits.
    light.m_palette.assign(1024, 0);
    light.m_pixels.assign(96 * 48, 0);
    Install("override/SAMPLELM.bmp", Str(WriteBitmap(light)));
    dimmInit();
    CGameArea* area = Load(CAreaBuilder("SAMPLE").Write());
    ASSERT_TRUE(m_bLoadResult);
    // 1,280 / 96 = 13.33 and 1,024 / 48 = 21.33. Neither is the 16 of the fixture's light map, so
    // the replaced file must have been the one read.
    EXPECT_EQ(area->m_nLightMapCellWidth, 13);
    EXPECT_EQ(area->m_nLightMapCellHeight, 21);
}

// Reloads the same area object in place. One entrance and one creature afterwards show that the
// contents were replaced and not added to.
TEST_F(AreaLoadTest, LoadingAgainEmptiesTheAreaFirst) {
    CAreaBuilder b("SAMPLE");
    b.AddEntrance("Gate", 1, 2, 0);
    b.AddActor("*LYING", 300, 400, Creature(kLyingId));
    const std::vector<uint8_t> image = b.Write();
    CGameArea* area = Load(image);
    ASSERT_TRUE(m_bLoadResult);
    // Moves the first load's objects out of the queues into the layers, so the second load has to
    // empty the layers as well as anything pending.
    area->UpdateObjectLists();
    // The ids are taken before the reload, because afterwards the area no longer knows the old
    // objects.
    const std::vector<int32_t> firstIds = [&] {
        std::vector<int32_t> ids;
        area->CollectObjectIds(ids);
        return ids;
    }();
    ASSERT_TRUE(area->LoadFromResource(image, "TESTAREA"));
    EXPECT_EQ(area->m_lEntrances.GetCount(), 1);
    EXPECT_EQ(Creatures(*area, 0).size(), 1u);
    // The first load's objects left the area.
    for (int32_t id : firstIds) {
        CGameEntity* object = Object(id);
        // An old object may be gone from the id table or still exist, but it must not point to
        // this area any more.
        EXPECT_TRUE(object == nullptr || object->m_pArea == nullptr) << id;
    }
}

// Checks each cell and not just the marked ones, so a shifted or reversed bit order would show.
TEST_F(AreaLoadTest, TheExploredBitsAreImportedInTheirFileLayout) {
    CAreaBuilder b("SAMPLE");
    const size_t cells = size_t(SampleArea::kSightColumns) * SampleArea::kSightRows;
    // Chosen at the edges: 0, 7 and 8 lie around the first byte boundary, 40 and 41 around the end
    // of the first row, and the last is the final cell of the map.
    const size_t explored[] = {0, 7, 8, 40, 41, cells - 1};
    b.SetExplored(cells, explored);
    CGameArea* area = Load(b.Write());
    ASSERT_TRUE(m_bLoadResult);
    const CSightMap& sight = area->m_cSightMap;
    for (size_t cell = 0; cell < cells; ++cell) {
        const bool expected = std::find(std::begin(explored), std::end(explored), cell) != std::end(explored);
        ASSERT_EQ(sight.IsCellExplored(int32_t(cell)), expected) << cell;
        // Explored cells have been seen before; loading them must not make them currently visible.
        ASSERT_FALSE(sight.IsCellVisible(int32_t(cell)));
    }
    // Cell 41 is the second row's first cell.
    EXPECT_EQ(sight.GetCellIndex(CPosition{0, 32}), 41);
}

}  // namespace
}  // namespace test

namespace test {
namespace {


// A tile number of -1 marks a free slot.
int UsedSlots(const CTileTextureCache& cache) {
    int used = 0;
    for (const CTileTextureCache::SSlot& slot : cache.m_slots) used += slot.m_nTile != -1 ? 1 : 0;
    return used;
}

// Checks the state right after a load: tile sets are attached and their entries numbered, but no
// tile holds a cache slot until a cell acquires it.
TEST_F(AreaLoadTest, TheViewportLoadsOneTileSetPerOverlayWithItsEntries) {
    CGameArea* area = Load(CAreaBuilder("SAMPLE").Write());
    ASSERT_TRUE(m_bLoadResult);
    CVelmora& view = area->m_cViewport;
    EXPECT_EQ(view.m_nTileMapWidth, SampleArea::kColumns);
    EXPECT_EQ(view.m_nTileMapHeight, SampleArea::kRows);
    ASSERT_NE(view.m_apTileSets[0], nullptr);
    const CTileSet& base = *view.m_apTileSets[0];
    ASSERT_EQ(base.GetTileCount(), int(SampleArea::kTileCount));
    // A palette tile is 256 colours of 4 bytes, 1,024, plus 64 x 64 = 4,096 pixel indices: 5,120
    // bytes.
    EXPECT_EQ(base.m_nTileSize, 5120);
    EXPECT_EQ(base.m_pTiles, dimmFindResource(CResourceName("SAMPLE"), 1003, false));
    for (int i = 0; i < base.GetTileCount(); ++i) {
        const CTileSet::SEntry& e = base.m_entries[size_t(i)];
        EXPECT_EQ(e.m_tile.m_nTile, i);
        EXPECT_EQ(e.m_tile.m_pPage, nullptr);  // palette tiles have no page
        EXPECT_EQ(e.m_nSlot, -1);
        EXPECT_EQ(e.m_flags, 0);
    }
    // The water overlay has its set; the tile map has no overlays 2 to 4.
    ASSERT_NE(view.m_apTileSets[1], nullptr);
    EXPECT_EQ(view.m_apTileSets[1]->GetTileCount(), int(SampleArea::kTileCount));
    // Unused layers still get a set, with no tiles in it, so a loaded viewport has no null among
    // its layers.
    for (int layer = 2; layer < CVelmora::kTileLayers; ++layer) {
        ASSERT_NE(view.m_apTileSets[layer], nullptr);
        EXPECT_EQ(view.m_apTileSets[layer]->GetTileCount(), 0);
    }
    for (const auto& set : view.m_apTileSets) EXPECT_EQ(set->m_pCache, &Game().m_tileTextureCache);
}

// A missing tile set is not a reason to refuse the area. The light map is installed because its
// absence would be, and the width of 64 shows that the one-tile map was still taken in.
TEST_F(AreaLoadTest, AnOverlayNamingAnUnknownTileSetLeavesItsLayerEmpty) {
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = base.m_nHeight = 1;
    base.m_tileSet = "NOTILES";
    base.m_entries = {STileMapEntry{}};
    base.m_lookup = {0};
    s.m_overlays = {base};
    Install("override/ODDSET.wed", Str(WriteTileMap(s)));
    Install("override/ODDSETLM.bmp", Str(MakeSampleArea().m_lightMap));
    dimmInit();
    CGameArea* area = Load(CAreaBuilder("ODDSET").Write());
    ASSERT_TRUE(m_bLoadResult);
    EXPECT_EQ(area->m_cViewport.m_apTileSets[0]->GetTileCount(), 0);
    EXPECT_EQ(area->m_cViewport.m_nAreaWidth, 64);
}

// Follows the reference counts of cache slots. A cell acquires each tile it may show, tiles shared
// between cells share one slot, and the slot is freed when the last cell lets go.
TEST_F(AreaLoadTest, CellTilesShareCountedCacheSlotsThatTheVisibleRangeReleases) {
    // Two cells of the same animation, one showing its alternate, one with overlay 1 through it.
    STileMapSource s;
    STileMapOverlaySource base;
    base.m_nWidth = 4;
    base.m_nHeight = 1;
    base.m_tileSet = "SAMPLE";
    STileMapEntry animated;
    animated.m_nLookupCount = 2;  // tiles 1 and 2
    STileMapEntry closed;
    closed.m_nFirstLookup = 2;
    closed.m_nAlternate = SampleArea::kDoorClosed;
    closed.m_nState = 2;
    STileMapEntry water;
    water.m_nFirstLookup = 3;
    water.m_nOverlayMask = 0x03;  // no base tile; overlay 1 shows
    base.m_entries = {animated, animated, closed, water};
    // Entries point into this table by first index and count: 0 and 1 are the animation of the
    // first two cells, 2 the door's normal tile and 3 the grass under the water cell. The last two
    // must stay without a slot.
    base.m_lookup = {SampleArea::kGrassFlowers, SampleArea::kPath, SampleArea::kDoorOpen, SampleArea::kGrass};
    STileMapOverlaySource pond;
    pond.m_nWidth = pond.m_nHeight = 1;
    pond.m_tileSet = "SAMPLE";
    STileMapEntry frames;
    frames.m_nLookupCount = 3;
    pond.m_entries = {frames};
    pond.m_lookup = {SampleArea::kWater0, SampleArea::kWater1, SampleArea::kWater2};
    s.m_overlays = {base, pond};
    Install("override/CELLS.wed", Str(WriteTileMap(s)));
    Install("override/CELLSLM.bmp", Str(MakeSampleArea().m_lightMap));
    dimmInit();
    CGameArea* area = Load(CAreaBuilder("CELLS").Write());
    ASSERT_TRUE(m_bLoadResult);
    CVelmora& view = area->m_cViewport;
    CTileTextureCache& cache = Game().m_tileTextureCache;
    ASSERT_EQ(cache.m_slots.size(), 128u);
    const CTileSet& set = *view.m_apTileSets[0];
    const CTileSet& overlay = *view.m_apTileSets[1];
    // Reads a tile's count through the slot noted in its entry. A tile without a slot counts as 0.
    auto count = [&](const CTileSet& s, int tile) {
        const int slot = s.m_entries[size_t(tile)].m_nSlot;
        return slot < 0 ? 0 : cache.m_slots[size_t(slot)].m_nRefCount;
    };

    view.AcquireCellTiles(0, 0);
    view.AcquireCellTiles(1, 0);
    EXPECT_EQ(count(set, SampleArea::kGrassFlowers), 2);
    EXPECT_EQ(count(set, SampleArea::kPath), 2);
    EXPECT_EQ(UsedSlots(cache), 2);
    view.AcquireCellTiles(2, 0);
    EXPECT_EQ(count(set, SampleArea::kDoorClosed), 1);  // the alternate, not the animation
    EXPECT_EQ(count(set, SampleArea::kDoorOpen), 0);
    view.AcquireCellTiles(3, 0);
    EXPECT_EQ(count(set, SampleArea::kGrass), 0);  // no base tile of its own
    for (int tile : {SampleArea::kWater0, SampleArea::kWater1, SampleArea::kWater2}) EXPECT_EQ(count(overlay, tile), 1) << tile;
    // Two animation tiles, the closed door and three water frames make six.
    EXPECT_EQ(UsedSlots(cache), 6);

    // A slot's owner and tile; one release of a shared tile keeps its slot.
    const CTileTextureCache::SSlot& first = cache.m_slots[size_t(set.m_entries[SampleArea::kGrassFlowers].m_nSlot)];
    EXPECT_EQ(first.m_nTile, int(SampleArea::kGrassFlowers));
    EXPECT_EQ(first.m_pOwner, &set);
    view.ReleaseCellTiles(1, 0);
    EXPECT_EQ(count(set, SampleArea::kGrassFlowers), 1);

    // The four cells as the visible range: releasing it frees every slot.
    view.AcquireCellTiles(1, 0);
    // The edges are inclusive: 0 to 3 across and 0 to 0 down are the four cells.
    view.m_rVisibleTiles = CRectangle{0, 0, 3, 0};
    EXPECT_TRUE(view.ReleaseVisibleTiles());
    EXPECT_EQ(UsedSlots(cache), 0);
    for (const CTileSet::SEntry& e : set.m_entries) EXPECT_EQ(e.m_nSlot, -1);
    EXPECT_EQ(view.m_rVisibleTiles.left, -1);
    // The range is already empty, so there is nothing to release and the call reports false.
    EXPECT_FALSE(view.ReleaseVisibleTiles());
}

// AcquireTile and ReleaseTile return the tile's count after the call. For acquiring, 0 means that
// no slot was free and -1 that the tile number is out of range; releasing a tile without a slot
// also gives -1.
TEST_F(AreaLoadTest, TheCacheGivesTheFirstFreeSlotUntilFullAndReleasesEveryOwner) {
    CGameArea* area = Load(CAreaBuilder("SAMPLE").Write());
    ASSERT_TRUE(m_bLoadResult);
    CTileTextureCache& cache = Game().m_tileTextureCache;
    CTileSet& set = *area->m_cViewport.m_apTileSets[0];
    // Two slots are enough to reach the full state with three tiles. Nothing has been acquired
    // since the load, so no entry refers to a slot that is cut off.
    cache.m_slots.resize(2);
    EXPECT_EQ(set.AcquireTile(SampleArea::kGrass), 1);
    EXPECT_EQ(set.AcquireTile(SampleArea::kGrass), 2);
    EXPECT_EQ(set.AcquireTile(SampleArea::kPath), 1);
    EXPECT_EQ(set.AcquireTile(SampleArea::kFloor), 0);  // full: no slot
    EXPECT_EQ(set.m_entries[SampleArea::kFloor].m_nSlot, -1);
    EXPECT_EQ(set.m_entries[SampleArea::kGrass].m_nSlot, 0);
    EXPECT_EQ(set.m_entries[SampleArea::kPath].m_nSlot, 1);
    EXPECT_EQ(set.AcquireTile(-1), -1);
    EXPECT_EQ(set.AcquireTile(SampleArea::kTileCount), -1);
    EXPECT_EQ(set.ReleaseTile(SampleArea::kFloor), -1);  // no slot
    EXPECT_EQ(set.ReleaseTile(SampleArea::kGrass), 1);
    EXPECT_EQ(set.ReleaseTile(SampleArea::kGrass), 0);
    EXPECT_EQ(set.m_entries[SampleArea::kGrass].m_nSlot, -1);
    // Grass gave up slot 0 when its count reached 0, so the floor tile, refused before, now gets
    // that slot while the path keeps slot 1.
    EXPECT_EQ(set.AcquireTile(SampleArea::kFloor), 1);  // the freed first slot
    EXPECT_EQ(set.m_entries[SampleArea::kFloor].m_nSlot, 0);

    // After a device reset every owner lets go; unloading the area frees what it held.
    cache.m_slots[0].m_nTexture = 5;
    cache.ReleaseAll();
    EXPECT_EQ(UsedSlots(cache), 0);
    EXPECT_EQ(cache.m_slots[0].m_nTexture, 0);
    EXPECT_EQ(set.m_entries[SampleArea::kFloor].m_nSlot, -1);
    EXPECT_EQ(set.m_entries[SampleArea::kPath].m_nSlot, -1);
    // Takes a slot again so that Unload has something to give back.
    set.AcquireTile(SampleArea::kWall);
    area->Unload();
    EXPECT_EQ(UsedSlots(cache), 0);
    EXPECT_EQ(area->m_cViewport.m_apTileSets[0], nullptr);
    // The unload has already dropped the tile sets, so a second attempt reports that there was
    // nothing to do.
    EXPECT_FALSE(area->m_cViewport.UnloadTiles());
    cache.Destroy();
    EXPECT_TRUE(cache.m_slots.empty());
    EXPECT_TRUE(cache.Create());
    // Create restores the full 128 slots, whatever size the cache had been cut to.
    EXPECT_EQ(cache.m_slots.size(), 128u);
}

}  // namespace
}  // namespace test
