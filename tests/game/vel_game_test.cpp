// The game object: its construction, the end of a game, the party's truncation, the area look-ups
// and the once-only notice of a lost party.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "core/types/object_base.h"
#include "game/object_id_table.h"
#include "media/image/bitmap_image.h"
#include "media/image/cell_image.h"
#include "messages/engine_message.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/ini_reader.h"
#include "rules/shop.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "script/id_table.h"
#include "script/script_compiler.h"
#include "support/log_capture.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "creature/casting/creature_spells.h"
#include "resources/names/variable_hash.h"
#include "writers/item_writer.h"

namespace {

// Follows the game object from construction to destruction and through party truncation, area
// look-ups, multi-target orders and the game over. Member() registers a creature in the object id
// table and writes its id to both party orders; from then on the game deletes it. CountedRecord
// and CountedSprite count their destructor calls in statics, which stay readable after the objects
// are gone, so a test can check that ownership was carried out. State() turns the game's members,
// the id table and the message queue into one line of text, which lets the state after DestroyGame
// be compared with that of a new game.
struct CountedRecord : CObjectBase {
    ~CountedRecord() override { ++s_nFreed; }
    static inline int s_nFreed = 0;
};

// CGameSprite's destructor is virtual, so a delete through a base pointer is counted too.
struct CountedSprite : CGameSprite {
    ~CountedSprite() override { ++s_nDeleted; }
    static inline int s_nDeleted = 0;
};

// Does nothing when run; its use is to sit in the router's queue so that DestroyGame has a message
// to discard.
struct NoopMessage : CEngineMessage {
    int16_t GetRoute() const override { return kRouteLocal; }
    void Run() override {}
};

// The id itself is stored in the pointer-sized entry, which must not be followed or deleted.
// intptr_t widens it to pointer size first.
void* IdValue(int32_t id) { return reinterpret_cast<void*>(intptr_t(id)); }

class VelGameTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The counters are static and live for the whole test program, so they may still hold
        // deletions from earlier tests, teardown included.
        CountedRecord::s_nFreed = 0;
        CountedSprite::s_nDeleted = 0;
    }

    CountedSprite* Member(int slot) {
        auto* creature = new CountedSprite();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature);
        Game().m_aPortraitIds[slot] = id;
        Game().m_aPartyIds[slot] = id;
        // Raises the count to cover the slot and does not lower it: Member(0) after Member(2)
        // leaves it at 3.
        Game().m_nCharacterCount = int16_t(std::max<int>(Game().m_nCharacterCount, slot + 1));
        return creature;
    }

    // The members a game fills, as one text to compare states with.
    std::string State() {
        CVelGame& g = Game();
        std::string s;
        // long long takes flags, ids and counts alike, and the name before each value lets a
        // failed comparison show which member differs.
        auto add = [&s](const char* name, long long v) { s += std::string(name) + "=" + std::to_string(v) + " "; };
        for (int i = 0; i < 6; ++i) {
            add("portrait", g.m_aPortraitIds[i]);
            add("party", g.m_aPartyIds[i]);
        }
        add("count", g.m_nCharacterCount);
        add("leader", g.m_nStoredLeaderId);
        int areas = 0;
        for (CGameArea* a : g.m_apAreas) areas += a != nullptr;
        add("areas", areas);
        add("active", g.m_pActiveArea != nullptr);
        add("visible", g.m_nVisibleArea);
        add("globals", g.m_lstGlobalCreatures.GetCount());
        add("allies", g.m_lstAllies.GetCount());
        add("familiars", g.m_lstFamiliars.GetCount());
        add("targets", g.m_lstPendingTargets.GetCount());
        add("points", g.m_lstPendingTargetPoints.GetCount());
        add("piles", g.m_lstDropPiles.GetCount());
        add("pileX", g.m_nDropPileX);
        add("pileArea", g.m_sDropPileArea.GetLength());
        add("areaStates", g.m_lstAreaStatesA.GetCount() + g.m_lstAreaStatesB.GetCount());
        add("locations", g.m_lstPartyLocations.GetCount() + g.m_lstPartyLocations2.GetCount());
        int familiarRecords = 0, owned = 0, stores = 0;
        for (auto& row : g.m_aFamiliarLists)
            for (CPointerList& l : row) familiarRecords += l.GetCount();
        for (CObjectBase* o : g.m_apOwnedObjects) owned += o != nullptr;
        for (auto& store : g.m_apStoreCache) stores += store != nullptr;
        add("familiarRecords", familiarRecords);
        add("owned", owned);
        add("stores", stores);
        add("compiler", g.m_pDialogCompiler != nullptr);
        add("selected", g.m_selectedGroup.GetCount());
        add("selectionChanged", g.m_selectedGroup.m_bChanged);
        add("tempCursor", g.m_nTempCursor);
        add("state", g.m_nState);
        add("stateItem", g.m_nStateItem);
        add("icon", g.m_nIconIndex);
        add("animStart", g.m_nAnimationSearchStart);
        add("animLast", g.m_nAnimationSearchLast);
        add("pathSearch", g.m_bPathSearchEnabled);
        add("inProgress", g.m_bGameInProgress);
        add("tearingDown", g.m_bTearingDown);
        add("saveRequest", g.m_nSaveRequest);
        // The id table and the router's queue are not members of the game object, but DestroyGame
        // must bring them back too.
        add("highestId", GetObjectIdTable().GetHighestIndex());
        add("nextSerial", GetObjectIdTable().GetNextSerial());
        add("queued", m_app->GetMessageRouter().GetQueuedCount());
        return s;
    }
};

