// The actions that open conversations and stores, on writer-made creatures in an area of a
// writer-made search map with the real world screen: the walk into range, the conversation from
// afar and its failure, the hand-over's counters and triggers, the waits, the reach and the store.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/session/multiplayer_settings.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/creature/message_creature_state.h"
#include "messages/display/message_start_dialog.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "screens/world_fixture.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"
#include "writers/image_writers.h"
#include "writers/dialogue_writer.h"

namespace conversation_actions_test {

// Cells along each side of the square map; columns and rows run from 0 to 39.
constexpr int kCells = 40;
constexpr uint8_t kOpen = 1;
// Blocks walking and sight; water blocks walking only.
constexpr uint8_t kWall = 10;
constexpr uint8_t kWater = 8;
constexpr uint8_t kParty = 2;
constexpr uint8_t kNeutral = 128;
// Limits RunUntilDone(), so an action that never ends shows up as a failed check and not as a
// hanging test.
constexpr int kMaxTicks = 400;

// A body that needs no animation files: fixed personal space, a constant move scale of 9, no path
// smoothing, and any sequence is accepted as asked.
class CTalkBody : public CCreatureAnimation {
public:
    explicit CTalkBody(uint8_t space) {
        m_nPersonalSpace = space;
        m_nCurrentMoveScale = m_nMoveScale = 9;
        m_nAnimationId = 0x6000;
    }
    int32_t GetPathSmooth() override { return 0; }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
};

// Keeps the result of each action id it carried out: the per-tick step runs the next action in
// the same tick once one ends.
class CTalkSprite : public CGameSprite {
public:
    int16_t ExecuteAction() override {
        // The id is read before the call because carrying out the action may replace the current
        // one; the result would then be stored under the wrong id.
        const int16_t id = m_currentAction.m_actionID;
        const int16_t result = CGameSprite::ExecuteAction();
        if (id != 0) m_lastResults[id] = result;
        return result;
    }
    std::map<int16_t, int16_t> m_lastResults;
};

// Built from the iterator range, so zero bytes inside the binary data do not cut the text short.
std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ConversationActionsTest : public test::WorldTest {
protected:
    void InstallFiles() override {
        // The dialogue's state trigger is written as script text, so the name True() needs an id
        // to be compiled to.
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4023 True()\n");
        CDialogueBuilder talk;
        talk.StateTrigger("True()");
        talk.State(10, 0).Transition(0x1 | 0x8, 11);
        // The copy of the builder takes the flag, so the talk it was copied from stays a pausing
        // one and can be written again for MULTIJ.
        Install("override/TKTALK.dlg", AsText(talk.Write()));
        // Bit 0 of the header flags: the conversation does not pause the game.
        Install("override/TKQUIET.dlg", AsText(CDialogueBuilder(talk).Flags(1).Write()));
        // The multiplayer dialogues: the tested one does not pause, the one talked with does.
        Install("override/MULTIG.dlg", AsText(CDialogueBuilder(talk).Flags(1).Write()));
        Install("override/MULTIJ.dlg", AsText(talk.Write()));
        // Both columns name the same dialogue, so the interaction test does not depend on which of
        // them is read.
        Install("override/INTERDIA.2da", "2DA V1.0\n*\n          FILE    25FILE\nTKTALKER  TKTALK  TKTALK\n");
    }
    void SetUp() override {
        WorldTest::SetUp();
        // A fatal assertion in the base SetUp() leaves only that function, so it has to be asked
        // for here before the world is used.
        ASSERT_FALSE(HasFatalFailure());
        // The engine mode is a global that outlives the fixture; TearDown() puts this value back.
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        m_area = LoadedArea(0, "AR0100");
        Game().m_nVisibleArea = 0;
        Game().m_worldTimer.m_bActive = 1;
        Game().m_worldTimer.m_gameTime = 4;
        // Needs m_area, whose search and sight maps it initialises.
        Ground({});
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // A test may end with path searches still queued. The lists hold untyped pointers, so the
        // requests are cast back to their type to be deleted, and this happens while the game
        // still exists.
        for (CPointerList* queue : {&Game().m_lstGroupPathsA, &Game().m_lstGroupPathsB})
            while (!queue->IsEmpty()) delete static_cast<CPathSearchRequest*>(queue->RemoveHead());
        g_nEngineMode = m_nOldMode;
        WorldTest::TearDown();
    }
    // The search map anew: open ground with the given cells of a terrain; each map has a name of
    // its own, as the catalog keeps what it loaded.
    void Ground(const std::vector<std::pair<int, int>>& cells, uint8_t terrain = kWall) {
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        bitmap.m_nWidth = bitmap.m_nHeight = kCells;
        bitmap.m_palette.assign(256 * 4, 0);
        bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
        // The terrain number sits in the upper four bits of the pixel: open ground 1 is stored as
        // 16, water 8 as 128 and wall 10 as 160. Pixels are addressed row by row, y * 40 + x.
        for (const auto& [x, y] : cells) bitmap.m_pixels[size_t(y) * kCells + size_t(x)] = uint8_t(terrain << 4);
        // SetUp() already makes TALKSR1, so a test that calls Barrier() once runs on TALKSR2.
        // Reusing a name would give back the map loaded earlier.
        const std::string name = "TALKSR" + std::to_string(++m_nMaps);
        Install("override/" + name + ".bmp", AsText(WriteBitmap(bitmap)));
        dimmInit();
        m_area->m_cSearchMap.Initialize(m_area, name.c_str());
        m_area->m_cSightMap.Initialize(m_area);
    }
    // A row of the terrain across the whole map.
    void Barrier(int row, uint8_t terrain) {
        std::vector<std::pair<int, int>> cells;
        // All 40 columns are filled, so there is no gap to walk round.
        for (int x = 0; x < kCells; ++x) cells.emplace_back(x, row);
        Ground(cells, terrain);
    }
    // Makes a creature that can act at once: registered under an id, given a body and terrain
    // tables, placed in the area and refreshed. The specific value is what Talk() finds it by, so
    // a test should give each creature its own.
    CTalkSprite& Creature(int column, int row, uint8_t ea, uint8_t specific, const char* dialogue = "",
                          uint8_t space = 3) {
        auto* c = new CTalkSprite();
        int32_t id = -1;
        EXPECT_EQ(GetObjectIdTable().Add(id, c), CObjectIdTable::kDone);
        c->m_animation.m_pAnimation = std::make_unique<CTalkBody>(space);
        std::copy(std::begin(CPathGrid::kWalkTable), std::end(CPathGrid::kWalkTable), c->m_walkTerrain);
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c->m_sightTerrain);
        // The stored and the current specifier get the same values, so they agree before and after
        // the refresh.
        c->m_storedSpecifier.m_EA = c->m_objectSpecifier.m_EA = ea;
        c->m_storedSpecifier.m_specific = c->m_objectSpecifier.m_specific = specific;
        c->m_storedStats.m_nHitPoints = c->m_storedStats.m_nMaxHitPoints = 20;
        c->m_dialog = CResourceName(dialogue);
        // The position is the middle of the cell, as cells are 16 wide and 12 high: column 5, row
        // 20 becomes 88, 246.
        c->AddToArea(m_area, CPosition{column * 16 + 8, row * 12 + 6}, 0, 0);
        // The walking position is kept apart from m_pos in fixed point, with 1024 steps to a unit
        // across, so both must be set to the same place: x 88 is 90112.
        c->m_fixedPos[0] = c->m_pos.x * 1024;
        c->m_fixedPos[1] = FixedSquareY(c->m_pos.y);
        c->m_bAnimates = 1;
        c->m_bLocal = 1;
        c->m_updatePhase = 0;
        c->m_bEffectsChanged = 1;
        c->RefreshState();
        // The id exists only since the table took the creature in, and the pending triggers are
        // later compared by it.
        c->m_objectSpecifier.m_instanceID = c->m_id;
        m_area->UpdateObjectLists();
        return *c;
    }
    // Enters the creature in both the portrait and the party order. The count only grows: place 0
    // in an empty party makes it 1, while in a party of three it stays 3.
    void Join(CGameSprite& c, int place) {
        Game().m_aPortraitIds[place] = c.m_id;
        Game().m_aPartyIds[place] = c.m_id;
        if (Game().m_nCharacterCount <= place) Game().m_nCharacterCount = int16_t(place + 1);
    }
    // The target is described by its specific value alone; the other fields stay 0 and the
    // instance id is -1, so it names no particular object.
    static CScriptAction Talk(int16_t id, uint8_t specific, const char* text = "") {
        CScriptAction action(id, CObjectSpecifier(0, 0, 0, 0, specific, 0, 0, -1), 0, 0, 0);
        action.m_text1 = text;
        return action;
    }
    // The target by its id, as a click names it: found without being seen.
    static CScriptAction TalkTo(int16_t id, const CGameSprite& target) {
        CScriptAction action(id, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, -1), 0, 0, 0);
        action.m_targetSpecifier.m_instanceID = target.m_id;
        return action;
    }
    // One tick of the world for the creatures: path searches served, their updates, the messages.
    void Tick(std::initializer_list<CGameSprite*> creatures) {
        // Searches are served first, so a request made in one tick can be answered before the
        // creature's update in the next. Messages come last, after all the creatures have acted.
        RunPathSearchRequests();
        for (CGameSprite* c : creatures) c->AIUpdate();
        m_app->GetMessageRouter().ProcessMessages();
    }
    // Ticks until the action is no longer current; its last result.
    int16_t RunUntilDone(CGameSprite& speaker, CGameSprite& other, int16_t id, int* ticks = nullptr) {
        int t = 0;
        for (; t < kMaxTicks && speaker.GetCurrentAction().m_actionID == id; ++t) Tick({&speaker, &other});
        if (ticks != nullptr) *ticks = t;
        const auto found = static_cast<CTalkSprite&>(speaker).m_lastResults.find(id);
        return found != static_cast<CTalkSprite&>(speaker).m_lastResults.end() ? found->second : 99;
    }
    // One executor step, as the per-tick step makes it, and its messages.
    int16_t Step(CGameSprite& c) {
        const int16_t result = c.ExecuteAction();
        // The direct call goes past AIUpdate(), so the action's tick count is moved on by hand.
        ++c.m_actionTicks;
        m_app->GetMessageRouter().ProcessMessages();
        return result;
    }
    static int Cells(const CGameSprite& a, const CGameSprite& b) {
        const CPosition ca = CPathGrid::CellOfPoint(a.m_pos), cb = CPathGrid::CellOfPoint(b.m_pos);
        // The larger of the two distances counts, so a diagonal step is one cell: columns 5 and 30
        // in the same row are 25 apart, and 3 across with 2 down is 3.
        return std::max(std::abs(ca.x - cb.x), std::abs(ca.y - cb.y));
    }
    // The ids of the objects the pending events of a trigger id name.
    static std::vector<int32_t> Named(const CGameSprite& c, int16_t trigger) {
        // An id is listed once for each pending trigger, so comparing with a list of one also
        // proves that the trigger was not sent twice.
        std::vector<int32_t> ids;
        for (const auto& t : c.m_pendingTriggers)
            if (t->m_triggerID == trigger) ids.push_back(t->m_specifier.m_instanceID);
        return ids;
    }
    bool Shown() { return World().m_bConversationShown != 0; }

    CGameArea* m_area = nullptr;
    int m_nMaps = 0;
    int m_nOldMode = 3;
};

