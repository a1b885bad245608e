// The actions that move the game on, written as a script author writes them and run by real
// objects: what each changes here and which messages it queues for every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_move_to_area.h"
#include "messages/display/message_display.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/world/message_game_state.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/velmora_game.h"
#include "world/objects/scripted/script_action_fixture.h"

namespace {

// Runs single script statements through real objects and checks three things: the answer of
// ExecuteAction, the game state changed on this machine, and the messages left in the router's
// queue. SetUp builds on the base fixture's area, runner, door and creature, then adds an
// experience table and a rule book. The tests share that queue, so they empty it before a
// statement whose messages they count. Queued picks messages by type, and Experience turns them
// into short strings, so that a failed comparison shows target and amount.
class ProgressActionTest : public test::ScriptActionTest {
protected:
    void SetUp() override {
        ScriptActionTest::SetUp();
        // The rows are built for three cases: SCOUT has a P_ cell in column 0 alone, FIGHT a plain
        // number in column 1, and NOTHING has no number at all.
        Install("override/XPLIST.2da",
                "2DA V1.0\n*\n  0 1 2 3\nSCOUT P_250 * * *\nFIGHT * 300 * *\nNOTHING * * * *\n");
        // Comes after the Install above, the same order in which the base fixture installs its
        // identifier lists and then calls this.
        dimmInit();
        // The game owns the rule book, while SetActiveRuleBook is handed only the raw pointer, so
        // the game's copy has to outlive that registration.
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
        // With this option on, the amounts expected below are plain shares with no difficulty
        // adjustment, such as 100 between two members giving 50 each.
        Game().m_options.m_bNoDifficultyXPBonus = 1;
        // Drops whatever the setup queued, so that a test's first count starts from zero.
        Router().DeleteQueuedMessages();
    }
    void TearDown() override {
        // The active pointer is cleared before the base teardown, so nothing there can reach the
        // rule book through it once the game's objects go.
        SetActiveRuleBook(nullptr);
        ScriptActionTest::TearDown();
    }
    // Adds a creature to the party with the level already in its active stats. The check is an
    // EXPECT because googletest's ASSERT macros need a function that returns void, and this one
    // returns the creature.
    CGameSprite& Member(int x, int y, uint16_t level) {
        CGameSprite& c = Creature(x, y, 2);
        c.GetActiveStats().m_nLevel1 = level;
        EXPECT_EQ(Game().AddCharacterToParty(c.m_id, -1), 1);
        return c;
    }
    // Collects the queued messages of type T, or of a type derived from it, in queue order. The
    // pointers are borrowed from the router, so they must be read before the next
    // DeleteQueuedMessages.
    template <typename T>
    std::vector<const T*> Queued() {
        std::vector<const T*> found;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(Router().GetQueued(i))) found.push_back(m);
        return found;
    }
    // The experience effects queued: "target amount" each.
    std::vector<std::string> Experience() {
        std::vector<std::string> out;
        // Effects with another opcode are passed over, so an empty result means no effect of
        // opcode 104, not an empty queue.
        for (const CMessageAddEffect* m : Queued<CMessageAddEffect>())
            if (m->m_effect->m_body.m_nOpcode == 104)
                out.push_back(std::to_string(m->m_targetId) + " " + std::to_string(m->m_effect->m_body.m_nParam1));
        return out;
    }
    std::string Id(const CGameEntity& e) const { return std::to_string(e.m_id); }
    static std::string At(const CPosition& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
};

// Both halves write the starting value straight into the game before each row, so no row depends
// on the one before it.
TEST_F(ProgressActionTest, TheClockMovesToTheHourOrTheNextDaysAndReputationKeepsItsRemainder) {
    // Hour 3 is 13500, which makes an hour 4500 units and a day 24 * 4500 = 108000. From 20000 the
    // hour has passed, so the result is 121500; from exactly 13500 the clock stays and does not
    // jump a day. A clock second is 15 units: 120 * 15 = 1800.
    const struct {
        uint32_t before;
        const char* statement;
        uint32_t after;
    } clock[] = {
        {1000, "AdvanceToHour(3)", 13500},
        {20000, "AdvanceToHour(3)", 108000 + 13500},  // past that hour: the next day
        {13500, "AdvanceToHour(3)", 13500},
        {1000, "AddClockSeconds(120)", 1000 + 1800},
    };
    for (const auto& c : clock) {
        Game().m_worldTimer.m_gameTime = c.before;
        EXPECT_EQ(Run(*m_runner, c.statement), -1);
        EXPECT_EQ(Game().m_worldTimer.m_gameTime, c.after) << c.statement << " from " << c.before;
    }

    // The stored number is ten times the level. Setting level 15 over 105 gives 150 + 5 = 155, and
    // level 0 gives 0 + 5, raised to the minimum 10. Adding 3 to 190 would give 220 and is cut to
    // 200.
    const struct {
        int16_t before;
        const char* statement;
        int16_t after;
    } reputation[] = {
        {105, "SetReputationLevel(15)", 155},  // the remainder 5 stays
        {105, "SetReputationLevel(0)", 10},    // kept within 10-200
        {100, "AddReputation(3)", 130},
        {190, "AddReputation(3)", 200},
        {100, "AddReputation(-4)", 60},
    };
    for (const auto& r : reputation) {
        Game().m_nReputation = r.before;
        EXPECT_EQ(Run(*m_runner, r.statement), -1);
        EXPECT_EQ(Game().m_nReputation, r.after) << r.statement;
    }
}

// Amounts for the party are divided by its two members: 100 gives 50 each, 60 gives 30 and the
// table's 250 gives 125. A plain table cell is not divided, so 300 reaches each of them whole.
TEST_F(ProgressActionTest, ExperienceComesFromTheActionAVariableOrTheTableByTheAverageLevel) {
    CGameSprite& first = Member(120, 100, 1);
    CGameSprite& second = Member(140, 100, 2);
    // Stored in capitals while the statements below write QuestXP, so the lookup has to ignore
    // case.
    m_area->m_cVariables.SetInt("QUESTXP", 60);
    const std::string a = Id(first), b = Id(second);
    // Nothing to share and nothing to give look different: the unloaded area still queues an
    // effect of 0 for each member, while the NOTHING row queues no effect.
    const struct {
        const char* statement;
        std::vector<std::string> effects;
    } cases[] = {
        {"AddPartyExperience(100)", {a + " 50", b + " 50"}},
        {R"(GiveExperienceFromVariable("QuestXP","MYAREA"))", {a + " 30", b + " 30"}},
        {R"(GiveExperienceFromVariable("QuestXP","AR0100"))", {a + " 30", b + " 30"}},
        // An area that is not loaded: nothing to share.
        {R"(GiveExperienceFromVariable("QuestXP","AR9999"))", {a + " 0", b + " 0"}},
        // The average level 1 has no cell; column 0's "P_250" is the party's.
        {R"(GiveExperienceFromTable("scout"))", {a + " 125", b + " 125"}},
        // A plain cell: each character gets the whole amount as an effect.
        {R"(GiveExperienceFromTable("FIGHT"))", {a + " 300", b + " 300"}},
        {R"(GiveExperienceFromTable("NOTHING"))", {}},
    };
    for (const auto& c : cases) {
        // Without this, Experience would also report the effects of the rows before.
        Router().DeleteQueuedMessages();
        // The creature runs these because it stands in the loaded area, so MYAREA and AR0100 lead
        // to the same variable.
        EXPECT_EQ(Run(*m_creature, c.statement), -1);
        EXPECT_EQ(Experience(), c.effects) << c.statement;
    }
    // The levels are 1 and 2, and their average 1.5 is rounded down to 1, the level the table
    // cases above rely on.
    EXPECT_EQ(Game().GetAverageCharacterLevel(), 1);

    // 384: the target's own experience value, which int1 then spends.
    second.GetActiveStats().m_nStat43 = 80;
    // The value 80 is put in both the active and the stored stats. Shared by two it gives the 40
    // each expected below, and the last argument 1 brings the stored copy to 0.
    second.m_storedStats.m_nXPValue = 80;
    // The statement names its target as a string, and this entry in the area's name table leads
    // from SECOND to the creature's id.
    m_area->m_cObjectNames.SetInt("SECOND", second.m_id);
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(*m_creature, R"(AddTargetExperienceToParty("SECOND",1))"), -1);
    EXPECT_EQ(Experience(), (std::vector<std::string>{a + " 40", b + " 40"}));
    EXPECT_EQ(second.m_storedStats.m_nXPValue, 0u);
}