TEST_F(VelGameTest, ConstructionGivesTheEmptyValues) {
    Start();
    const CVelGame& g = Game();
    struct Row {
        const char* member;
        long long value, expected;
    } rows[] = {
        {"m_nCharacterCount", g.m_nCharacterCount, 0},
        {"m_nFormation", g.m_nFormation, 1},
        {"m_nTempCursor", g.m_nTempCursor, 4},
        {"m_nIconIndex", g.m_nIconIndex, 255},
        {"m_nInterfaceState", g.m_nInterfaceState, -1},
        {"m_nStateItem", g.m_nStateItem, -1},
        {"m_nOpenContainerId", g.m_nOpenContainerId, -1},
        {"m_nContainerUserId", g.m_nContainerUserId, -1},
        {"m_nStoredLeaderId", g.m_nStoredLeaderId, -1},
        {"m_nAnimationSearchStart", g.m_nAnimationSearchStart, 49},
        {"m_nAnimationSearchLast", g.m_nAnimationSearchLast, -1},
        {"m_bPathSearchEnabled", g.m_bPathSearchEnabled, 1},
        {"m_bGameInProgress", g.m_bGameInProgress, 0},
        {"m_nState", g.m_nState, 0},
        {"m_nVisibleArea", g.m_nVisibleArea, 0},
        {"remote-id buckets", g.m_remoteIds.GetBucketCount(), 100},
        {"path search", g.m_pPathSearch != nullptr, 1},
        {"highest id", GetObjectIdTable().GetHighestIndex(), -1},
        {"next serial", GetObjectIdTable().GetNextSerial(), 0},
    };
    for (const Row& r : rows) EXPECT_EQ(r.value, r.expected) << r.member;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g.m_aPortraitIds[i], -1) << i;
        EXPECT_EQ(g.m_aPartyIds[i], -1) << i;
        EXPECT_EQ(g.m_aPlayerModes[i], -1) << i;
    }
    for (int16_t f : g.m_aQuickFormations) EXPECT_EQ(f, -1);
    for (CGameArea* a : g.m_apAreas) EXPECT_EQ(a, nullptr);
    EXPECT_STREQ(g.m_sResDataName.c_str(), "resdata");
    EXPECT_EQ(g.GetPartyCount(), 0);
    EXPECT_EQ(g.GetInterfaceState(), 0xFFFFFFFFu);
}

