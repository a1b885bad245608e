// The world map over a real game: hit tests, drags and scrolling, the journey's time and its
// encounters with the seeded generator, the party's arrival, and the session's four packets.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/types/byte_writer.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/world_map/travel_map.h"
#include "messages/session/multiplayer_messages.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "messages/message_router.h"
#include "screens/world/screen_world_map.h"
#include "support/log_capture.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/paths/path_grid.h"
#include "writers/area_writer.h"
#include "writers/image_writers.h"
#include "writers/world_map_writer.h"

namespace test {
namespace {

constexpr uint32_t kOpen = CTravelMap::kAreaVisible | CTravelMap::kAreaTravel;

SWorldMapLinkSketch Link(uint32_t to, uint32_t units, uint32_t sides = 0, const char* entrance = "") {
    return {.m_nDestination = to, .m_entrance = entrance, .m_nTravelTime = units, .m_nSecond = sides};
}

// HALL -1- YARD -2- FORD, both ways; the yard-ford link has an encounter with probability 150.
std::vector<SWorldMapSketch> ThreeAreas(uint32_t probability = 0) {
    SWorldMapLinkSketch yardToFord = Link(2, 2, 0x8);
    yardToFord.m_encounters = {"AMBUSH", "", "", "", ""};
    yardToFord.m_nProbability = probability;
    SWorldMapSketch map;
    map.m_areas = {
        {.m_name = "HALL", .m_nFlags = kOpen | CTravelMap::kAreaEntered, .m_nX = 100, .m_nY = 100,
         .m_groups = {{{Link(1, 1)}, {}, {}, {}}}},
        {.m_name = "YARD", .m_nFlags = kOpen, .m_nX = 300, .m_nY = 100,
         .m_groups = {{{yardToFord}, {Link(0, 1)}, {}, {}}}},
        {.m_name = "FORD", .m_nFlags = kOpen, .m_nX = 500, .m_nY = 300, .m_groups = {{{Link(1, 2)}, {}, {}, {}}}},
    };
    return {map};
}

class WorldMapTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Outside engine mode 3 a link without entrance enters by its side, and the labels tell hours.
        g_nEngineMode = 0;
        InstallAreas({"HALL", "YARD", "FORD", "AMBUSH", "AMBU10", "ELSEWH"});
        // Entrances hard by the hall's west wall, the party's formation turned each way.
        CAreaBuilder walled("SAMPLE");
        for (int facing = 0; facing < 16; facing += 2)
            walled.AddEntrance("ByWall" + std::to_string(facing), 250, 400, uint16_t(facing));
        const std::vector<uint8_t> walledImage = walled.Write();
        // Icons whose frames differ in width, so that a rectangle tells its frame: four frames, and six.
        for (const int frames : {4, 6}) {
            CCellAnimationSource icons;
            icons.m_palette.assign(1024, 0);
            icons.m_cycles.emplace_back();
            for (int frame = 0; frame < frames; ++frame) {
                CCellFrameSource f;
                f.m_nWidth = uint16_t(10 + 2 * frame);
                f.m_nHeight = 8;
                f.m_pixels.assign(size_t(f.m_nWidth) * 8, 1);
                icons.m_frames.push_back(f);
                icons.m_cycles[0].push_back(uint16_t(frame));
            }
            const std::vector<uint8_t> image = WriteCellAnimation(icons);
            Install("override/ICONS" + std::to_string(frames) + ".bam", std::string(image.begin(), image.end()));
        }
        Install("override/WALLED.are", std::string(walledImage.begin(), walledImage.end()));
        Install("override/CAMPAIGN.2da", "2DA V1.0\n*\n       MAP_FONTCOLOR MAP_DROPSHADOW\nASHEN  FF8000        0\nPLAIN  *             *\n");
        Start();
        Game().GetRuleBook().m_tabCAMPAIGN.Load("CAMPAIGN");
        m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
        m_app->m_pEngineMap = std::make_unique<CScreenMap>();
        UseMap(ThreeAreas());
    }
    void UseMap(const std::vector<SWorldMapSketch>& maps) {
        std::string error;
        ASSERT_TRUE(Game().m_worldMap.ReadImage(WriteWorldMap(maps), "TEST.WMP", error)) << error;
    }
    CScreenWorldMap& Map() { return *m_app->GetEngineWorldMap(); }
    // The party of count members in the area, the game standing there.
    std::vector<CGameSprite*> Party(const char* areaName, int count = 1) {
        CGameArea* area = Game().LoadArea(CResourceName(areaName), 0);
        std::vector<CGameSprite*> members;
        for (int slot = 0; slot < count; ++slot) {
            CGameSprite* c = NewCreature();
            c->m_animation.m_pAnimation = std::make_unique<PlainAnimation>();
            c->m_ownerPlayerId = Network().m_nOwnPlayerId;
            EXPECT_TRUE(c->AddToArea(area, CPosition{200 + 16 * slot, 240}, 0, 0));
            Game().m_aPartyIds[slot] = Game().m_aPortraitIds[slot] = c->m_id;
            Game().m_nCharacterCount = int16_t(slot + 1);
            members.push_back(c);
        }
        Game().m_currentAreaResRef = CResourceName(areaName);
        Game().m_nCurrentAreaValue = -1;
        return members;
    }
    int LinkOf(int from, int to) { return Game().m_worldMap.FindLinkTo(0, from, to); }
};