// Checks that a change to a variable takes effect here at once and is also queued as a message,
// and that a resurrection point is carried as one complete record.
TEST_F(ProgressActionTest, GlobalsAddUpAndResurrectionPointsTravelWhole) {
    CVariableHash& globals = *Game().m_globalVariables;
    globals.SetInt("STEP", 5);
    // TOTAL does not exist at first and counts as 0, so the sums are 0 + 5 = 5 and 5 + 5 = 10. A
    // missing second variable answers -2, leaves TOTAL at 10 and queues nothing.
    const struct {
        const char* statement;
        int16_t result;
        // Optional, so that a variable that was never created is told apart from one holding 0.
        std::optional<int32_t> total;
        size_t sent;
    } adds[] = {
        {R"(AddGlobalToGlobal("TOTAL","STEP"))", -1, 5, 1},
        {R"(AddGlobalToGlobal("TOTAL","STEP"))", -1, 10, 1},
        {R"(AddGlobalToGlobal("TOTAL","MISSING"))", -2, 10, 0},
    };
    for (const auto& c : adds) {
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(*m_runner, c.statement), c.result);
        EXPECT_EQ(Value(test::ETable::kGame, "TOTAL"), c.total);
        EXPECT_EQ(Sent(*m_runner).size(), c.sent);
    }

    // Each row stores through a different actor and into a different table. The area's point is
    // sent under the area's own name, AR0100, which tells the receiver which area's table is
    // meant.
    const struct {
        test::EActor actor;
        const char* statement;
        test::ETable table;
        const char* scope;
    } points[] = {
        {test::EActor::kRunner, R"(StoreResurrectPointGlobal("by the well",[310.240],3))", test::ETable::kGame, "GLOBAL"},
        {test::EActor::kDoor, R"(StoreResurrectPointArea("gate",[5.6],1))", test::ETable::kArea, "AR0100"},
        {test::EActor::kCreature, R"(StoreResurrectPointLocal("here",[7.8],2))", test::ETable::kLocals, "LOCALS"},
    };
    for (const auto& p : points) {
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(Actor(p.actor), p.statement), -1) << p.statement;
        const auto sent = Queued<CMessageSetVariableRecord>();
        ASSERT_EQ(sent.size(), 1u) << p.statement;
        EXPECT_STREQ(sent[0]->m_sScope.c_str(), p.scope);
        // The name comes from the message and is looked up in the local table while the message is
        // still queued, which shows that the actor's own machine does not wait for delivery.
        const CVariableRecord* stored = Table(p.table)->Find(sent[0]->m_record.GetName());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(*stored, sent[0]->m_record);
    }
    // The name ends in the statement's number, here 3. The point [310.240] is split over two
    // fields, x in m_nValue and y in m_nInteger, with the text beside them.
    const CVariableRecord* well = globals.Find("DEATHMATCH_RESURRECT3");
    ASSERT_NE(well, nullptr);
    EXPECT_EQ(well->m_nValue, 310);
    EXPECT_EQ(well->m_nInteger, 240);
    EXPECT_EQ(well->GetText(), "by the well");
    // A door has no locals: nothing happens.
    Router().DeleteQueuedMessages();
    // The answer is still -1, so a script cannot tell from it that no point was stored.
    EXPECT_EQ(Run(*m_door, R"(StoreResurrectPointLocal("x",[1.1],4))"), -1);
    EXPECT_TRUE(Queued<CMessageSetVariableRecord>().empty());
}