TEST_F(VelGameTest, ConstructionLoadsItsNamedResources) {
    Install("override/SVTRIOBJ.ids", "IDS V1.0\n2 Attacked\n5 Seen\n");
    Install("override/resdata.ini", "[STONEGRD]\nscale=2\n");
    Install("override/PAL12.bmp", "x");
    Install("override/PAL12C.bmp", "x");
    Install("override/PAL40.bmp", "x");
    Install("override/WMCPNTR.bam", "x");
    Install("override/LOCATER.bam", "x");
    for (int mode : {3, 1}) {
        // Set before Start(), because the locator's cell is chosen while the game object is built.
        g_nEngineMode = mode;
        Start();
        const CVelGame& g = Game();
        EXPECT_STREQ(g.m_locatorCell->m_animation.GetName().GetText().c_str(), mode == 3 ? "WMCPNTR" : "LOCATER");
        EXPECT_EQ(g.m_senderTriggers->GetCount(), 2u);
        ASSERT_NE(g.m_resData->FindValue("STONEGRD", "scale"), nullptr);
        // Counts palette numbers and not images: 12 has two files and 40 has one, and together
        // they make 2.
        EXPECT_EQ(g.m_paletteSet.GetCount(), 2);
        ASSERT_NE(g.m_paletteSet.GetImage(12, 1), nullptr);
        EXPECT_STREQ(g.m_paletteSet.GetImage(12, 1)->m_sName.c_str(), "PAL12C");
        EXPECT_STREQ(g.m_paletteSet.GetImage(12, 0)->m_sName.c_str(), "PAL12");
        EXPECT_STREQ(g.m_paletteSet.GetImage(40, 1)->m_sName.c_str(), "PAL40C");  // kept without its file
        EXPECT_EQ(g.m_paletteSet.GetImage(13, 0), nullptr);
        EXPECT_EQ(g.m_paletteSet.GetImage(11, 0), nullptr);
        EXPECT_EQ(g.m_paletteSet.GetImage(65, 0), nullptr);
        // The application goes first, then the dimm layer is closed and its roots are set up
        // again, so that the next pass builds everything anew in the other mode.
        m_app.reset();
        dimmShutdown();
        dimmInitRoots();
    }
}

TEST_F(VelGameTest, DestroyGameTwiceLeavesTheSameEmptyState) {
    Start();
    const std::string empty = State();
    CVelGame& g = Game();
    g.m_bGameInProgress = 1;
    Member(0);
    Member(1);
    g.m_nStoredLeaderId = g.m_aPortraitIds[0];
    g.m_pActiveArea = NewArea(3, "AR0100");
    NewArea(0, "AR0200");
    g.m_nVisibleArea = 3;
    CGameSprite* kept = NewCreature();
    g.m_lstGlobalCreatures.AddTail(IdValue(kept->m_id));
    NewCreature();  // only in the table
    // Plain numbers in id lists: these entries have to be dropped but must not be freed, unlike
    // the CountedRecords below, which the game owns.
    g.m_lstAllies.AddTail(IdValue(77));
    g.m_lstFamiliars.AddTail(IdValue(78));
    g.m_lstPendingTargets.AddTail(IdValue(79));
    g.m_lstPendingTargetPoints.AddTail(static_cast<CObjectBase*>(new CountedRecord()));
    g.m_aFamiliarLists[2][5].AddTail(static_cast<CObjectBase*>(new CountedRecord()));
    g.m_lstDropPiles.AddTail(static_cast<CObjectBase*>(new CountedRecord()));
    g.m_sDropPileArea = "AR0100";
    g.m_nDropPileX = 40;
    g.m_lstAreaStatesB.AddTail(static_cast<CObjectBase*>(new CountedRecord()));
    g.m_lstPartyLocations2.AddTail(static_cast<CObjectBase*>(new CountedRecord()));
    g.m_apOwnedObjects[99] = new CountedRecord();
    g.m_apStoreCache[4] = std::make_unique<CShop>();
    g.m_pDialogCompiler = std::make_unique<CScriptCompiler>();
    g.m_selectedGroup.m_lstMembers.AddTail(IdValue(kept->m_id));
    g.m_nTempCursor = 9;
    g.SetState(2, 5);
    g.m_nStateItem = 3;
    g.m_nIconIndex = 7;
    g.m_nAnimationSearchStart = 3;
    g.m_bPathSearchEnabled = 0;
    g.m_nSaveRequest = 1;
    m_app->GetMessageRouter().SendMessage(new NoopMessage(), 0);

    g.DestroyGame(false, false);
    const std::string first = State();
    EXPECT_EQ(CountedSprite::s_nDeleted, 2);
    // Six records: one each in the target points, a familiar list, the drop piles, area states B,
    // the second party locations and the owned objects. Another owning list added to this test
    // needs a record of its own and a higher number here.
    EXPECT_EQ(CountedRecord::s_nFreed, 6);
    // The second call runs on the emptied state and must leave each value alone, the id table's
    // next serial included.
    g.DestroyGame(false, false);
    EXPECT_EQ(State(), first);
    // The same as a fresh game object but for the selection's changed mark.
    EXPECT_NE(first.find("selectionChanged=1"), std::string::npos);
    std::string fresh = empty;
    // 18 is the length of "selectionChanged=0", so just that entry is swapped.
    fresh.replace(fresh.find("selectionChanged=0"), 18, "selectionChanged=1");
    EXPECT_EQ(first, fresh);
}