TEST_F(ConversationActionsTest, ActionEightWalksIntoRangeOpensItsDialogueAndHandsOver) {
    // The two start 25 cells apart, far outside the reach, so the action has to find a path before
    // it can open anything.
    CGameSprite& keeper = Creature(5, 20, kNeutral, 201, "TKTALK");
    CGameSprite& member = Creature(30, 20, kParty, 202);
    Join(member, 0);
    keeper.SetCurrentAction(Talk(8, 202));
    int ticks = 0;
    EXPECT_EQ(RunUntilDone(keeper, member, 8, &ticks), -1);
    // Fewer ticks than the limit shows that the action ended and the loop did not just give up.
    EXPECT_LT(ticks, kMaxTicks);
    EXPECT_LE(Cells(keeper, member), 3) << "personal spaces 3 and 3 talk within 3 cells";
    EXPECT_GT(Cells(keeper, member), 0);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(World().m_pConversation->m_resRef, CResourceName("TKTALK"));
    EXPECT_EQ(World().m_pConversation->m_nSpeakerId, keeper.m_id) << "the keeper's own dialogue runs";
    EXPECT_EQ(World().m_pConversation->m_nInitiatorId, member.m_id);
    // The keeper counts the talk; the player character does not.
    EXPECT_EQ(keeper.m_talkCount, 1);
    EXPECT_EQ(member.m_talkCount, 0);
    // The hand-over goes both ways: each side gets trigger 7 naming the other.
    EXPECT_EQ(Named(keeper, 7), std::vector<int32_t>{member.m_id});
    EXPECT_EQ(Named(member, 7), std::vector<int32_t>{keeper.m_id});
    EXPECT_EQ(keeper.m_lastTalker.m_instanceID, member.m_id);
    EXPECT_EQ(member.m_lastTalker.m_instanceID, keeper.m_id);
}