TEST_F(WorldMapTest, AnEarlierAreaIsReplacedOnlyByAVisibleTravellableLaterOne) {
    struct SCase {
        uint32_t m_nLaterFlags;
        CPosition m_point;
        CPosition m_scroll;
        int m_nWanted;
    };
    const SCase cases[] = {
        {kOpen, {15, 15}, {}, 1},                         // the later one is open: it wins
        {CTravelMap::kAreaVisible, {15, 15}, {}, 0},      // visible only: the earlier stays
        {CTravelMap::kAreaTravel, {15, 15}, {}, 0},       // travellable only: likewise
        {0, {25, 25}, {}, 1},                             // inside the later alone
        {0, {5, 5}, {}, 0},
        {kOpen, {40, 40}, {}, -1},
        {kOpen, {5, 5}, {10, 10}, 1},                     // the scroll moves the point onto both
    };
    for (const SCase& c : cases) {
        Game().m_worldMap.GetAreaEntry(0, 1)->SetFlags(c.m_nLaterFlags);
        Map().m_areaRects = {{0, 0, 20, 20}, {10, 10, 30, 30}, {100, 100, 110, 110}};
        Map().m_ptScroll = c.m_scroll;
        EXPECT_EQ(Map().HitTestArea(c.m_point), c.m_nWanted) << c.m_nLaterFlags << " at " << c.m_point.x;
    }
}

// A script's world map is only looked at: StartWorldMap takes the mode alone, so a press on an open
// area selects nothing and the travel button shows without being clickable; the engine's own
// opening with the right to travel selects the same area.
TEST_F(WorldMapTest, AScriptsWorldMapShowsTheTravelButtonButNeverTravels) {
    Party("HALL");
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    BindOpenRuntime(L);
    BindRegisterType(L, "CVastelEngine");
    BindRegisterType(L, "CScreenWorldMap");
    BindBeginModule(L);
    BindAddClass(L, "CVastelEngine", nullptr);
    BindWorldMapScreenClass(L);
    BindEndModule(L);
    BindPushObject(L, &Map(), "CScreenWorldMap");
    lua_setglobal(L, "worldMapScreen");
    const auto eval = [&](const std::string& text) {
        if (luaL_dostring(L, ("return tostring((" + text + "))").c_str()) != LUA_OK) return std::string("error");
        std::string result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    };
    // The yard's rectangle alone under the press.
    const auto yardPoint = [&] {
        Map().m_areaRects = {{0, 0, 10, 10}, {200, 200, 240, 240}, {400, 400, 410, 410}};
        Map().m_ptScroll = CPosition{};
        return std::string("220, 220");
    };
    EXPECT_EQ(eval("worldMapScreen:StartWorldMap(1)"), "nil");
    EXPECT_EQ(Map().m_nExitDirection, 8);
    EXPECT_EQ(eval("worldMapScreen:OnMapMouseDown(" + yardPoint() + ")"), "nil");
    EXPECT_EQ(Map().m_nSelectedArea, -1);
    EXPECT_EQ(eval("worldMapScreen:IsTravelButtonVisible()"), "true");
    EXPECT_EQ(eval("worldMapScreen:IsTravelButtonClickable()"), "false");
    EXPECT_EQ(eval("worldMapScreen:StartWorldMap(1, 0, true)"), "error") << "the mode alone";

    Map().StartWorldMap(CScreenWorldMap::kTravelMode, 0, true);
    EXPECT_EQ(eval("worldMapScreen:OnMapMouseDown(" + yardPoint() + ")"), "nil");
    EXPECT_EQ(Map().m_nSelectedArea, 1);
    EXPECT_EQ(eval("worldMapScreen:IsTravelButtonClickable()"), "true");
    lua_close(L);
}