TEST_F(VelGameTest, DestroyGameDrivesTheProgressDisplayByStages) {
    Start();
    // Nine stages of 555555 make 4999995. With withProgress and no noScreen the count ends at the
    // full 5000000 and the caption is set; with noScreen, whatever withProgress says, the stages
    // are counted and the caption stays -1; with both false nothing moves.
    struct Case {
        bool withProgress, noScreen;
        int shownAfter, done;
        int32_t caption;
    } cases[] = {
        {true, false, 0, 5000000, 0xF0051E},
        {false, true, 0, 9 * 555555, -1},
        {true, true, 0, 9 * 555555, -1},
        {false, false, 0, 0, -1},
    };
    for (const Case& c : cases) {
        CAppWaitState& w = m_app->m_waitState;
        w.m_bProgressShown = 0;
        w.m_nProgressDone = 0;
        w.m_nProgressCaption = -1;
        Game().DestroyGame(c.withProgress, c.noScreen);
        EXPECT_EQ(w.m_bProgressShown, c.shownAfter);
        EXPECT_EQ(w.m_nProgressDone, c.done) << c.withProgress << c.noScreen;
        EXPECT_EQ(w.m_nProgressCaption, c.caption);
        if (c.caption != -1) {
            EXPECT_EQ(w.m_nProgressTotal, 5000000);
        }
    }
}

TEST_F(VelGameTest, InEngineMode3TheEndOfAGameClearsTheCombatLog) {
    Start();
    CScreenWorld& world = *m_app->GetEngineWorld();
    Script("cleared = 0");
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        world.m_combatLog.assign(2, CTextString("hit"));
        {
            test::LogCapture log;
            Game().DestroyGame(false, false);  // no clearCombatLog yet: nothing is reported
            EXPECT_FALSE(log.Contains("clearCombatLog"));
        }
        EXPECT_EQ(world.m_combatLog.empty(), mode == 3);
    }
    Script("function clearCombatLog() cleared = cleared + 1 end");
    // The loop left the engine mode at 3, which is why this call reaches the script function.
    Game().DestroyGame(false, false);
    Script("assert(cleared == 1)");
}

TEST_F(VelGameTest, TheMazeAndTheSaveSetStayWhileTheStartScreenLoads) {
    Start();
    auto start = std::make_unique<CScreenStart>();
    m_app->m_pActiveEngine = start.get();
    for (int screenState : {1, 3}) {
        // In state 1 the maze must outlive DestroyGame, and in state 3 it must be cleared;
        // m_bActive is set again in each pass so that neither depends on the other.
        start->m_nEngineState = screenState;
        Game().m_maze.m_record.m_bActive = 1;
        Game().DestroyGame(false, false);
        EXPECT_EQ(Game().m_maze.IsActive(), screenState == 1) << screenState;
    }
    // The start screen is a local and dies at the end of the test, so the application must not
    // keep pointing at it.
    m_app->m_pActiveEngine = nullptr;
}