// Runs action 8 with each mix of party, neutral and charmed speakers. The two stand 2 cells apart,
// inside the reach of 3, so a single step opens the conversation without a walk.
TEST_F(ConversationActionsTest, TheHandOverCountsNoPlayerCharacterAndNothingForACharmedSpeaker) {
    struct Case {
        uint8_t speakerEA, otherEA;
        bool charmed;
        int speakerCount, otherCount;
    };
    const Case cases[] = {
        {kNeutral, kNeutral, false, 1, 1},
        {kParty, kNeutral, false, 0, 1},
        {kNeutral, kParty, false, 1, 0},
        {kNeutral, kNeutral, true, 0, 0},
    };
    int specific = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.speakerEA) + " to " + std::to_string(k.otherEA) + (k.charmed ? " charmed" : ""));
        if (Shown()) World().EndDialog(true);
        // A conversation still showing would make the next case's start be refused, so the last
        // one is closed first.
        World().m_bConversationShown = 0;
        // Creatures of earlier cases stay in the area. New specific values and a new row for each
        // case (20, 22, 24, 26) keep Talk() from finding an old one.
        CGameSprite& speaker = Creature(10, 10 + specific, k.speakerEA, uint8_t(specific), "TKTALK");
        CGameSprite& other = Creature(12, 10 + specific, k.otherEA, uint8_t(specific + 1));
        // A charm that leaves the speaker its voice.
        if (k.charmed) {
            // Set on the active stats after Creature() has refreshed them, so the refresh there
            // cannot undo the charm.
            speaker.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateCharmed;
            speaker.GetActiveStats().SetStat(149, 1);
        }
        speaker.SetCurrentAction(Talk(8, uint8_t(specific + 1)));
        EXPECT_EQ(Step(speaker), -1);
        EXPECT_EQ(speaker.m_talkCount, k.speakerCount);
        EXPECT_EQ(other.m_talkCount, k.otherCount);
        // Checked for the charmed speaker too: it counts no talk, but the other is still told of
        // it.
        EXPECT_EQ(Named(other, 7), std::vector<int32_t>{speaker.m_id});
        specific += 2;
    }
}

