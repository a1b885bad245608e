// Creatures placed at a point and travelling between writer-made areas of one game: the jump and
// the entering of an area, the travel with the loading display, moves by message and through the
// transfer queues, and the party leaving through a travel region.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "screens/front_end/vastel_projector.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "world/area/area_transfer_queue.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_grid.h"
#include "writers/area_writer.h"
#include "writers/sample_area.h"

namespace test {
namespace {

// A point of the hall's north wall (tile row 3), blocked for walking, and open floor inside.
constexpr CPosition kWallPoint{5 * 64 + 20, 3 * 64 + 20};
constexpr CPosition kFloor{600, 480};

class CreatureTravelTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        g_nEngineMode = 0;
        InstallAreas({"HALLA", "YARDB", "FARC", "AR0200"});
        // An entrance just inside the hall's west wall, facing east: formation points behind it
        // lie beyond the wall.
        CAreaBuilder walled("SAMPLE");
        walled.AddEntrance("Wall", 336, 400, 12);
        const std::vector<uint8_t> bytes = walled.Write();
        Install("override/WALLD.are", std::string(bytes.begin(), bytes.end()));
        // The maze's way in.
        CAreaBuilder maze("SAMPLE");
        maze.AddEntrance("mazeentr", 400, 400, 0);
        const std::vector<uint8_t> mazeBytes = maze.Write();
        Install("override/AR1900.are", std::string(mazeBytes.begin(), mazeBytes.end()));
        Start();
        Game().m_options.m_bSmoothAreaTransitions = 0;
    }
    CGameArea* Area(const char* name) { return Game().LoadArea(CResourceName(name), 0); }
    CGameSprite* Creature(CGameArea* area, CPosition at) {
        CGameSprite* c = NewCreature();
        c->m_animation.m_pAnimation = std::make_unique<PlainAnimation>();
        if (area != nullptr) EXPECT_TRUE(c->AddToArea(area, at, 0, 0));
        return c;
    }
    CGameSprite* Member(int slot, CGameArea* area, CPosition at) {
        CGameSprite* c = Creature(area, at);
        c->m_bGlobal = 1;
        Game().m_aPartyIds[slot] = Game().m_aPortraitIds[slot] = c->m_id;
        Game().m_nCharacterCount = int16_t(std::max(int(Game().m_nCharacterCount), slot + 1));
        return c;
    }
    CGameTrigger* Region(CGameArea* area, const char* destination, const char* entrance, uint32_t flags, CPosition at) {
        auto* trigger = new CGameTrigger();
        int32_t id = -1;
        EXPECT_EQ(GetObjectIdTable().Add(id, trigger), CObjectIdTable::kDone);
        trigger->m_nKind = CGameTrigger::kKindTravel;
        trigger->m_destinationArea = CResourceName(destination);
        trigger->m_sDestinationEntrance = entrance;
        trigger->m_dwFlags = flags;
        EXPECT_TRUE(trigger->AddToArea(area, at, 0, 1));
        area->UpdateObjectLists();
        return trigger;
    }
    static int16_t Leave(CGameSprite& c, const CGameTrigger& region) {
        c.SetCurrentAction(CScriptAction(93, region.m_id));
        return c.LeaveAreaThroughRegion(nullptr);
    }
    CAppWaitState& Wait() { return m_app->m_waitState; }
    // The messages the moves sent to this machine, run as the frame runs them.
    void RunMessages() { m_app->GetMessageRouter().ProcessMessages(); }
};

bool OnCellCorner(const CPosition& p) { return p.x % CPathGrid::kCellWidth == 0 && p.y % CPathGrid::kCellHeight == 0; }