TEST_F(VelGameTest, DestroyingTheGameObjectWhileAGameRunsEndsTheGameFirst) {
    Start();
    OpenSession(false);
    // This flag marks a running game, the case in which the destructor has to do the work of
    // ending it.
    Game().m_bGameInProgress = 1;
    Member(0);
    NewArea(2, "AR0300");
    m_app->m_pGame.reset();
    EXPECT_EQ(CountedSprite::s_nDeleted, 1);
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_EQ(GetObjectIdTable().GetHighestIndex(), -1);
    // The id table is still in use after the game object is gone, so it must drop its pointer to
    // it.
    EXPECT_EQ(CObjectIdTable::GetAttachedGame(), nullptr);
}

TEST_F(VelGameTest, TruncatePartyEmptiesBothOrdersFromTheSlot) {
    Start();
    CVelGame& g = Game();
    // The ids are copied out now, because the creatures behind them are deleted by the calls
    // below.
    const int32_t first = Member(0)->m_id;
    const int32_t second = Member(1)->m_id;
    Member(2);
    g.m_nStoredLeaderId = first;
    // Keeps slot 0 and deletes the creatures of slots 1 and 2. The remembered leader is in slot 0
    // and so stays; the next call, with 0, removes it and sets the leader to -1.
    g.TruncateParty(1);
    EXPECT_EQ(g.m_nCharacterCount, 1);
    EXPECT_EQ(g.m_aPortraitIds[0], first);
    EXPECT_EQ(g.m_aPartyIds[0], first);
    EXPECT_EQ(g.m_aPortraitIds[1], -1);
    EXPECT_EQ(g.m_aPartyIds[2], -1);
    EXPECT_EQ(g.m_nStoredLeaderId, first);
    EXPECT_EQ(CountedSprite::s_nDeleted, 2);
    EXPECT_EQ(FindObjectById(second), nullptr);
    g.TruncateParty(0);
    EXPECT_EQ(g.m_nStoredLeaderId, -1);
    EXPECT_EQ(g.m_aPortraitIds[0], -1);
    EXPECT_EQ(g.m_nCharacterCount, 0);
    // The count follows the argument and does not count creatures: the party is empty here and
    // still gets 6.
    g.TruncateParty(6);
    EXPECT_EQ(g.m_nCharacterCount, 6);
    // Valid arguments run from 0 to 6; one step beyond either end changes nothing.
    for (int bad : {7, -1}) {
        g.TruncateParty(bad);
        EXPECT_EQ(g.m_nCharacterCount, 6) << bad;
    }
}

TEST_F(VelGameTest, AreasAreFoundByNameInSlotOrder) {
    Start();
    CVelGame& g = Game();
    // Made out of slot order, with AR0400 twice: the answer must be slot 4, the lower one, and not
    // slot 9, which is made last.
    CGameArea* last = NewArea(11, "AR1100");
    CGameArea* lower = NewArea(4, "AR0400");
    NewArea(9, "AR0400");
    EXPECT_EQ(g.GetAreaByResRef("ar1100"), last);
    EXPECT_EQ(g.GetAreaByResRef("AR0400"), lower);
    EXPECT_EQ(g.GetAreaByResRef("AR0500"), nullptr);
    last->m_nOwnerPlayerId = -4;
    EXPECT_TRUE(g.IsAreaOwnerId(-4));
    EXPECT_FALSE(g.IsAreaOwnerId(-5));
    // The test is for bit 0x40. In mode 3 it is not reported even when set, and 0x3F, with all the
    // bits below it set, does not count.
    lower->m_nAreaFlags = 0x40;
    g_nEngineMode = 1;
    EXPECT_TRUE(g.AnyLoadedAreaHasFlag());
    g_nEngineMode = 3;
    EXPECT_FALSE(g.AnyLoadedAreaHasFlag());
    g_nEngineMode = 1;
    lower->m_nAreaFlags = 0x3F;
    EXPECT_FALSE(g.AnyLoadedAreaHasFlag());
}