TEST_F(ConversationActionsTest, AWaterWithoutAPathButWithALineStartsTheConversationFromAfar) {
    // Laid before the creatures are made, because it initialises the area's maps anew.
    Barrier(20, kWater);
    CGameSprite& keeper = Creature(10, 10, kNeutral, 201, "TKTALK");
    CGameSprite& member = Creature(10, 30, kParty, 202);
    Join(member, 0);
    keeper.SetCurrentAction(Talk(8, 202));
    EXPECT_EQ(RunUntilDone(keeper, member, 8), -1);
    EXPECT_LT(CPathGrid::CellOfPoint(keeper.m_pos).y, 20) << "the keeper never crossed the water";
    // Still outside the walking reach of 3 cells, so the conversation can only have opened from
    // afar.
    EXPECT_GT(Cells(keeper, member), 3);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(keeper.m_talkCount, 1);
    EXPECT_EQ(Named(member, 7), std::vector<int32_t>{keeper.m_id});
    // From afar the last talkers stay as they were.
    EXPECT_EQ(keeper.m_lastTalker.m_instanceID, -1);
}

TEST_F(ConversationActionsTest, AWallWithoutAPathOrALineFailsTheActionAndOpensNothing) {
    Barrier(20, kWall);
    CGameSprite& keeper = Creature(10, 10, kNeutral, 201, "TKTALK");
    CGameSprite& member = Creature(10, 30, kParty, 202);
    // The wall also blocks sight, so the target is named by its id; the failure then comes from
    // the missing way and line and not from a target that was not found. Action 8 would use the
    // keeper's dialogue and 139 the target's, and both must end with -2.
    for (int16_t id : {8, 139}) {
        SCOPED_TRACE(id);
        keeper.SetCurrentAction(TalkTo(id, member));
        EXPECT_EQ(RunUntilDone(keeper, member, id), -2);
        EXPECT_FALSE(Shown());
        EXPECT_EQ(keeper.m_talkCount, 0);
    }
}