TEST_F(WorldMapTest, APressAndMoveDragsOnlyBeyondFivePixelsAcrossOrFourDown) {
    struct SCase {
        CPosition m_move;
        bool m_bDrag;
    };
    const SCase cases[] = {{{5, 0}, false}, {{6, 0}, true}, {{-6, 0}, true}, {{0, 4}, false}, {{0, 5}, true}, {{5, 4}, false}};
    Party("HALL");
    for (const SCase& c : cases) {
        Map().StartWorldMap(CScreenWorldMap::kTravelMode, 0, true);
        Map().m_nBackgroundWidth = 3000;
        Map().m_nBackgroundHeight = 2000;
        Map().SetScrollPosition(CPosition{500, 500});
        Map().m_areaRects.assign(3, CRectangle{});  // nothing under the press
        Map().OnMapMouseDown(400, 300);
        Map().OnMapMouseMove(400 + c.m_move.x, 300 + c.m_move.y);
        EXPECT_EQ(Map().m_bDragging != 0, c.m_bDrag) << c.m_move.x << "," << c.m_move.y;
        const CPosition wanted = c.m_bDrag ? CPosition{500 - c.m_move.x, 500 - c.m_move.y} : CPosition{500, 500};
        EXPECT_EQ(Map().m_ptScroll.x, wanted.x);
        EXPECT_EQ(Map().m_ptScroll.y, wanted.y);
    }
    // Without the right to travel the map is only looked at: no drag, no selection.
    Map().StartWorldMap(CScreenWorldMap::kTravelMode, 0, false);
    Map().OnMapMouseDown(400, 300);
    Map().OnMapMouseMove(420, 300);
    EXPECT_EQ(Map().m_bDragging, 0);
}

// The hovered area cycles frames 4 to the last; a sequence of four frames has no such frames and
// keeps its open frame.
TEST_F(WorldMapTest, AHoveredAreaCyclesItsHoverFramesOnlyWhenItHasThem) {
    Party("HALL");
    for (const int frames : {4, 6}) {
        std::vector<SWorldMapSketch> maps = ThreeAreas();
        maps[0].m_icons = "ICONS" + std::to_string(frames);
        UseMap(maps);
        Map().StartWorldMap(CScreenWorldMap::kTravelMode, 0, true);
        Map().m_nHoveredArea = 1;
        std::set<int> widths;
        for (int counter = 0; counter < 4; ++counter) {
            g_pHollin->m_nFrameCounter = counter;
            const CRectangle r = Map().GetAreaIconRect(0, 1);
            widths.insert(r.right - r.left);
        }
        EXPECT_EQ(widths, (frames == 4 ? std::set<int>{10} : std::set<int>{18, 20})) << frames;
        // Not hovered: the open frame.
        Map().m_nHoveredArea = -1;
        const CRectangle plain = Map().GetAreaIconRect(0, 1);
        EXPECT_EQ(plain.right - plain.left, 10);
    }
}

TEST_F(WorldMapTest, ASmallMosaicIsCentredAndALargeOneFollowsTheParty) {
    Party("YARD");
    Map().StartWorldMap(CScreenWorldMap::kViewMode, 0, false);
    Map().m_nBackgroundWidth = 400;
    Map().m_nBackgroundHeight = 300;
    Map().CenterOnParty();
    EXPECT_EQ(Map().m_ptScroll.x, -300);
    EXPECT_EQ(Map().m_ptScroll.y, -132);
    // It stays within its centring range whatever is asked.
    Map().SetScrollPosition(CPosition{50, 50});
    EXPECT_EQ(Map().m_ptScroll.x, 0);
    EXPECT_EQ(Map().m_ptScroll.y, 0);
    Map().SetScrollPosition(CPosition{-900, -900});
    EXPECT_EQ(Map().m_ptScroll.x, -600);
    EXPECT_EQ(Map().m_ptScroll.y, -264);

    Map().m_nBackgroundWidth = 3000;
    Map().m_nBackgroundHeight = 2000;
    Map().m_areaRects = {{90, 90, 110, 110}, {1990, 990, 2010, 1010}, {}};
    Map().CenterOnParty();
    EXPECT_EQ(Map().m_ptScroll.x, 2000 - 500);
    EXPECT_EQ(Map().m_ptScroll.y, 1000 - 282);
    Map().SetScrollPosition(CPosition{5000, -5});
    EXPECT_EQ(Map().m_ptScroll.x, 2000);
    EXPECT_EQ(Map().m_ptScroll.y, 0);
}