TEST_F(CreatureTravelTest, AJumpLandsOnTheNearestOpenCellAndKeepsItsBookkeeping) {
    CGameArea* hall = Area("HALLA");
    ASSERT_NE(hall, nullptr);
    CGameSprite* c = Creature(hall, kFloor);
    const int32_t width = hall->m_cViewport.m_nAreaWidth, height = hall->m_cViewport.m_nAreaHeight;

    // Outside the area: a cell corner inside it, never the asked point.
    EXPECT_EQ(c->JumpToPosition(-40, height + 500, 1, 0, 0), -1);
    EXPECT_TRUE(OnCellCorner(c->m_pos)) << c->m_pos.x << "," << c->m_pos.y;
    EXPECT_GE(c->m_pos.x, 0);
    EXPECT_LT(c->m_pos.y, height);
    EXPECT_LT(c->m_pos.x, width);
    EXPECT_EQ(c->m_fixedPos[0], c->m_pos.x * 1024);

    // The point it stands on: the same place, and the update still goes out.
    ASSERT_EQ(c->JumpToPosition(kFloor.x + 3, kFloor.y + 5, 1, 0, 0), -1);
    const CPosition there = c->m_pos;
    EXPECT_TRUE(there.EqualsXY(kFloor.x + 3, kFloor.y + 5)) << "an open cell keeps the asked point";
    c->m_bStateChanged = 1;
    EXPECT_EQ(c->JumpToPosition(there.x, there.y, 1, 0, 0), -1);
    EXPECT_TRUE(c->m_pos.EqualsXY(there.x, there.y));
    EXPECT_EQ(c->m_bStateChanged, 0) << "the update was not sent";

    // A wall: the search map moves it off; statistic 75 lands on the wall itself.
    EXPECT_EQ(c->JumpToPosition(kWallPoint.x, kWallPoint.y, 0, 0, 0), -1);
    EXPECT_FALSE(c->m_pos.EqualsXY(kWallPoint.x, kWallPoint.y));
    c->GetActiveStats().SetStat(75, 1);
    EXPECT_EQ(c->JumpToPosition(kWallPoint.x, kWallPoint.y, 0, 0, 0), -1);
    EXPECT_TRUE(c->m_pos.EqualsXY(kWallPoint.x, kWallPoint.y));

    // Without an area nothing moves.
    CGameSprite* away = Creature(nullptr, kFloor);
    away->m_pos = CPosition{7, 9};
    EXPECT_EQ(away->JumpToPosition(300, 300, 1, 0, 0), -2);
    EXPECT_TRUE(away->m_pos.EqualsXY(7, 9));
}

TEST_F(CreatureTravelTest, EnteringAnAreaCentresOnAnOpenCellAndRegistersTheScriptName) {
    CGameArea* hall = Area("HALLA");
    CGameSprite* c = Creature(nullptr, kFloor);
    c->m_scriptName = "Wanderer";
    c->EnterArea(hall, kWallPoint, 6);
    ASSERT_EQ(c->m_pArea, hall);
    EXPECT_EQ(c->m_pos.x % 16, 8);
    EXPECT_EQ(c->m_pos.y % 12, 6);
    int16_t used = 0;
    EXPECT_NE(hall->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(c->m_pos), CPathGrid::kWalkTable, used, false),
              CPathGrid::kImpassable);
    EXPECT_EQ(c->m_nFacing, 6);
    EXPECT_EQ(hall->m_cObjectNames.GetInt("Wanderer", -1), c->m_id);
    EXPECT_TRUE(c->m_pos.EqualsXY(c->m_savedPos[0], c->m_savedPos[1]));
}