TEST_F(VelGameTest, ALostPartyIsNoticedOnceByTheLeadersAreaScript) {
    Start();
    CVelGame& g = Game();
    CGameArea* area = NewArea(0, "AR0100");
    CountedSprite* leader = Member(0);
    // The call without an area must leave the flag at 0, or the later, real notice would be held
    // back.
    g.SendPartyDeathTrigger();  // the leader stands nowhere
    EXPECT_EQ(g.m_bDeathTriggerSent, 0);
    leader->m_pArea = area;
    auto* runner = new CGameScriptedObject(0x61);
    runner->m_pendingTriggers.clear();  // its own creation event
    int32_t runnerId = -1;
    GetObjectIdTable().Add(runnerId, runner);
    area->m_iAreaScript = runnerId;
    g.SendPartyDeathTrigger();
    // The first call set m_bDeathTriggerSent, which keeps this one from adding a second trigger.
    g.SendPartyDeathTrigger();
    ASSERT_EQ(runner->m_pendingTriggers.size(), 1u);
    EXPECT_EQ(runner->m_pendingTriggers[0]->m_triggerID, 262);
    EXPECT_EQ(runner->m_pendingTriggers[0]->m_parameter1, 0);
    EXPECT_EQ(g.m_bDeathTriggerSent, 1);
    leader->m_pArea = nullptr;
}

// The creature's queue head and its handed-over targets, as one line.
std::string OrderOf(const CGameSprite& c) {
    // The parts are action id, text, target id, point and two parameters, then the handed-over
    // targets in brackets. "none []" therefore says two things: nothing is queued and no targets
    // were given.
    std::string line = c.GetActionQueue().empty() ? "none" : std::to_string(c.GetActionQueue().front().m_actionID);
    if (!c.GetActionQueue().empty()) {
        const CScriptAction& a = c.GetActionQueue().front();
        line += " " + std::string(a.m_text1.c_str()) + " @" + std::to_string(a.m_targetSpecifier.m_instanceID) + " (" +
                std::to_string(a.m_point.x) + "," + std::to_string(a.m_point.y) + ") " + std::to_string(a.m_parameter1) +
                " " + std::to_string(a.m_parameter2);
    }
    line += " [";
    for (int32_t id : c.m_orderTargetIds) line += std::to_string(id) + " ";
    for (const CPosition& p : c.m_orderTargetPoints) line += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
    return line + "]";
}