TEST_F(WorldMapTest, TheTravelTimeAddsTheRouteAndHalfTheLinkThePartyStandsOn) {
    Party("HALL");
    Map().StartWorldMap(CScreenWorldMap::kTravelMode, 0, true);
    struct SCase {
        int m_nLink;  // -1 in the hall
        int m_nTarget;
        int32_t m_nTicks;
    };
    const SCase cases[] = {
        {-1, 0, 0},
        {-1, 1, 18000},
        {-1, 2, 54000},                  // 1 + 2 units: twelve hours
        {LinkOf(1, 2), 2, 18000},        // waylaid on the 2-unit link: half of it on
        {LinkOf(1, 2), 1, 18000},        // or half of it back
        {LinkOf(1, 2), 0, 18000 + 18000},
    };
    for (const SCase& c : cases) {
        Map().m_nCurrentLink = c.m_nLink;
        EXPECT_EQ(Map().ComputeTravelTime(c.m_nTarget), c.m_nTicks) << c.m_nLink << " to " << c.m_nTarget;
    }
    // Through an area that cannot be travelled to there is no route.
    Map().m_nCurrentLink = -1;
    Game().m_worldMap.GetAreaEntry(0, 1)->SetFlags(CTravelMap::kAreaVisible);
    EXPECT_EQ(Map().ComputeTravelTime(2), -1);
}

TEST_F(WorldMapTest, BountyNamesEntrySidesEntryPointsAndTheRestLimit) {
    EXPECT_EQ(std::string(CScreenWorldMap::BountyName(CResourceName("ABCDEF")).View()), "ABCD10");
    EXPECT_EQ(std::string(CScreenWorldMap::BountyName(CResourceName("AMBUSH")).View()), "AMBU10");
    struct SSide {
        uint32_t m_nSides;
        int m_nDirection;
    };
    for (const SSide& s : {SSide{0x1, 0}, SSide{0xF, 0}, SSide{0x4 | 0x8, 8}, SSide{0x8 | 0x2, 12}, SSide{0x2, 4},
                           SSide{0, 10}})
        EXPECT_EQ(CScreenWorldMap::DirectionOfEntrySides(s.m_nSides), s.m_nDirection) << s.m_nSides;
    const CPosition west = CScreenWorldMap::EntryPointOfDirection(12, 1280, 768);
    EXPECT_EQ(west.x, 160);
    EXPECT_EQ(west.y, 384);
    const CPosition north = CScreenWorldMap::EntryPointOfDirection(0, 1280, 768);
    EXPECT_EQ(north.x, 640);
    EXPECT_EQ(north.y, 120);
    // Rested 20 hours ago, 16 hours on the road: the last rest reads as 30 hours ago.
    const int32_t now = 1000000, lastRest = now - 20 * 4500, ticks = 16 * 4500;
    const int32_t advance = CScreenWorldMap::RestAdvance(ticks, now, lastRest);
    EXPECT_EQ(now + ticks - (lastRest + advance), 30 * 4500);
    EXPECT_EQ(CScreenWorldMap::RestAdvance(ticks, now, now), 0);              // fresh: nothing
    EXPECT_EQ(CScreenWorldMap::RestAdvance(ticks, now, now - 40 * 4500), ticks);  // already weary
}

TEST_F(WorldMapTest, TravellingTwoLinksTakesTwelveHoursAndTheClockFollowsAfterArrival) {
    const std::vector<CGameSprite*> party = Party("HALL", 6);
    const uint32_t before = Game().GetGameTime();
    Map().StartWorldMap(CScreenWorldMap::kTravelMode, 4, true);
    Map().StartTravel(2);
    CGameArea* ford = Game().GetAreaByResRef("FORD");
    ASSERT_NE(ford, nullptr);
    EXPECT_EQ(Game().GetGameTime(), before + 54000);
    EXPECT_EQ(std::string(Game().m_currentAreaResRef.View()), "FORD");
    EXPECT_EQ(Game().m_nCurrentAreaValue, -1);
    // All six on their own open cells near the west entry (160, h / 2).
    std::set<std::pair<int, int>> cells;
    for (CGameSprite* member : party) {
        ASSERT_EQ(member->m_pArea, ford);
        const CPosition cell = CPathGrid::CellOfPoint(member->m_pos);
        cells.insert({cell.x, cell.y});
        EXPECT_LT(std::abs(member->m_pos.x - 160), 200) << member->m_pos.x;
        EXPECT_LT(std::abs(member->m_pos.y - ford->m_cViewport.m_nAreaHeight / 2), 200) << member->m_pos.y;
    }
    EXPECT_EQ(cells.size(), 6u);
}