TEST_F(ConversationActionsTest, ConverseOpensTheTargetsDialogueOrWithoutOneSendsItTrigger269) {
    // Neither of these two has a dialogue, so action 139 finds nothing to open on the target.
    CGameSprite& member = Creature(10, 10, kNeutral, 202);
    CGameSprite& mute = Creature(30, 10, kNeutral, 203);
    member.SetCurrentAction(Talk(139, 203));
    EXPECT_EQ(RunUntilDone(member, mute, 139), -1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Named(mute, 269), std::vector<int32_t>{member.m_id});
    EXPECT_TRUE(Named(mute, 7).empty()) << "no conversation, no hand-over";
    EXPECT_LE(Cells(member, mute), 3) << "it walked up first";

    CGameSprite& lamplighter = Creature(10, 30, kNeutral, 204, "TKTALK");
    member.SetCurrentAction(Talk(139, 204));
    EXPECT_EQ(RunUntilDone(member, lamplighter, 139), -1);
    ASSERT_TRUE(Shown());
    // With 139 the target is the speaker and the one who acts is the initiator, the reverse of
    // action 8.
    EXPECT_EQ(World().m_pConversation->m_nSpeakerId, lamplighter.m_id);
    EXPECT_EQ(World().m_pConversation->m_nInitiatorId, member.m_id);
    EXPECT_EQ(lamplighter.m_talkCount, 1);
    // One and not two: the earlier try with the mute creature counted nothing. Both sides count
    // here since neither belongs to the party.
    EXPECT_EQ(member.m_talkCount, 1);
    EXPECT_EQ(Named(lamplighter, 7), std::vector<int32_t>{member.m_id});
}

// The player is kept busy in a store or at rest while each action makes one step. A result of 0
// means that it waits and stays current, -1 that the conversation opened.
TEST_F(ConversationActionsTest, OnlyNonPausingDialoguesOfUnforcedActionsWaitForABusyOwner) {
    struct Case {
        int16_t id;
        const char* dialogue;
        int16_t result;
    };
    // Actions 8, 137 and 198 wait with the quiet dialogue, while 265, 266 and 267 open the same
    // one at once. The pausing TKTALK does not wait even with 8 and 137.
    const Case cases[] = {
        {8, "TKQUIET", 0},    {8, "TKTALK", -1},   {265, "TKQUIET", -1}, {137, "TKQUIET", 0},
        {137, "TKTALK", -1},  {266, "TKQUIET", -1}, {198, "TKQUIET", 0}, {267, "TKQUIET", -1},
    };
    int specific = 10;
    for (const int32_t mode : {CGameSprite::kModeStore, CGameSprite::kModeRest}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(k.id) + " " + k.dialogue + " in " + std::to_string(mode));
            World().EndDialog(true);
            World().m_bConversationShown = 0;
            // Set again for each case, since conversations opened and ended in between also touch
            // the player's interface state.
            Game().m_aPlayerModes[0] = mode;
            // 137 and 266 bring the dialogue's name in the action's text, so their speaker starts
            // without one; the others use the creature's own.
            const bool withText = k.id == 137 || k.id == 266;
            // Two modes with eight cases each take the specific values 10 to 41 and the rows 10 to
            // 25, so no pair gets in the way of another.
            CGameSprite& speaker = Creature(10, 5 + specific / 2, kNeutral, uint8_t(specific), withText ? "" : k.dialogue);
            Creature(12, 5 + specific / 2, kParty, uint8_t(specific + 1));
            speaker.SetCurrentAction(Talk(k.id, uint8_t(specific + 1), withText ? k.dialogue : ""));
            EXPECT_EQ(Step(speaker), k.result);
            EXPECT_EQ(Shown(), k.result == -1);
            // Opening also makes the dialogue from the text the creature's own.
            if (withText && k.result == -1) EXPECT_EQ(speaker.m_dialog, CResourceName(k.dialogue));
            specific += 2;
        }
    }
    // The owner free again: the quiet one opens.
    World().EndDialog(true);
    World().m_bConversationShown = 0;
    // -1 stands for a player who is in no such mode, so the dialogue that waited above now opens
    // in one step.
    Game().m_aPlayerModes[0] = -1;
    CGameSprite& speaker = Creature(30, 30, kNeutral, 90, "TKQUIET");
    Creature(32, 30, kParty, 91);
    speaker.SetCurrentAction(Talk(8, 91));
    EXPECT_EQ(Step(speaker), -1);
}