TEST_F(CreatureTravelTest, TravelWithinTheOwnAreaIsAJumpAndAFullSetOfAreasRefusesAnother) {
    CGameArea* hall = Area("HALLA");
    CGameSprite* leader = Member(0, hall, kFloor);
    CGameSprite* familiar = Creature(hall, CPosition{kFloor.x + 40, kFloor.y});
    Game().m_lstFamiliars.AddTail(IdToEntry(familiar->m_id));
    Wait().m_bProgressShown = 0;
    EXPECT_EQ(leader->TravelToArea(CTextString("halla"), 700, 500, 3, CTextString(), 1), -1);
    EXPECT_EQ(leader->m_pArea, hall);
    EXPECT_TRUE(leader->m_pos.EqualsXY(700, 500));
    EXPECT_EQ(Wait().m_bProgressShown, 0) << "the loading display showed for a jump";
    RunMessages();
    // The familiar follows with the same travel.
    ASSERT_FALSE(familiar->m_actionQueue.empty());
    EXPECT_EQ(familiar->m_actionQueue.front().m_actionID, 110);
    EXPECT_STREQ(familiar->m_actionQueue.front().m_text1.c_str(), "HALLA");

    // Every slot taken: the load fails, the travel answers -2 and the display is closed again.
    for (int slot = 0; slot < CVelGame::kAreaSlots; ++slot)
        if (Game().m_apAreas[slot] == nullptr) NewArea(slot, ("FILL" + std::to_string(slot)).c_str());
    EXPECT_EQ(leader->TravelToArea(CTextString("YARDB"), 200, 240, 0, CTextString(), 1), -2);
    EXPECT_EQ(Wait().m_bProgressShown, 0);
    EXPECT_EQ(leader->m_pArea, hall);
}

TEST_F(CreatureTravelTest, TravelToAnEntryPlacesFromTheTablesDefaultWhenTheEntranceIsMissing) {
    CGameArea* hall = Area("HALLA");
    CGameSprite* leader = Member(0, hall, kFloor);
    Game().GetRuleBook().m_tabEntries.ParseText("2DA V1.0\n600.480\n      Gate\nYARDB 200.240\n");
    CScriptAction entry(350, CTextString("YARDB"), 0, 0, 0);
    entry.m_text2 = "Nowhere";
    entry.m_parameter2 = 1;
    leader->SetCurrentAction(entry);
    EXPECT_EQ(leader->TravelToEntryAction(nullptr), -1);
    ASSERT_NE(leader->m_pArea, nullptr);
    EXPECT_EQ(leader->m_pArea->m_resName, CResourceName("YARDB"));
    // The default's point (one alone in the formation takes no offset), on the centre of its cell.
    EXPECT_EQ(CPathGrid::CellOfPoint(leader->m_pos).x, 600 / 16);
    EXPECT_EQ(CPathGrid::CellOfPoint(leader->m_pos).y, 480 / 12);
}

TEST_F(CreatureTravelTest, MovesGoByMessageOrThroughTheQueues) {
    CGameArea* hall = Area("HALLA");
    CGameArea* yard = Area("YARDB");
    // A registered name goes through the message, which moves it on this machine.
    CGameSprite* named = Member(0, hall, kFloor);
    EXPECT_EQ(named->MoveToArea(CTextString("yardb"), CPosition{640, 500}, 2), -1);
    EXPECT_EQ(named->m_pArea, hall) << "moved before its message ran";
    RunMessages();
    EXPECT_EQ(named->m_pArea, yard);
    EXPECT_EQ(Game().m_transferWaiting.GetCount() + Game().m_transferDelayed.GetCount(), 0);

    // From nowhere only with record flag 0x4000 or the arrive-only flag.
    CGameSprite* nowhere = Creature(nullptr, kFloor);
    EXPECT_EQ(nowhere->MoveToArea(CTextString("YARDB"), CPosition{640, 500}, 0), -2);
    EXPECT_EQ(nowhere->MoveToArea(CTextString("YARDB"), CPosition{640, 500}, 0, 0, 1), -1);
    EXPECT_EQ(nowhere->m_pArea, yard);

    // Two adds keep the newer; a due entry of an area not loaded moves to the load queue and
    // enters once the area loads.
    CGameSprite* walker = Creature(hall, kFloor);
    EXPECT_EQ(walker->MoveToArea(CTextString("FARC"), CPosition{600, 480}, 4, 5), -1);
    EXPECT_EQ(walker->m_pArea, nullptr);
    EXPECT_EQ(walker->m_bLeavingArea, 1);
    EXPECT_EQ(walker->MoveToArea(CTextString("FARC"), CPosition{680, 520}, 4, 1, 1), -1);
    ASSERT_EQ(Game().m_transferDelayed.GetCount(), 1);
    Game().m_transferDelayed.Update();
    EXPECT_EQ(Game().m_transferDelayed.GetCount(), 0);
    ASSERT_EQ(Game().m_transferWaiting.GetCount(), 1);
    CGameArea* far = Area("FARC");
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(Game().m_transferWaiting.GetCount(), 0);
    EXPECT_EQ(walker->m_pArea, far);
    EXPECT_EQ(CPathGrid::CellOfPoint(walker->m_pos).x, 680 / 16) << "the newer entry";
}