TEST_F(WorldMapTest, AProbabilityOf150GivesOneCertainEncounterAndThen50) {
    UseMap(ThreeAreas(150));
    Party("YARD");
    EngineSeed(1);
    Map().StartWorldMap(CScreenWorldMap::kTravelMode, 0, true);
    Map().StartTravel(2);
    const int link = LinkOf(1, 2);
    EXPECT_EQ(Game().m_worldMap.GetLinkEntry(0, link)->Probability(), 50u);
    const std::string waylaid(Game().m_currentAreaResRef.View());
    EXPECT_TRUE(waylaid == "AMBUSH" || waylaid == "AMBU10") << waylaid;
    EXPECT_EQ(Game().m_nCurrentAreaValue, link);
    CGameArea* ambush = Game().GetAreaByResRef(waylaid.c_str());
    ASSERT_NE(ambush, nullptr);
    // Placed from the area's centre, as an encounter without entrance is.
    const CGameSprite* leader = FindCreatureById(Game().m_aPartyIds[0]);
    EXPECT_EQ(leader->m_pArea, ambush);
    EXPECT_LT(std::abs(leader->m_pos.x - ambush->m_cViewport.m_nAreaWidth / 2), 64);
}

// Entering hard by the hall's west wall, the formation turned each way: a member whose formation
// cell lies on the other side of the wall from the one placed before it, out of its sight, is
// placed beside that one instead, so the whole party stands on the first member's side.
TEST_F(WorldMapTest, AMemberTheWallHidesIsPlacedBesideTheOneBefore) {
    const auto insideHall = [](const CGameSprite* member) {
        return member->m_pos.x >= 4 * 64 && member->m_pos.x < 16 * 64 && member->m_pos.y >= 3 * 64 && member->m_pos.y < 11 * 64;
    };
    for (int facing = 0; facing < 16; facing += 2) {
        const std::vector<CGameSprite*> party = Party("HALL", 6);
        Map().TravelToArea(CResourceName("WALLED"), CTextString(("ByWall" + std::to_string(facing)).c_str()), 0, false, 0);
        for (const CGameSprite* member : party) {
            ASSERT_NE(member->m_pArea, nullptr);
            EXPECT_EQ(std::string(member->m_pArea->m_resName.View()), "WALLED");
            EXPECT_EQ(insideHall(member), insideHall(party[0])) << facing << ": " << member->m_pos.x << "," << member->m_pos.y;
        }
    }
}

TEST_F(WorldMapTest, TheRedirectReplacesTheDestinationOnce) {
    Party("HALL");
    Map().m_forcedDestination = CResourceName("ELSEWH");
    Map().m_sForcedEntrance = "Gate";
    EXPECT_TRUE(Map().IsRedirectTo(CResourceName("elsewh")));
    EXPECT_TRUE(Map().IsRedirectTo(CResourceName()));
    const uint32_t before = Game().GetGameTime();
    Map().TravelToArea(CResourceName("YARD"), CTextString(), 12, false, 54000);
    const CGameSprite* leader = FindCreatureById(Game().m_aPartyIds[0]);
    ASSERT_NE(leader->m_pArea, nullptr);
    EXPECT_EQ(std::string(leader->m_pArea->m_resName.View()), "ELSEWH");
    EXPECT_LT(std::abs(leader->m_pos.x - 200) + std::abs(leader->m_pos.y - 240), 64);  // at "Gate"
    EXPECT_EQ(Game().GetGameTime(), before);  // a redirect takes no time
    EXPECT_FALSE(Map().IsRedirectTo(CResourceName()));
    // Cleared on every machine: the message with empty names runs here too, after a redirect
    // set meanwhile.
    Map().m_forcedDestination = CResourceName("FORD");
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_FALSE(Map().IsRedirectTo(CResourceName()));
    Map().TravelToArea(CResourceName("YARD"), CTextString("Gate"), 12, false, 0);
    EXPECT_EQ(std::string(leader->m_pArea->m_resName.View()), "YARD");
}