TEST_F(ConversationActionsTest, TheReachGrowsWithBothPersonalSpacesAndTheRecordsByteInModeThree) {
    struct Case {
        uint8_t own, theirs, recordByte;
        int cells;  // the farthest distance in range
    };
    // The expected cells are half the sum of the three numbers, rounded down: 7 + 3 + 0 gives 5,
    // and 1 + 1 + 5 gives 3.
    const Case cases[] = {{3, 3, 0, 3}, {1, 1, 0, 1}, {1, 5, 0, 3}, {7, 3, 0, 5}, {1, 1, 5, 3}};
    int specific = 10;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.own) + "," + std::to_string(k.theirs) + " byte " + std::to_string(k.recordByte));
        CGameSprite& a = Creature(5, 5, kNeutral, uint8_t(specific), "", k.own);
        CGameSprite& b = Creature(5, 5, kNeutral, uint8_t(specific + 1), "", k.theirs);
        a.m_storedStats.m_kept91[1] = k.recordByte;
        // Tests both sides of the limit: the farthest cell must be in range and the next one out
        // of it.
        for (int d : {k.cells, k.cells + 1}) {
            // Moving m_pos is enough, as the range is taken from the positions and no walk is
            // involved. A cell is 16 across and 12 down, so the same count must hold both ways.
            b.m_pos = CPosition{a.m_pos.x + d * 16, a.m_pos.y};
            EXPECT_EQ(a.IsInConversationRange(b, false), d == k.cells) << d << " cells across";
            b.m_pos = CPosition{a.m_pos.x, a.m_pos.y + d * 12};
            EXPECT_EQ(a.IsInConversationRange(b, false), d == k.cells) << d << " cells down";
        }
        specific += 2;
    }
    // Outside mode 3 the record's byte does not count; a listener of animation 0xE00E is reached
    // 16 cells farther by 8 and 265 in mode 3.
    CGameSprite& a = Creature(5, 5, kNeutral, 80, "", 1);
    CGameSprite& b = Creature(5, 5, kNeutral, 81, "", 1);
    a.m_storedStats.m_kept91[1] = 5;
    b.m_pos = CPosition{a.m_pos.x + 3 * 16, a.m_pos.y};
    // At 3 cells the two spaces of 1 reach only 1 cell, so the answer depends on the byte: out of
    // range in mode 1, in range in mode 3.
    g_nEngineMode = 1;
    EXPECT_FALSE(a.IsInConversationRange(b, false));
    g_nEngineMode = 3;
    EXPECT_TRUE(a.IsInConversationRange(b, false));
    // 19 cells are the 3 of before and the 16 extra ones, the very edge of the longer reach.
    b.m_pos = CPosition{a.m_pos.x + 19 * 16, a.m_pos.y};
    // The id is changed in the body and in the stored stats so that the two agree; the check of
    // GetAnimationId() proves the setup before the range is tested.
    static_cast<CTalkBody*>(b.m_animation.m_pAnimation.get())->m_nAnimationId = 0xE00E;
    b.m_storedStats.m_nAnimationId = 0xE00E;
    EXPECT_EQ(b.GetAnimationId(), 0xE00E);
    EXPECT_TRUE(a.IsInConversationRange(b, true));
    // The same distance without the flag is out of range, so the extra cells belong to the actions
    // that pass true.
    EXPECT_FALSE(a.IsInConversationRange(b, false));
}