// The journal, note and switch checks look at the state left behind. The statements in the table
// between them are checked by the message they queue, not by its later effect.
TEST_F(ProgressActionTest, TheJournalMapNotesAreasAndTheWorldMapChangeThroughTheirMessages) {
    // The second number is 65537 = 65536 + 1, so its low 16 bits hold 1 and the upper half must
    // not reach the entry's kind.
    EXPECT_EQ(Run(*m_runner, "AddQuestLogEntry(2470,65537)"), -1);
    ASSERT_EQ(Game().m_questLog.CountEntries(), 1);
    // Returns the kind of the first entry found, going on past empty chapters, or -1 when there is
    // none. It identifies the right entry only while the journal holds a single one, as the count
    // above ensures.
    const auto entryKind = [&] {
        for (int c = 0; c < CQuestLog::kChapters; ++c)
            for (CPointerList::Position p = Game().m_questLog.GetChapter(c).GetHeadPosition(); p != nullptr;)
                return static_cast<const CQuestEntry*>(Game().m_questLog.GetChapter(c).GetNext(p))->m_nKind;
        return int16_t(-1);
    };
    EXPECT_EQ(entryKind(), 1) << "the low 16 bits of int2";
    EXPECT_EQ(Run(*m_runner, "MarkQuestLogEntryDone(2470)"), -1);
    EXPECT_EQ(entryKind(), CQuestLog::kKindDone);
    EXPECT_EQ(Run(*m_runner, "RemoveQuestLogEntry(2470)"), -1);
    EXPECT_EQ(Game().m_questLog.CountEntries(), 0);

    // The note is stored with the text of the reference; a removal cuts that text out of the note
    // shown at the point, so with the area map closed the note stays.
    m_app->GetStringTable().GetOverrides().Load();
    // The reference number is known only once the text is added, so the two statements below are
    // put together at run time.
    const int32_t noteText = m_app->GetStringTable().GetOverrides().Add("The keeper's door");
    EXPECT_EQ(Run(*m_door, ("AddAreaNote([40.50]," + std::to_string(noteText) + ",3)").c_str()), -1);
    ASSERT_EQ(m_area->m_notes.GetCount(), 1);
    EXPECT_EQ(Run(*m_door, ("RemoveAreaNote([40.50]," + std::to_string(noteText) + ",3)").c_str()), -1);
    EXPECT_EQ(m_area->m_notes.GetCount(), 1);

    // Each sends its message from the actor to itself.
    const struct {
        const char* statement;
        uint8_t subType;
    } sent[] = {
        {"ExploreActorArea()", CMessageExploreArea::kSubType},
        {"SetAreaValueOne(7)", CMessageSetAreaValue::kSubType},
        {"SetAreaValueTwo(9)", CMessageSetAreaValue::kSubType},
        {R"(SetAreaScript("VMHALL",2))", CMessageSetAreaScript::kSubType},
        {R"(SetTravelDestination("smplyard","FromWest"))", CMessageSetTravelDestination::kSubType},
        {R"(LoadWorldMap("VMWORLD"))", CMessageLoadWorldMap::kSubType},
        {R"(StartCampaign("VMCAMP"))", CMessageStartCampaign::kSubType},
        {R"(SetWorldMapAreaFlagsOn("SMPLYARD",6))", CMessageSetWorldMapAreaFlags::kSubType},
        {R"(SetWorldMapAreaFlagsOff("SMPLYARD",6))", CMessageSetWorldMapAreaFlags::kSubType},
    };
    for (const auto& s : sent) {
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(*m_door, s.statement), -1) << s.statement;
        // Exactly one message is required, and the ASSERT stops the test before GetQueued(0) could
        // read an empty queue.
        ASSERT_EQ(Router().GetQueuedCount(), 1) << s.statement;
        const CEngineMessage* m = Router().GetQueued(0);
        EXPECT_EQ(m->GetSubType(), s.subType) << s.statement;
        EXPECT_EQ(m->m_sourceId, m_door->m_id);
        EXPECT_EQ(m->m_targetId, m_door->m_id);
    }
    Router().DeleteQueuedMessages();
    Run(*m_door, "SetAreaValueTwo(9)");
    const auto* value = Queued<CMessageSetAreaValue>().at(0);
    EXPECT_EQ(value->m_area, CResourceName("AR0100"));
    // The message carries one field for which value is meant, and SetAreaValueTwo is sent as 0.
    EXPECT_EQ(value->m_nWhich, 0);
    EXPECT_EQ(value->m_nValue, 9);
    Router().DeleteQueuedMessages();
    Run(*m_door, R"(SetWorldMapAreaFlagsOff("smplyard",6))");
    const auto* flags = Queued<CMessageSetWorldMapAreaFlags>().at(0);
    EXPECT_EQ(flags->m_area, CResourceName("SMPLYARD"));
    EXPECT_EQ(flags->m_nMask, 6u);
    // The mask 6 travels unchanged for both directions, and only this flag, 0 here, says that the
    // bits are to be cleared.
    EXPECT_EQ(flags->m_bSet, 0);

    // The two visibility switches answer -2; a made-current area must be loaded.
    EXPECT_EQ(Run(*m_runner, "ClearGameFlagA()"), -2);
    EXPECT_EQ(Run(*m_runner, "ClearGameFlagB()"), -2);
    // The two switches are added up to check both in one line: 0 means both are off, and 2 below
    // means both are on.
    EXPECT_EQ(Game().m_bFogSwitch + Game().m_bSecondSightSwitch, 0);
    EXPECT_EQ(Run(*m_runner, "SetGameFlagA()"), -2);
    EXPECT_EQ(Run(*m_runner, "SetGameFlagB()"), -2);
    EXPECT_EQ(Game().m_bFogSwitch + Game().m_bSecondSightSwitch, 2);
    EXPECT_EQ(Run(*m_runner, R"(MakeAreaCurrent("AR9999"))"), -2);
    // The name is written in small letters and still finds the loaded AR0100.
    EXPECT_EQ(Run(*m_runner, R"(MakeAreaCurrent("ar0100"))"), -1);
    EXPECT_EQ(Game().GetCurrentArea(), m_area.get());
}