TEST_F(WorldMapTest, CancelLeavesForTheAreaMapInViewModeAndOnlyForTheTravellerInTravelMode) {
    Party("HALL");
    m_app->SelectEngine(m_app->GetEngineWorld());
    struct SCase {
        int m_nMode;
        bool m_bAllowed;
        bool m_bPending;
        CWarp* m_pNext;
    };
    const SCase cases[] = {
        {CScreenWorldMap::kViewMode, false, false, m_app->GetEngineMap()},
        {CScreenWorldMap::kTravelMode, true, false, m_app->GetEngineWorld()},
        {CScreenWorldMap::kTravelMode, false, false, &Map()},
        {CScreenWorldMap::kTravelMode, true, true, &Map()},
    };
    for (const SCase& c : cases) {
        m_app->GetActiveEngine()->SelectEngine(&Map());
        Map().StartWorldMap(c.m_nMode, 0, c.m_bAllowed);
        Map().m_bTravelPending = c.m_bPending ? 1 : 0;
        Map().OnCancelButtonClick();
        EXPECT_EQ(m_app->GetActiveEngine(), c.m_pNext) << c.m_nMode << c.m_bAllowed << c.m_bPending;
    }
}

TEST_F(WorldMapTest, ACampaignsCellsColourTheCaptionsAndAStarKeepsTheDefault) {
    Map().OnStartup();
    struct SCase {
        const char* m_szCampaign;
        uint32_t m_nColour;
        uint8_t m_bShadow;
    };
    for (const SCase& c : {SCase{"ASHEN", 0xFF8000, 0}, SCase{"PLAIN", 0xFFFFFF, 1}, SCase{"", 0xFFFFFF, 1}}) {
        Game().m_sCampaign = c.m_szCampaign;
        Map().EngineActivated();
        EXPECT_EQ(Map().m_nCaptionColor, c.m_nColour) << c.m_szCampaign;
        EXPECT_EQ(Map().m_bDropShadow, c.m_bShadow) << c.m_szCampaign;
        Game().m_nInterfaceState = -1;
        Game().m_nTempCursor = 0;
        Map().EngineDeactivated();
        // Leaving gives the cursor back and leaves the party free to take keys and orders.
        EXPECT_EQ(Game().m_nTempCursor, CVelGame::kTempCursorOwn);
        EXPECT_EQ(Game().m_nInterfaceState, -1);
    }
}

TEST_F(WorldMapTest, CraftedTravelPacketsAreRefusedWithTheirOffset) {
    CMultiplayerMessages::SWorldMapTravel travel{CResourceName("YARD"), 3, CTextString("FromWest"), 12, 1, 54000};
    const std::vector<uint8_t> good = CMultiplayerMessages::WriteWorldMapTravel(travel);
    CMultiplayerMessages::SWorldMapTravel read;
    size_t offset = 99;
    ASSERT_TRUE(CMultiplayerMessages::ReadWorldMapTravel(good, read, offset));
    EXPECT_EQ(std::string(read.m_area.View()), "YARD");
    EXPECT_EQ(read.m_nLink, 3);
    EXPECT_STREQ(read.m_entry.c_str(), "FromWest");
    EXPECT_EQ(read.m_nDirection, 12);
    EXPECT_EQ(read.m_bEncounter, 1);
    EXPECT_EQ(read.m_nTicks, 54000);

    const auto payload = [](const std::string& area, const std::string& entry, size_t cut = 0, bool extra = false) {
        CByteWriter w;
        w.U8(uint8_t(area.size()));
        w.Bytes(area.data(), area.size());
        w.I32(-1);
        w.U8(uint8_t(entry.size()));
        w.Bytes(entry.data(), entry.size());
        w.I16(0);
        w.U8(0);
        w.I32(0);
        if (extra) w.U8(7);
        std::vector<uint8_t> bytes = w.Take();
        bytes.resize(bytes.size() - cut);
        return bytes;
    };
    struct SCase {
        std::vector<uint8_t> m_bytes;
        size_t m_nOffset;
    };
    const SCase cases[] = {
        {payload("LONGAREA9", ""), 0},            // nine bytes of area name
        {payload("..", ""), 1},
        {payload("A/B", ""), 1},
        {payload("YARD", std::string(33, 'e')), 9},
        {payload("YARD", "up\\there"), 10},
        {payload("YARD", "bell\x07"), 10},
        {payload("YARD", "Gate", 1), 17},         // the ticks cut short
        {payload("YARD", "Gate", 0, true), 21},   // one byte too many
        {{}, 0},
        {{4, 'Y', 'A'}, 1},
    };
    for (const SCase& c : cases) {
        offset = 99;
        EXPECT_FALSE(CMultiplayerMessages::ReadWorldMapTravel(c.m_bytes, read, offset)) << c.m_bytes.size();
        EXPECT_EQ(offset, c.m_nOffset) << c.m_bytes.size();
    }
}