TEST_F(ConversationActionsTest, AStoreForSomeoneOutsideThePartyShowsTheTextAndEndsNormally) {
    CGameSprite& clerk = Creature(10, 10, kNeutral, 201);
    CGameSprite& stranger = Creature(12, 10, kNeutral, 202);
    CGameSprite& member = Creature(14, 10, kParty, 203);
    Join(member, 0);
    CMessageRouter& router = m_app->GetMessageRouter();
    // Creating the creatures may have queued messages; they are dropped so that the queue shows
    // what the action sends.
    router.DeleteQueuedMessages();
    clerk.SetCurrentAction(Talk(150, 202, "STORE01"));
    // Called directly and not through Step(), which would process the messages before they could
    // be looked at.
    EXPECT_EQ(clerk.ExecuteAction(), -1);
    std::vector<int32_t> texts;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageDisplayStringRef*>(router.GetQueued(i))) texts.push_back(m->m_nTextRef);
    // Exactly one text goes out, and the action still ends with -1 although no store was opened.
    EXPECT_EQ(texts, std::vector<int32_t>{0xF003E0});
    // The store screen may not exist yet, and both checks on m_store need one.
    if (m_app->GetEngineStore() == nullptr) m_app->m_pEngineStore = std::make_unique<CScreenStore>();
    CScreenStore* store = m_app->GetEngineStore();
    EXPECT_FALSE(store->m_store.IsSet());
    router.DeleteQueuedMessages();

    clerk.SetCurrentAction(Talk(150, 203, "STORE01"));
    EXPECT_EQ(clerk.ExecuteAction(), -1);
    EXPECT_EQ(store->m_store, CResourceName("STORE01")) << "the store screen holds the visit";
    // No text: only the customer's in-store mark goes out.
    ASSERT_EQ(router.GetQueuedCount(), 1);
    EXPECT_NE(dynamic_cast<const CMessageSetInStore*>(router.GetQueued(0)), nullptr);
    (void)stranger;
}

TEST_F(ConversationActionsTest, SetDialogueNamesTheCreaturesDialogue) {
    CGameSprite& c = Creature(10, 10, kNeutral, 201, "TKTALK");
    // Needs no target, so the specific value is 0; the new dialogue's name travels in the action's
    // text.
    c.SetCurrentAction(Talk(138, 0, "TKQUIET"));
    EXPECT_EQ(c.ExecuteAction(), -1);
    EXPECT_EQ(c.m_dialog, CResourceName("TKQUIET"));
}

TEST_F(ConversationActionsTest, TheStartDialogMessageOpensTheInitiatorsDialogueAndOnlyAnAskedForReplyCounts) {
    CGameSprite& keeper = Creature(10, 10, kNeutral, 201, "TKTALK");
    CGameSprite& visitor = Creature(12, 10, kParty, 202);
    CMessageRouter& router = m_app->GetMessageRouter();
    router.ProcessMessages();
    // Where the visitor is owned: the keeper's own dialogue opens, whatever name travelled, and
    // the answer goes back to the keeper.
    CMessageStartDialog(CResourceName("OTHER"), keeper.m_id, keeper.m_id, visitor.m_id).Run();
    ASSERT_TRUE(Shown());
    EXPECT_EQ(World().m_pConversation->m_resRef, CResourceName("TKTALK"));
    EXPECT_EQ(World().m_pConversation->m_nSpeakerId, keeper.m_id);
    EXPECT_EQ(World().m_pConversation->m_nInitiatorId, visitor.m_id);
    std::vector<int> answers;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageStartDialogReply*>(router.GetQueued(i)))
            answers.push_back(m->m_targetId == keeper.m_id ? m->m_bStarted : -1);
    EXPECT_EQ(answers, std::vector<int>{1});
    // The first answer is removed so that the next count holds the second one alone.
    router.DeleteQueuedMessages();
    // A second one is refused while a conversation shows.
    CMessageStartDialog(CResourceName("TKTALK"), keeper.m_id, keeper.m_id, visitor.m_id).Run();
    answers.clear();
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageStartDialogReply*>(router.GetQueued(i))) answers.push_back(m->m_bStarted);
    EXPECT_EQ(answers, std::vector<int>{0});
    // The refusal must not reach the keeper either, as the cases below set its state by hand and
    // run their own replies.
    router.DeleteQueuedMessages();

    // Where the keeper is owned: an unasked reply changes nothing; asked, it settles the action.
    struct Case {
        int32_t state;
        uint8_t started;
        int32_t after;
        int16_t result;
    };
    // A result of 99 marks the case where nobody asked: the state must stay idle, and no step is
    // made.
    for (const Case& k : {Case{CGameSprite::kDialogueIdle, 1, CGameSprite::kDialogueIdle, 99},
                          Case{CGameSprite::kDialogueWaiting, 1, CGameSprite::kDialogueAccepted, -1},
                          Case{CGameSprite::kDialogueWaiting, 0, CGameSprite::kDialogueRefused, -2}}) {
        SCOPED_TRACE(std::to_string(k.state) + " " + std::to_string(k.started));
        keeper.SetCurrentAction(Talk(8, 202));
        // Puts the keeper in the state to be tested without sending a request first.
        keeper.m_nDialogueState = k.state;
        // The count carries over from case to case, so the change is measured and not the total.
        const int before = keeper.m_talkCount;
        CMessageStartDialogReply(k.started, visitor.m_id, keeper.m_id).Run();
        EXPECT_EQ(keeper.m_nDialogueState, k.after);
        if (k.result == 99) continue;
        // The step turns the settled state into the action's result: accepted ends with -1 and one
        // more talk, refused with -2 and none.
        EXPECT_EQ(Step(keeper), k.result);
        EXPECT_EQ(keeper.m_talkCount, before + (k.result == -1 ? 1 : 0)) << "accepted: the hand-over alone";
    }
}