// A multi-target order collects its targets and issues one action at the head of the first
// selected creature's queue; a list ended early is padded with its last target; the kinds decide
// the action and whether the list goes to the creature.
TEST_F(VelGameTest, MultiTargetOrdersArePaddedAndIssuedByTheirKind) {
    const SSpellFile dart = MakeHealingSpell(2, 1, 1, 4);
    const std::vector<uint8_t> bytes = WriteSpellFile(dart);
    Install("override/VMDART.spl", std::string(bytes.begin(), bytes.end()));
    Start();
    CVelGame& g = Game();
    CGameSprite* caster = NewCreature();
    CGameSprite* target = NewCreature();
    const std::string t = std::to_string(target->m_id);
    g.m_selectedGroup.AddMember(*caster);
    EXPECT_EQ(g.AddPendingTargetObject(target->m_id), 0) << "no order pending";
    // Makes each case start alike: the caster's queue and targets are emptied, a button of the
    // given kind is set up, and an order wanting that many targets is opened. Slot 9 and ability 2
    // come back as the parameters of item orders.
    const auto pend = [&](int16_t kind, int16_t wanted) {
        caster->ClearActionQueue(false);
        caster->m_orderTargetIds.clear();
        caster->m_orderTargetPoints.clear();
        caster->m_currentButton.m_kind = kind;
        caster->m_currentButton.m_slot = 9;
        caster->m_currentButton.m_abilityIndex = 2;
        caster->m_currentButton.m_spellResRef = CResourceName("VMDART");
        g.SetState(2, 0);
        g.m_bPendingOrder = 1;
        g.m_nPendingTargetsLeft = wanted;
    };
    struct SCase {
        const char* m_szName;
        int16_t m_nKind;
        bool m_bPoints;
        const char* m_szOrder;
        int m_nLeftPending;
    };
    const std::string none = "(0,0)", at = "(40,50)";
    const SCase cases[] = {
        {"a spell at objects", 1, false, "", 0},
        {"an item at objects", 2, false, "", 0},
        {"kind 3 at objects", 3, false, "", 3},
        {"kind 4 at points", 4, true, "", 3},
        {"a spell at points", 1, true, "", 0},
        {"an item at points", 2, true, "", 0},
    };
    // Matched to cases by index, and built here because the target's id is known only at run time.
    // Object orders carry the id and the point (0,0), point orders the id -1 and the point. Items
    // leave the text empty and pass slot and ability as 9 2. Kinds 3 and 4 give the creature no
    // list, hence the empty brackets.
    const std::string expected[] = {
        "31 VMDART @" + t + " (0,0) 0 0 [" + t + " " + t + " " + t + " ]",
        "34  @" + t + " (0,0) 9 2 [" + t + " " + t + " " + t + " ]",
        "191 VMDART @" + t + " (0,0) 0 0 []",
        "114 VMDART @-1 (40,50) 0 0 []",
        "95 VMDART @-1 (40,50) 0 0 [40,50 40,50 40,50 ]",
        "97  @-1 (40,50) 9 2 [40,50 40,50 40,50 ]",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const SCase& c = cases[i];
        pend(c.m_nKind, 3);
        EXPECT_EQ(c.m_bPoints ? g.AddPendingTargetPoint(40, 50) : g.AddPendingTargetObject(target->m_id), 1) << c.m_szName;
        EXPECT_TRUE(g.IsPendingOrderPicking()) << c.m_szName;
        EXPECT_EQ(OrderOf(*caster), "none []") << c.m_szName;
        // -1 ends the picking early. The single target is repeated until there are three, which is
        // what the brackets in expected show.
        EXPECT_EQ(c.m_bPoints ? g.AddPendingTargetPoint(-1, -1) : g.AddPendingTargetObject(-1), 1) << c.m_szName;
        EXPECT_EQ(OrderOf(*caster), expected[i]) << c.m_szName;
        // Kinds 3 and 4 leave the three targets, padding included, in the game's own list, while
        // kinds 1 and 2 hand them over and empty it.
        const int kept = c.m_bPoints ? g.m_lstPendingTargetPoints.GetCount() : g.m_lstPendingTargets.GetCount();
        EXPECT_EQ(kept, c.m_nLeftPending) << c.m_szName;
    }
    // A finish with nothing picked stays pending; the input state abandons the picked targets.
    pend(1, 3);
    // There is no last target to repeat, so the early end has nothing to issue and the picking
    // goes on.
    EXPECT_EQ(g.AddPendingTargetObject(-1), 1);
    EXPECT_TRUE(g.IsPendingOrderPicking());
    EXPECT_EQ(OrderOf(*caster), "none []");
    EXPECT_EQ(g.AddPendingTargetObject(target->m_id), 1);
    EXPECT_EQ(g.AddPendingTargetPoint(7, 8), 1);
    g.SetState(3, 12);
    EXPECT_EQ(g.m_nState, 3);
    EXPECT_EQ(g.m_nStateValue, 12);
    EXPECT_TRUE(g.m_lstPendingTargets.IsEmpty());
    EXPECT_TRUE(g.m_lstPendingTargetPoints.IsEmpty());
    EXPECT_EQ(g.m_bPendingOrder, 1) << "the flag is the order owner's";
    // The order is still open, so the call answers 1, but the picked targets are gone and no
    // action may come of it.
    EXPECT_EQ(g.AddPendingTargetObject(-1), 1);
    EXPECT_EQ(OrderOf(*caster), "none []");

    // Kind 5 casts at once and spends one memorised copy.
    auto* copy = new CCreatureMemorizedSpell();
    copy->m_resRef = CResourceName("VMDART");
    copy->m_flags = CCreatureMemorizedSpell::kReady;
    caster->m_memorizedPriestSpells[0].AddTail(copy);
    // One target is wanted, so the first pick completes the order and no -1 is needed.
    pend(5, 1);
    EXPECT_EQ(g.AddPendingTargetObject(target->m_id), 1);
    EXPECT_EQ(copy->m_flags & CCreatureMemorizedSpell::kReady, 0u);
    EXPECT_EQ(OrderOf(*caster), "none []") << "no action: the spell is cast";
    EXPECT_EQ(g.m_lstPendingTargets.GetCount(), 1) << "kind 5 keeps its list";
    g.m_selectedGroup.RemoveMember(*caster);
    m_app->GetMessageRouter().DeleteQueuedMessages();
}