TEST_F(CreatureTravelTest, TheGatherValueDecidesWhoMustStandAtTheRegion) {
    CGameArea* hall = Area("HALLA");
    const CPosition regionPoint{600, 560};
    struct Case {
        const char* what;
        uint32_t flags;
        CPosition second;
        int16_t result;
        bool secondTravels;
    };
    const Case cases[] = {
        {"all gathered, 4", 4, CPosition{640, 560}, -1, true},
        {"one far away, 4", 4, CPosition{600, 200}, -2, false},
        {"anywhere, 0x4004", 0x4004, CPosition{600, 200}, -1, true},
        {"only those sent, 0", 0, CPosition{600, 200}, -1, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CGameTrigger* region = Region(hall, "YARDB", "Gate", k.flags, regionPoint);
        CGameSprite* first = Member(0, hall, CPosition{610, 566});
        CGameSprite* second = Member(1, hall, k.second);
        first->m_nTravelRegionId = region->m_id;
        EXPECT_EQ(Leave(*first, *region), k.result);
        CGameArea* yard = Game().GetAreaByResRef(CTextString("YARDB"));
        if (k.result == -1) {
            ASSERT_NE(yard, nullptr);
            EXPECT_EQ(first->m_pArea, yard);
            // Round the entrance (200, 240), on open cells.
            EXPECT_LE(std::abs(first->m_pos.x - 200) + std::abs(first->m_pos.y - 240), 200);
        } else {
            EXPECT_EQ(first->m_pArea, hall);
        }
        EXPECT_EQ(second->m_pArea == yard && yard != nullptr, k.secondTravels);
        for (CGameSprite* c : {first, second}) {
            if (c->m_pArea != nullptr) c->RemoveFromArea();
        }
        region->RemoveFromArea();
    }
}

// Each member placed sees the one placed before it: a formation point behind the wall is given up
// for a cell beside the previous member or the entrance.
TEST_F(CreatureTravelTest, MembersArriveInFormationEachSeeingThePreviousOne) {
    CGameArea* hall = Area("HALLA");
    CGameTrigger* region = Region(hall, "WALLD", "Wall", 0x4004, CPosition{600, 560});
    std::vector<CGameSprite*> members;
    for (int slot = 0; slot < 6; ++slot) members.push_back(Member(slot, hall, CPosition{590 + 8 * slot, 566}));
    // The selected party gives the formation its leader.
    for (CGameSprite* c : members) c->Select();
    ASSERT_EQ(Leave(*members[0], *region), -1);
    CGameArea* walled = Game().GetAreaByResRef(CTextString("WALLD"));
    ASSERT_NE(walled, nullptr);
    std::vector<CPosition> cells;
    for (CGameSprite* c : members) {
        ASSERT_EQ(c->m_pArea, walled);
        cells.push_back(CPathGrid::CellOfPoint(c->m_pos));
        int16_t used = 0;
        EXPECT_NE(walled->m_cSearchMap.GetCellCost(cells.back(), CPathGrid::kWalkTable, used, false), CPathGrid::kImpassable);
    }
    for (size_t i = 1; i < members.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(walled->HasLineOfSight(members[i - 1]->m_pos, members[i]->m_pos, members[0]->GetSightTerrainTable(),
                                           int32_t(members[0]->m_visualRangeFactor) * 32));
        EXPECT_GE(members[i]->m_pos.x, 320) << "placed beyond the wall";
    }
}

TEST_F(CreatureTravelTest, TheSmoothTransitionSavesOnceFadesAndPlacesOnALaterPass) {
    CGameArea* hall = Area("HALLA");
    Game().m_options.m_bSmoothAreaTransitions = 1;
    CGameTrigger* region = Region(hall, "YARDB", "Gate", 4, CPosition{600, 560});
    CGameSprite* first = Member(0, hall, CPosition{610, 566});
    Game().GetRuleBook().m_tabSAVENAME.ParseText("2DA V1.0\n-1\n STRREF\nAUTO 0\n");
    if (m_app->GetDisplayMode() == nullptr) m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
    EXPECT_EQ(Leave(*first, *region), 0) << "the first pass starts the fade";
    EXPECT_EQ(Game().m_bAreaTransition, 1);
    EXPECT_EQ(Game().m_nTransitionCreatureId, first->m_id);
    EXPECT_EQ(Game().GetInterfaceState(), 0x1016Eu);
    EXPECT_EQ(first->m_pArea, hall);
    int passes = 1;
    int16_t result = 0;
    while (result == 0 && passes < 200) {
        result = Leave(*first, *region);
        ++passes;
    }
    EXPECT_EQ(result, -1);
    EXPECT_GE(passes, 5) << "placed before four fade steps";
    EXPECT_EQ(Game().m_bAreaTransition, 0);
    EXPECT_EQ(Game().m_nTransitionCreatureId, -1);
    ASSERT_NE(first->m_pArea, nullptr);
    EXPECT_EQ(first->m_pArea->m_resName, CResourceName("YARDB"));
}

TEST_F(CreatureTravelTest, TheMazeEntranceWithItsGlobalsUnsetPlacesRoundTheCorner) {
    CGameArea* hall = Area("HALLA");
    CGameTrigger* region = Region(hall, "YARDB", "MAZESPECIAL", 0x4004 | 0x2000, CPosition{600, 560});
    CGameSprite* first = Member(0, hall, CPosition{610, 566});
    EXPECT_EQ(Leave(*first, *region), -1);
    ASSERT_NE(first->m_pArea, nullptr);
    EXPECT_LE(first->m_pos.x + first->m_pos.y, 200) << first->m_pos.x << "," << first->m_pos.y;
    EXPECT_EQ(first->m_nFacing, 0);
}

// Engine mode 3's story redirects the travel: with the favour at 50 the link into the maze first
// plays its movie and holds the travel, and the next tick takes the leader alone into the maze.
TEST_F(CreatureTravelTest, TheStoryTakesTheLeaderAloneIntoTheMazeAfterItsMovie) {
    g_nEngineMode = 3;
    m_app->m_pGameRules = std::make_unique<CDuskmantle>(&Game().GetRuleBook());
    m_app->m_pEngineProjector = std::make_unique<CVastelProjector>();
    CGameArea* town = Area("AR0200");
    ASSERT_NE(town, nullptr);
    CGameTrigger* region = Region(town, "AR0301", "to0301", 0x4004, CPosition{600, 560});
    CGameSprite* leader = Member(0, town, CPosition{610, 566});
    CGameSprite* second = Member(1, town, CPosition{630, 566});
    Game().m_globalVariables->SetInt(kStoryNames.m_pszFavourCounter, 50);
    EXPECT_EQ(Leave(*leader, *region), 0);
    EXPECT_EQ(std::string(m_app->GetEngineProjector()->m_lastStarted.View()), "MAZE1");
    EXPECT_EQ(leader->m_pArea, town);
    // The action's next tick: the travel is under way.
    leader->SetCurrentAction(CScriptAction(93, region->m_id));
    leader->m_actionTicks = 1;
    EXPECT_EQ(leader->LeaveAreaThroughRegion(nullptr), -1);
    ASSERT_NE(leader->m_pArea, nullptr);
    EXPECT_EQ(leader->m_pArea->m_resName, CResourceName("AR1900"));
    EXPECT_EQ(second->m_pArea, town) << "the others stay behind";
    EXPECT_EQ(Game().GetPortraitSlotOfId(second->m_id), -1);
    EXPECT_EQ(Game().m_globalVariables->GetInt("Maze_Exit_Location", 0), 301);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// The world map at the north edge: the gathered party opens it at the entry; a member away from
// the edge keeps it shut with the gathering line; with the high half set only the modes count.
TEST_F(CreatureTravelTest, TheEdgeOpensTheWorldMapForAGatheredParty) {
    CGameArea* hall = Area("HALLA");
    m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    const CPosition edge{600, 20};
    struct Case {
        const char* what;
        int32_t value;
        CPosition second;
        int16_t result;
        bool opens;
    };
    const Case cases[] = {
        {"both at the edge", 8, CPosition{640, 60}, -1, true},
        {"one in the hall's far corner", 8, CPosition{600, 700}, -2, false},
        {"no gathering asked", 0x10000 + 8, CPosition{600, 700}, -1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        m_app->m_pEngineWorldMap->m_nExitDirection = -1;
        CGameSprite* first = Member(0, hall, CPosition{610, 40});
        CGameSprite* second = Member(1, hall, k.second);
        first->SetCurrentAction(CScriptAction(91, CTextString("WORLDMAP"), edge.x, edge.y, k.value));
        EXPECT_EQ(first->OpenWorldMapAction(nullptr), k.result);
        EXPECT_EQ(m_app->m_pEngineWorldMap->m_nExitDirection, k.opens ? 8 : -1);
        EXPECT_EQ(m_app->GetActiveEngine() == m_app->GetEngineWorldMap(), k.opens);
        if (k.opens) m_app->SelectEngine(m_app->GetEngineWorld());
        first->RemoveFromArea();
        second->RemoveFromArea();
    }
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Through the region that leads to an area: its entrance read from the area file while the area is
// not loaded, the delay standing for the walk, and -2 where no region leads or nothing walks.
TEST_F(CreatureTravelTest, ARegionToAnAreaNotLoadedGivesItsEntranceAndTheWalksDelay) {
    CGameArea* hall = Area("HALLA");
    CGameTrigger* region = Region(hall, "FARC", "Gate", 0, CPosition{600, 560});
    region->m_rBox = CRectangle{560, 540, 640, 580};
    CGameSprite* c = Creature(hall, CPosition{600, 300});
    EXPECT_EQ(c->TravelToRegionArea(CResourceName("NOWHERE")), -2) << "no region leads there";
    c->m_animation.m_pAnimation->m_nMoveScale = 0;
    EXPECT_EQ(c->TravelToRegionArea(CResourceName("FARC")), -2) << "an animation that does not move";
    EXPECT_EQ(c->m_nRememberedRegionId, region->m_id) << "the region was not found";
    c->m_animation.m_pAnimation->m_nMoveScale = 4;
    EXPECT_EQ(c->TravelToRegionArea(CResourceName("FARC")), -1);
    EXPECT_EQ(c->m_pArea, nullptr);
    ASSERT_EQ(Game().m_transferDelayed.GetCount(), 1);
    const auto* entry = static_cast<const CAreaTransferEntry*>(Game().m_transferDelayed.m_entries.GetHead());
    // (560 - 300) / 12 = 21 cells away, 16 / 4 frames a cell.
    EXPECT_EQ(entry->m_nDelay, 21 * 16 / 4);
    EXPECT_TRUE(entry->m_destination.EqualsXY(200, 240)) << "the entrance of the area file";
    EXPECT_TRUE(entry->m_from.EqualsXY(600, 300));

    // Standing inside the region: through it at once, to the load queue.
    CGameSprite* inside = Creature(hall, CPosition{600, 560});
    EXPECT_EQ(inside->WalkToRegionArea(CResourceName("FARC")), -1);
    EXPECT_EQ(inside->m_pArea, nullptr);
    EXPECT_EQ(Game().m_transferWaiting.GetCount(), 1);
}

}  // namespace
}  // namespace test