TEST_F(ConversationActionsTest, AnInteractionLooksItsDialogueUpOnceAndOpensItFromAnyDistance) {
    // The rule book was built before the table was there.
    Game().GetRuleBook().m_tabINTERDIA.Load("INTERDIA");
    CGameSprite& talker = Creature(5, 5, kNeutral, 201);
    // The script name is the key of the table's row.
    talker.m_scriptName = "TKTALKER";
    // 30 cells away, yet the one step below must open the dialogue, so the interaction does not
    // walk up first.
    CGameSprite& other = Creature(35, 35, kNeutral, 202);
    talker.SetCurrentAction(TalkTo(168, other));
    EXPECT_EQ(Step(talker), -1);
    EXPECT_EQ(talker.m_interactionDialog, CResourceName("TKTALK"));
    ASSERT_TRUE(Shown());
    EXPECT_EQ(World().m_pConversation->m_nSpeakerId, talker.m_id);
    EXPECT_EQ(Named(other, 7), std::vector<int32_t>{talker.m_id});
    EXPECT_EQ(Named(talker, 7), std::vector<int32_t>{other.m_id});
    EXPECT_EQ(talker.m_talkCount, 0) << "an interaction counts no talk";
    // Kept: a later change of the table's row is not looked up again.
    talker.m_scriptName = "NOBODY";
    World().EndDialog(true);
    World().m_bConversationShown = 0;
    // The player's interface state is free again once the end's announcement has run.
    m_app->GetMessageRouter().ProcessMessages();
    talker.SetCurrentAction(TalkTo(168, other));
    EXPECT_EQ(Step(talker), -1);
    EXPECT_EQ(talker.m_interactionDialog, CResourceName("TKTALK"));
}

TEST_F(ConversationActionsTest, AMultiplayerCharacterWithoutADialogueIsTestedWithMultigAndTalksWithMultij) {
    CGameSprite& traveller = Creature(10, 10, kNeutral, 201);
    // This flag marks the multiplayer character. It has no dialogue of its own, so the two MULTI
    // names have to come from the action.
    traveller.m_storedStats.m_nFlags |= 0x800;
    CGameSprite& other = Creature(12, 10, kParty, 202);
    // "MULTIG" does not pause: a busy owner makes 8 wait, and no name is given yet.
    Game().m_aPlayerModes[0] = CGameSprite::kModeStore;
    traveller.SetCurrentAction(TalkTo(8, other));
    // The wait proves that MULTIG was the one tested: MULTIJ pauses and would have opened even
    // with a busy owner.
    EXPECT_EQ(Step(traveller), 0);
    EXPECT_FALSE(traveller.m_dialog.IsSet());
    Game().m_aPlayerModes[0] = -1;
    EXPECT_EQ(Step(traveller), -1);
    // The name is given once the start succeeds, and it is the pausing MULTIJ, not the tested
    // MULTIG.
    EXPECT_EQ(traveller.m_dialog, CResourceName("MULTIJ"));
    ASSERT_TRUE(Shown());
    EXPECT_EQ(World().m_pConversation->m_resRef, CResourceName("MULTIJ"));
    // In the party it is tested with its own (empty) dialogue: nothing to open.
    World().EndDialog(true);
    World().m_bConversationShown = 0;
    CGameSprite& member = Creature(13, 11, kParty, 203);
    member.m_storedStats.m_nFlags |= 0x800;
    // The same flag as the traveller has, but as a party member this one gets no replacement
    // dialogue.
    Join(member, 0);
    member.SetCurrentAction(TalkTo(8, other));
    // With nothing to open the action fails outright; it neither waits nor gives the member a
    // name.
    EXPECT_EQ(Step(member), -2);
    EXPECT_FALSE(member.m_dialog.IsSet());
}

}  // namespace conversation_actions_test