// The game over in engine mode 3: 150 ticks, trigger 262 once however often it is re-sent, the
// held state left at the end and "Death" counting the sequences.
TEST_F(VelGameTest, TheGameOverCountsDownSendsItsTriggerOnceAndCountsTheDeaths) {
    Start();
    g_nEngineMode = 3;
    CVelGame& g = Game();
    CGameArea* area = NewArea(0, "AR0100");
    CountedSprite* leader = Member(0);
    leader->m_pArea = area;
    auto* runner = new CGameScriptedObject(0x61);
    runner->m_pendingTriggers.clear();
    int32_t runnerId = -1;
    GetObjectIdTable().Add(runnerId, runner);
    area->m_iAreaScript = runnerId;
    CMessageRouter& router = m_app->GetMessageRouter();
    // The second pass shows that a finished sequence can start again: the sent mark must be
    // cleared, or the runner would get no second trigger, and "Death" goes from 1 to 2.
    for (int sequence = 1; sequence <= 2; ++sequence) {
        runner->m_pendingTriggers.clear();
        g.OnPartyDeath();
        router.ProcessMessages();
        EXPECT_EQ(g.m_nDeathCountdown, 150);
        EXPECT_EQ(g.m_nInterfaceState, CVelGame::kStateInterfaceHidden);
        EXPECT_EQ(g.m_nCutsceneState, 1);
        int ticks = 0;
        bool ended = false;
        // The limit of 200 ends the loop if the countdown fails to report its end.
        while (!ended && ticks < 200) {
            g.UpdateDeathCountdown(ended);
            ++ticks;
        }
        // Each call takes one off 150; the 149th brings it to 1, where ended is set.
        EXPECT_EQ(ticks, 149) << "the end comes at 1";
        EXPECT_EQ(runner->m_pendingTriggers.size(), 1u);
        EXPECT_EQ(runner->m_pendingTriggers[0]->m_triggerID, 262);
        EXPECT_EQ(g.m_nInterfaceState, -1) << "the held state is left";
        EXPECT_EQ(g.m_nCutsceneState, 0);
        EXPECT_EQ(g.m_globalVariables->GetInt("Death", 0), sequence);
        EXPECT_EQ(m_app->GetEngineWorld()->m_bDeathScreenPending, 1);
        m_app->GetEngineWorld()->m_bDeathScreenPending = 0;
        // One more call takes the countdown from 1 to 0, so the next OnPartyDeath starts from
        // rest.
        g.UpdateDeathCountdown(ended);
        EXPECT_EQ(g.m_nDeathCountdown, 0);
    }
    // Suppressed, nothing starts; outside engine mode 3 an area of flag 0x10 starts nothing.
    g.m_bDeathSuppressed = 1;
    g.OnPartyDeath();
    EXPECT_EQ(g.m_nDeathCountdown, 0);
    g.m_bDeathSuppressed = 0;
    g_nEngineMode = 1;
    // In mode 1 this area flag holds the sequence back; with the flag cleared it starts at 90
    // instead of the 150 of mode 3.
    area->m_nFlagsByte = 0x10;
    g.OnPartyDeath();
    EXPECT_EQ(g.m_nDeathCountdown, 0);
    area->m_nFlagsByte = 0;
    g.OnPartyDeath();
    EXPECT_EQ(g.m_nDeathCountdown, 90);
    leader->m_pArea = nullptr;
    router.DeleteQueuedMessages();
}

}  // namespace