// The parts share the network flags and the host and client fields, so each part puts back what it
// changed before the next one relies on it.
TEST_F(ProgressActionTest, SavingTheEndingAndTheWaitForTheHost) {
    // 190: the row as given, in the expansion campaign 0-2 as 3-5; a session's client sends
    // nothing.
    const struct {
        int32_t expansion;
        bool client;
        const char* statement;
        // The row expected in the message, where -1 stands for no message. In the expansion, row 1
        // becomes 1 + 3 = 4, while 7 lies outside 0-2 and stays 7.
        int row;
    } saves[] = {{0, false, "SaveGameFromTable(1)", 1}, {1, false, "SaveGameFromTable(1)", 4},
                 {1, false, "SaveGameFromTable(7)", 7}, {0, true, "SaveGameFromTable(1)", -1}};
    for (const auto& s : saves) {
        Router().DeleteQueuedMessages();
        Game().m_bExpansionActive = s.expansion;
        // An active session that is not hosted here makes this machine a client. The statement
        // still answers -1 there, although nothing is queued.
        Network().m_bSessionActive = s.client ? 1 : 0;
        Network().m_bHosting = 0;
        EXPECT_EQ(Run(*m_runner, s.statement), -1);
        const auto sent = Queued<CMessageSaveGame>();
        ASSERT_EQ(sent.size(), s.row < 0 ? 0u : 1u);
        if (s.row >= 0) EXPECT_EQ(sent[0]->m_nRow, s.row);
    }
    // Back to no session and no expansion, which the single-machine checks below need.
    Game().m_bExpansionActive = 0;
    Network().m_bSessionActive = 0;

    // 434: three movie variables and the game-over value on every machine.
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(*m_runner, "SetEndingFlags(1,2,3)"), -1);
    // The whole list is compared, so the order counts as well: the three movies by number, then
    // the game-over value.
    EXPECT_EQ(Sent(*m_runner), (std::vector<test::SSent>{{"End_Movie_1", "GLOBAL", 1},
                                                         {"End_Movie_2", "GLOBAL", 2},
                                                         {"End_Movie_3", "GLOBAL", 3},
                                                         {"Game_Over", "GLOBAL", 6}}));

    // 183 and 237 without a session; 183 on a host: -2, then 0, then -1 once answered.
    CMultiplayerMessages* messages = GetApplicationMessages();
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), -1);
    // This action needs more than one ExecuteAction on the same current action. Run would parse
    // and set a fresh one for each call and lose the step reached, so the action is set by hand.
    CScriptAction back = Parse("ReturnPartyToStoredLocations()");
    m_runner->SetCurrentAction(back);
    EXPECT_EQ(m_runner->ExecuteAction(), -2) << "nothing stored";
    // False selects the first of the two location lists. One default record is enough, since the
    // party has no members here and only the list must not be empty.
    Game().SetPartyLocations(false, std::vector<SPartyLocationRecord>{SPartyLocationRecord{}});
    m_runner->SetCurrentAction(back);
    EXPECT_EQ(m_runner->ExecuteAction(), 0) << "the party returns";
    // No SetCurrentAction comes before this call: the action goes on from its first step, the
    // return, to the synchronisation.
    EXPECT_EQ(m_runner->ExecuteAction(), -1) << "no session: the synchronisation step ends it";

    Network().m_bSessionActive = 1;
    Network().m_bHosting = 1;
    // The first call sends the request and answers -2, and later calls answer 0 until the reply is
    // there.
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), -2);
    EXPECT_EQ(messages->m_bHostRequestSent, 1);
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), 0);
    // The test plays the other side by setting the flag itself.
    messages->m_bHostAnswered = 1;
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), -1);
    // Both fields must be back at 0 after the answer, or the next synchronisation would start with
    // an old request or reply.
    EXPECT_EQ(messages->m_bHostRequestSent + messages->m_bHostAnswered, 0);
    messages->m_bHostRequestSent = 2;
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), -2) << "a host field other than 0 and 1";
    messages->m_bHostRequestSent = 0;
    // A client asks the host once, then waits for the answer.
    Network().m_bHosting = 0;
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), -2);
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), 0);
    messages->m_bClientAnswered = 1;
    EXPECT_EQ(Run(*m_runner, "SyncWithHost()"), -1);
    Network().m_bSessionActive = 0;
}