// The world-map packets that went to the player in the slot, as two-letter codes with their
// payload bytes in hex.
std::vector<std::string> SentTo(CMultiplayerNetwork& network, int slot) {
    std::vector<std::string> sent;
    for (const CMessageRecord& record : network.m_queues[slot].m_outgoing) {
        const std::vector<uint8_t>& d = record.m_data;
        if (d.size() < 3 || d[0] != 0xFF || d[1] != 'm') continue;
        std::string line{char(d[1]), char(d[2])};
        for (size_t i = 3; i < d.size(); ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", d[i]);
            line += hex;
        }
        sent.push_back(line);
    }
    network.m_queues[slot].m_outgoing.clear();
    return sent;
}

// The host opens the map for the player at the edge: everybody is told, only that player may
// travel. A client that closes its map tells the host, whose own closes with word to all.
TEST_F(WorldMapTest, TheHostOpensTheMapForThePlayerAtTheEdgeAndAClosedMapClosesEverybodys) {
    OpenSession(true);  // this machine hosts in slot 0, player 2 in slot 1
    Party("HALL");
    m_app->SelectEngine(m_app->GetEngineWorld());
    for (const int32_t player : {2, 1}) {
        m_app->GetEngineWorld()->OpenWorldMapForPlayer(player, 12);
        EXPECT_EQ(m_app->GetActiveEngine(), &Map());
        EXPECT_EQ(Map().m_nMode, CScreenWorldMap::kTravelMode);
        EXPECT_EQ(Map().m_nExitDirection, 12);
        EXPECT_EQ(Map().m_bTravelAllowed, player == 1 ? 1 : 0) << player;
        const std::vector<std::string> sent = SentTo(Network(), 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], player == 2 ? "ms 01 02 00 00 00 0c 00 00 00" : "ms 01 01 00 00 00 0c 00 00 00");
    }
    // Player 2 closed its map: the host's closes and everybody hears it.
    const uint8_t closed[] = {0xFF, 'm', 'c'};
    EXPECT_TRUE(m_app->GetMultiplayerMessages().OnWorldMapClosed(1, closed));
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_EQ(SentTo(Network(), 1), std::vector<std::string>{"ms 00 00 00 00 00 00 00 00 00"});
    // The pending form waits for the host's next pending operations.
    m_app->GetEngineWorld()->SetPendingWorldMap(2, 8);
    EXPECT_EQ(m_app->GetEngineWorld()->m_bPendingWorldMap, 1);
    EXPECT_EQ(m_app->GetEngineWorld()->m_aPendingWorldMap[1], 8);
    // Player 2 walked out at an exit and asks ("mr"): the map is opened for it by those operations;
    // a request cut short, or from a player who may not travel, is dropped.
    m_app->GetEngineWorld()->m_bPendingWorldMap = 0;
    LogCapture log;
    const uint8_t cut[] = {0xFF, 'm', 'r', 16, 0, 0};
    EXPECT_FALSE(m_app->GetMultiplayerMessages().OnWorldMapRequest(1, cut));
    EXPECT_TRUE(log.Contains("world map \"mr\" from slot 1 dropped at byte 3: not 4 bytes"));
    EXPECT_EQ(m_app->GetEngineWorld()->m_bPendingWorldMap, 0);
    const uint8_t ask[] = {0xFF, 'm', 'r', 16, 0, 0, 0};
    Game().m_multiplayerSettings.SetPermission(1, 1, false);
    EXPECT_FALSE(m_app->GetMultiplayerMessages().OnWorldMapRequest(1, ask));
    EXPECT_EQ(m_app->GetEngineWorld()->m_bPendingWorldMap, 0);
    Game().m_multiplayerSettings.SetPermission(1, 1, true);
    EXPECT_TRUE(m_app->GetMultiplayerMessages().OnWorldMapRequest(1, ask));
    EXPECT_EQ(m_app->GetEngineWorld()->m_bPendingWorldMap, 1);
    EXPECT_EQ(m_app->GetEngineWorld()->m_aPendingWorldMap[0], 2);
    EXPECT_EQ(m_app->GetEngineWorld()->m_aPendingWorldMap[1], 16);
}