// The way back pairs members with records (the first record for those past the list): a
// travel action each, the list emptied, the travel's status the answer; the creature's own
// travel that fails (-2) ends it as well.
TEST_F(ProgressActionTest, ThePartyReturnsToItsStoredRecordsAndTheFirstServesTheRest) {
    CGameSprite& first = Member(120, 100, 1);
    CGameSprite& second = Member(140, 110, 1);
    CGameSprite& third = Member(160, 120, 1);
    // Builds a record from area and point, the fields that the travel actions below are compared
    // with.
    const auto record = [](const char* area, uint16_t x, uint16_t y) {
        SPartyLocationRecord r;
        r.m_area = CResourceName(area);
        r.m_nX = x;
        r.m_nY = y;
        return r;
    };
    const auto travels = [&]() {
        std::vector<std::string> out;
        for (const CMessageQueueAction* m : Queued<CMessageQueueAction>())
            if (m->m_action.m_actionID == CGameScriptedObject::kActionTravel)
                out.push_back(std::to_string(m->m_targetId) + " " + m->m_action.m_text1.c_str() + " " + At(m->m_action.m_point));
        return out;
    };
    // True selects the second list, which nothing has filled, so the call fails before any travel
    // is queued.
    EXPECT_EQ(Game().RestorePartyLocations(&first, true), -2) << "an empty second list";
    EXPECT_TRUE(travels().empty());

    // The cast gives both entries the same type, without which the braced list could not be
    // deduced.
    for (CGameSprite* actor : {static_cast<CGameSprite*>(nullptr), &second}) {
        Router().DeleteQueuedMessages();
        // Filled again in each pass, because a restore empties the list. There are two records for
        // three members, so the third falls back to the first record, 30,40.
        Game().SetPartyLocations(false, std::vector<SPartyLocationRecord>{record("AR0100", 30, 40),
                                                                          record("NOWHERE", 50, 60)});
        // The second member's own travel into an area that does not exist fails at once.
        EXPECT_EQ(Game().RestorePartyLocations(actor, false), actor == nullptr ? -1 : -2);
        // The three travels are the same in both passes: the second member's own failure changes
        // the answer but does not hold back the others.
        EXPECT_EQ(travels(), (std::vector<std::string>{Id(first) + " AR0100 30,40", Id(second) + " NOWHERE 50,60",
                                                       Id(third) + " AR0100 30,40"}));
        EXPECT_TRUE(Game().m_lstPartyLocations.IsEmpty());
    }
}