TEST_F(WorldMapTest, AClientsClosedMapTellsTheHostAndTheHostsOpenOpensItHere) {
    Party("HALL");  // before the session: a client would ask the host for the area
    OpenSession(false);  // the host in slot 0, this machine player 1 in slot 1
    Network().m_playerNames[0] = "Host";
    Network().m_playerNames[1] = "Wren";
    m_app->SelectEngine(m_app->GetEngineWorld());
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    // The host opens the map for this machine's player (1), then for the other (2).
    for (const uint8_t player : {uint8_t(1), uint8_t(2)}) {
        const uint8_t open[] = {0xFF, 'm', 's', 1, player, 0, 0, 0, 4, 0, 0, 0};
        EXPECT_TRUE(messages.OnWorldMapState(0, open));
        EXPECT_EQ(m_app->GetActiveEngine(), &Map());
        EXPECT_EQ(Map().m_nExitDirection, 4);
        EXPECT_EQ(Map().m_bTravelAllowed, player == 1 ? 1 : 0) << int(player);
    }
    // Allowed to travel, this machine cancels: the host hears "mc".
    const uint8_t mine[] = {0xFF, 'm', 's', 1, 1, 0, 0, 0, 4, 0, 0, 0};
    messages.OnWorldMapState(0, mine);
    SentTo(Network(), 0);
    Map().OnCancelButtonClick();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_EQ(SentTo(Network(), 0), std::vector<std::string>{"mc"});
    // The host's closing closes an open map here and says nothing back.
    messages.OnWorldMapState(0, mine);
    const uint8_t shut[] = {0xFF, 'm', 's', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(messages.OnWorldMapState(0, shut));
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_TRUE(SentTo(Network(), 0).empty());
}

TEST_F(WorldMapTest, TheSessionsWorldMapPacketsComeOnlyFromWhoMaySendThem) {
    OpenSession(false);  // the host in slot 0, this machine in slot 1
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    const std::vector<uint8_t> order = [] {
        std::vector<uint8_t> p{0xFF, 'm', 'a'};
        const std::vector<uint8_t> body = CMultiplayerMessages::WriteWorldMapTravel(
            {CResourceName("YARD"), -1, CTextString("Gate"), 12, 0, 18000});
        p.insert(p.end(), body.begin(), body.end());
        return p;
    }();
    LogCapture log;
    // From a slot that is not the host's: dropped, nothing moves.
    EXPECT_FALSE(messages.OnWorldMapTravel(1, order));
    EXPECT_TRUE(log.Contains("world map \"ma\" from slot 1 dropped")) << log.Lines().size();
    EXPECT_EQ(Game().GetAreaByResRef("YARD"), nullptr);
    const uint8_t shortState[] = {0xFF, 'm', 's', 1, 0, 0};
    EXPECT_FALSE(messages.OnWorldMapState(0, shortState));
    EXPECT_TRUE(log.Contains("world map \"ms\" from slot 0 dropped at byte 3"));
    // Even the host's order must be whole and plain.
    std::vector<uint8_t> badOrder = order;
    badOrder[4] = '.';
    badOrder[5] = '.';
    EXPECT_FALSE(messages.OnWorldMapTravel(0, badOrder));
    EXPECT_TRUE(log.Contains("world map \"ma\" from slot 0 dropped at byte 1"));
}

// The four layouts as the engine writes them, read back by the capture decoder written from the
// packet tables alone.
TEST_F(WorldMapTest, TheCaptureDecoderReadsTheFourLayoutsAsTheEngineWritesThem) {
    const auto record = [](std::vector<uint8_t>& capture, char a, char b, const std::vector<uint8_t>& payload) {
        CByteWriter w;
        w.U8('R');
        w.U8(0);
        w.U32(uint32_t(8 + 3 + payload.size()));
        w.I32(1);  // from the host, to this machine
        w.I32(2);
        w.U8(0xFF);
        w.U8(uint8_t(a));
        w.U8(uint8_t(b));
        w.Bytes(payload.data(), payload.size());
        const std::vector<uint8_t>& bytes = w.Data();
        capture.insert(capture.end(), bytes.begin(), bytes.end());
    };
    std::vector<uint8_t> capture;
    record(capture, 'm', 'a', CMultiplayerMessages::WriteWorldMapTravel({CResourceName("SMPLYARD"), 4, CTextString("FromWest"), 12, 1, 54000}));
    CByteWriter state;
    state.U8(1);
    state.I32(2);
    state.I32(12);
    record(capture, 'm', 's', state.Data());
    const std::string path = m_home + "/world_map.capture";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(capture.data()), std::streamsize(capture.size()));
    std::string decoded;
    EXPECT_EQ(RunCommand("python3 " + Quote(SourceDir() + "/tests/net/decode_session_capture.py") + " " + Quote(path) +
                             " --from host 2>&1",
                         decoded),
              0)
        << decoded;
    EXPECT_EQ(decoded, "DATA 1 2 WORLD_MAP_TRAVEL SMPLYARD 4 FromWest 12 1 54000\nDATA 1 2 WORLD_MAP_STATE 1 2 12\n");
}

}  // namespace
}  // namespace test