// Every registered creature outside the party kept in the area goes to the destination, at the
// point or its own position for (0, 0); a party member, another area's creature and an empty name
// stay.
TEST_F(ProgressActionTest, TheAreasCharactersOutsideThePartyAreSentToTheDestination) {
    CGameSprite& member = Member(120, 100, 1);
    CGameSprite& here = Creature(300, 200, 2);
    CGameSprite& elsewhere = Creature(310, 210, 2);
    // Being in the area is not enough to be found; the action works from this list of ids, so each
    // creature has to be entered here.
    for (CGameSprite* c : {&member, &here, &elsewhere}) Game().m_lstGlobalCreatures.AddTail(IdToEntry(c->m_id));
    // The party member and the other creature share the area name, so that only party membership
    // can keep the member back.
    member.m_globalAreaName = here.m_globalAreaName = CResourceName("AR0100");
    elsewhere.m_globalAreaName = CResourceName("AR0300");
    // Empties the queue after reading it, so each call reports only what was sent since the last
    // one.
    const auto moves = [&]() {
        std::vector<std::string> out;
        for (const CMessageMoveToArea* m : Queued<CMessageMoveToArea>())
            out.push_back(std::to_string(m->m_targetId) + " from " + std::to_string(m->m_sourceId) + " " +
                          m->m_area.GetText().c_str() + " " + At(m->m_point));
        Router().DeleteQueuedMessages();
        return out;
    };
    Router().DeleteQueuedMessages();
    // The point [0.0] stands for no point, so the creature keeps its own 300,200 in the new area.
    // The next statement's [5.6] replaces it.
    EXPECT_EQ(Run(*m_runner, R"(MoveNamedCreaturesBetweenAreas("AR0100","AR0200",[0.0]))"), -1);
    EXPECT_EQ(moves(), (std::vector<std::string>{Id(here) + " from " + Id(*m_runner) + " AR0200 300,200"}));
    EXPECT_EQ(Run(*m_runner, R"(MoveNamedCreaturesBetweenAreas("AR0100","AR0200",[5.6]))"), -1);
    EXPECT_EQ(moves(), (std::vector<std::string>{Id(here) + " from " + Id(*m_runner) + " AR0200 5,6"}));
    EXPECT_EQ(Run(*m_runner, R"(MoveNamedCreaturesBetweenAreas("","AR0200",[5.6]))"), -2);
    EXPECT_TRUE(moves().empty());
}

// The two halves are independent: first the record kept for each member, then the choice of the
// point where a creature comes into view.
TEST_F(ProgressActionTest, ThePartysLocationsAreStoredAndACreatureEntersFromTheViewsEdge) {
    CGameSprite& first = Member(120, 100, 1);
    // Stands at 140,110, away from the first member, so that the shared point 120,100 in the
    // stored list can be told from its own.
    Member(140, 110, 1);
    EXPECT_EQ(Run(*m_runner, "RememberPartyLocations()"), -1);
    std::vector<std::string> stored;
    for (CPointerList::Position p = Game().m_lstPartyLocations.GetHeadPosition(); p != nullptr;) {
        const auto* l = static_cast<const CStoredLocation*>(Game().m_lstPartyLocations.GetNext(p));
        stored.push_back(std::string(l->m_area.GetText().c_str()) + " " + At(CPosition{l->m_nX, l->m_nY}));
    }
    // A member in the first member's area is kept at the first member's point.
    EXPECT_EQ(stored, (std::vector<std::string>{"AR0100 120,100", "AR0100 120,100"}));

    // The view's rectangle from its origin: an object outside it is the destination itself.
    CVelmora& view = m_area->m_cViewport;
    view.m_ptViewPosition = CPosition{0, 0};
    // With the origin at 0,0 the edges lie at x 0 and 200 and y 0 and 150, the values the edge
    // check below uses.
    view.m_rView = CRectangle{0, 0, 200, 150};
    m_door->m_pos = CPosition{400, 400};
    EXPECT_EQ(At(m_runner->GetEntryPointNear(*m_door, first, true)), "400,400");
    EXPECT_EQ(At(m_runner->GetEntryPointNear(*m_door, first, false)), "400,400");
    // Inside it, the first edge point with a clear walk line to the object.
    m_door->m_pos = CPosition{100, 60};
    const CPosition edge = m_runner->GetEntryPointNear(*m_door, first, true);
    // Which edge point is chosen depends on the walk lines, so the test asks only that it lies on
    // one of the four edges.
    EXPECT_TRUE(edge.y == 0 || edge.y == 150 || edge.x == 0 || edge.x == 200) << edge.x << "," << edge.y;
    // With false the edge is not searched, and even an object in view gives its own position.
    EXPECT_EQ(At(m_runner->GetEntryPointNear(*m_door, first, false)), "100,60");
}

// The parts run in a fixed order: the rest needs a client session, and the save at the end needs
// that session to be over.
TEST_F(ProgressActionTest, ThePartyMovesAsOneRestsThroughTheHostAndTheGameLeavesOrEntersItsExpansion) {
    CGameSprite& first = Member(120, 100, 1);
    CGameSprite& second = Member(140, 110, 1);
    // 407: action 110 at the front of every member's queue, the cutscene's zoom and its end only
    // while the cutscene flag is set.
    for (int32_t cutscene : {0, 1}) {
        SCOPED_TRACE(cutscene);
        Router().DeleteQueuedMessages();
        Game().m_nCutsceneState = cutscene;
        // Cleared in each pass, so a value of 1 afterwards can only come from the statement.
        m_area->m_cViewport.m_bUserZoom = 0;
        EXPECT_EQ(Run(*m_runner, "MovePartyToPoint([300.200])"), 1);
        std::vector<std::string> moves;
        for (const CMessageInsertAction* m : Queued<CMessageInsertAction>())
            moves.push_back(std::to_string(m->m_action.m_actionID) + ">" + std::to_string(m->m_targetId) + " " +
                            At(m->m_action.m_point));
        EXPECT_EQ(moves, (std::vector<std::string>{"110>" + Id(first) + " 300,200", "110>" + Id(second) + " 300,200"}));
        const auto ends = Queued<CMessageCutsceneMode>();
        // The loop value doubles as the expected count: no message with the flag at 0, one with it
        // at 1.
        ASSERT_EQ(ends.size(), size_t(cutscene));
        if (cutscene != 0) EXPECT_EQ(ends[0]->m_bEnter, 0);
        EXPECT_EQ(m_area->m_cViewport.m_bUserZoom, cutscene);
    }
    Game().m_nCutsceneState = 0;

    // 230 on a session's client: the rest is asked of the host with int2 + 1 outside engine mode
    // 3 (int2 in it), at an inn for int1 != 0 at the price int1, shown while int3 is 0.
    CMultiplayerNetwork& n = Network();
    // Makes this machine player 2 in a session whose host is player 1 in slot 0, so that the
    // request has a connected receiver.
    n.m_bSessionActive = 1;
    n.m_bHosting = 0;
    n.m_nOwnPlayerId = 2;
    n.m_nHostSlot = 0;
    n.m_playerIds[0] = 1;
    n.m_playerNames[0] = "Ashen";
    n.m_playerConnected[0] = 1;
    const struct {
        int mode;
        const char* statement;
        // Four bytes for the number, low byte first, two flags for the inn and for showing the
        // rest, then four bytes for the price. RestPartyNow(5,2,0) in mode 1 gives 2 + 1 = 3, both
        // flags 1 and the price 5.
        std::vector<uint8_t> payload;
    } rests[] = {
        {1, "RestPartyNow(5,2,0)", {3, 0, 0, 0, 1, 1, 5, 0, 0, 0}},
        {3, "RestPartyNow(0,2,1)", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& r : rests) {
        SCOPED_TRACE(r.statement);
        for (CPlayerMessageQueue& queue : n.m_queues) queue.m_outgoing.clear();
        // The engine mode is a global, so it is saved here and put back right after the statement,
        // before a check can fail.
        const int mode = g_nEngineMode;
        g_nEngineMode = r.mode;
        EXPECT_EQ(Run(*m_runner, r.statement), -1);
        g_nEngineMode = mode;
        // The client only asks, and must not start the rest itself.
        EXPECT_EQ(Game().m_bScriptRest, 0);
        // Looks through every player's queue for the request, known by R and r in its second and
        // third bytes, and keeps what follows the three-byte head. The size check comes first so
        // that those bytes exist.
        std::vector<uint8_t> asked;
        for (CPlayerMessageQueue& queue : n.m_queues)
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 3 && record.m_data[1] == 'R' && record.m_data[2] == 'r')
                    asked.assign(record.m_data.begin() + 3, record.m_data.end());
        EXPECT_EQ(asked, r.payload);
    }
    for (CPlayerMessageQueue& queue : n.m_queues) queue.m_outgoing.clear();

    // 325 leaves the session; 343 puts the game into the expansion, where a save row 1 is row 4.
    EXPECT_EQ(Run(*m_runner, "QuitToStartScreen()"), -1);
    // The save below depends on this: a session's client would queue no save message at all.
    EXPECT_FALSE(n.IsSessionActive());
    Game().m_bExpansionActive = 0;
    EXPECT_EQ(Run(*m_runner, "EnterExpansionCampaign()"), -1);
    EXPECT_EQ(Game().m_bExpansionActive, 1);
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(*m_runner, "SaveGameFromTable(1)"), -1);
    const auto saves = Queued<CMessageSaveGame>();
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0]->m_nRow, 4);
    Game().m_bExpansionActive = 0;
}

// The middle member lacks the flag 0x800. The number counts exported characters and not party
// places, so the third member becomes 2.
TEST_F(ProgressActionTest, CharactersWithTheExportFlagAreExportedNumberedWithoutGaps) {
    CGameSprite& a = Member(120, 100, 1);
    CGameSprite& b = Member(140, 100, 1);
    CGameSprite& c = Member(160, 100, 1);
    a.m_storedStats.m_nFlags |= 0x800;
    b.m_storedStats.m_nFlags &= ~0x800u;
    c.m_storedStats.m_nFlags |= 0x800;
    EXPECT_EQ(Run(*m_runner, R"(ExportCharactersWithPrefix("ABC"))"), -1);
    const auto notice = Queued<CMessageDisplayStringRef>();
    // One notice serves the whole export, although two characters are written.
    ASSERT_EQ(notice.size(), 1u);
    EXPECT_EQ(notice[0]->m_nTextRef, 0xF0006B);
    EXPECT_EQ(notice[0]->m_nTextColour, 0x00FFFFu);
    EXPECT_EQ(notice[0]->m_nSpeaker, -1);
    std::vector<std::string> files;
    // The search covers everything below HOME, so the lists compared here hold only while no other
    // .chr files lie there.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME")))
        if (entry.is_regular_file() && entry.path().extension() == ".chr") files.push_back(entry.path().stem().string());
    // A directory is read in no set order, so the names are sorted before they are compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"ABC1", "ABC2"}));

    // The party's export for the game's end: "CHAR" numbered the same way, and the world screen
    // goes on to the end.
    CScreenWorld* world = velmora::WorldScreen();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(Run(*m_runner, "ExportPartyToFiles()"), -1);
    files.clear();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::getenv("HOME")))
        if (entry.is_regular_file() && entry.path().extension() == ".chr") files.push_back(entry.path().stem().string());
    std::sort(files.begin(), files.end());
    // The earlier ABC files are still there, and the second export starts again at 1 under its own
    // prefix.
    EXPECT_EQ(files, (std::vector<std::string>{"ABC1", "ABC2", "CHAR1", "CHAR2"}));
    EXPECT_EQ(world->m_bGameEnding, 1);
    // The world screen is not created by this test, so the flag is put back for whoever uses the
    // screen next.
    world->m_bGameEnding = 0;
}

}  // namespace
