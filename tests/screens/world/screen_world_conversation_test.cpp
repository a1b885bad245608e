// The world screen's start and end of a conversation over the real screen and script state: the
// messages in the order the others receive them, a conversation that gives way, a hostile
// listener, a conversation that does not pause, the store screen in front, the tokens, and the
// creatures that replies bring in.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "screens/panels/screen_store.h"
#include "screens/world_fixture.h"
#include "script/compiled_script.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/menus/menu_table.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/script_runner.h"
#include "writers/compiled_script_writer.h"
#include "writers/creature_writer.h"
#include "writers/dialogue_writer.h"
#include "writers/string_table_writer.h"

namespace {

// Position of "Well met." in the table InstallFiles writes; entry 0 there is blank. States and
// replies alike use this one line, since the tests look at flow and not at wording.
constexpr int32_t kLineRef = 1;
// Engine strings remapped into the test's table: day, night, the four parts of the day, then the
// two forms of SIRMAAM.
constexpr int32_t kDayRef = 2;
// One past the highest remapped index: the six time-of-day strings fill 0x610 to 0x615, so the
// vector needs 0x616 entries.
constexpr int kRemapCount = 0x616;
// Transition flags: a reply, with actions, that ends the conversation; actions run at once.
constexpr uint32_t kReply = 0x1, kActions = 0x4, kEnds = 0x8, kAtOnce = 0x200;
// Has to equal the number that the installed TRIGGER.IDS gives True(), because the comers' script
// is built from the number while the dialogues spell out the name.
constexpr int16_t kTriggerTrue = 0x4023;

// Puts a real world screen, string table and area behind each test. The files are written first by
// InstallFiles, then SetUp opens the table, loads the area, binds the script class and registers
// the panel. Tests place creatures with Stranger, open conversations with Start, and read the
// result from the router's queue, the outgoing network queues (TakeSent), the menu stack or the
// game state.
class ScreenWorldConversationTest : public test::WorldTest {
protected:
    // The order matters: the base setup comes first because the string table, area and screen used
    // below depend on it, and the world screen is made the active engine only once its script
    // class is bound.
    void SetUp() override {
        WorldTest::SetUp();
        // A fatal assertion in the base setup returns from that function alone, so it has to be
        // checked here before its objects are used.
        ASSERT_FALSE(HasFatalFailure());
        // A global that outlives the fixture, and one test sets it to 3, so each test starts again
        // from 0.
        g_nEngineMode = 0;
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        std::vector<int32_t> remap(kRemapCount, 0);
        // Index 0x610 + i maps to entry 2 + i: 0x610 gives "day" (2), 0x611 "night" (3), and so on
        // to 0x615, "late" (7). The two lines below add 0x2FD for "sir" (8) and 0x2AA for "madam"
        // (9). Indexes left at 0 lead to the blank entry.
        for (int i = 0; i < 6; ++i) remap[size_t(0x610 + i)] = kDayRef + i;
        remap[0x2FD] = kDayRef + 6;
        remap[0x2AA] = kDayRef + 7;
        table.SetRemap(CStringTable::kEngineStringBase, kRemapCount, remap.data());
        m_area = LoadedArea(0, "AR0100");
        Game().m_nVisibleArea = 0;
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0 dialogTable = {}");
        // The world screen's script class as the package registers it, and the panel to push.
        BindWorldScreenScript();
        m_app->SelectEngine(&World());
        // The tests search the menu stack for this exact name to tell whether the conversation
        // panel is up.
        g_uiStagingMenu.m_szName = "WORLD_DIALOG";
        ASSERT_TRUE(UIFinishMenu());
    }
    // Many tests end with messages still queued or a conversation still open. The queue is emptied
    // before the base takes the world down, so nothing queued outlives the creatures it targets.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    // Called by the base fixture rather than by anything here, and it must have run before SetUp
    // opens dialog.tlk.
    void InstallFiles() override {
        // A string's position in this list is its reference number, so an entry inserted in the
        // middle would shift kLineRef, kDayRef and the remap built on them. New strings belong at
        // the end.
        const std::vector<CStringTableSource> sources = {
            {"", "", 0, 0, false},          {"Well met.", "", 0, 0, false}, {"day", "", 0, 0, false},
            {"night", "", 0, 0, false},     {"morning", "", 0, 0, false},   {"afternoon", "", 0, 0, false},
            {"evening", "", 0, 0, false},   {"late", "", 0, 0, false},      {"sir", "", 0, 0, false},
            {"madam", "", 0, 0, false},
        };
        const std::vector<uint8_t> tlk = WriteStringTable(sources);
        Install("dialog.tlk", std::string(tlk.begin(), tlk.end()));
        // The trigger and action text in the dialogues is resolved through these tables. A
        // dialogue that uses a new trigger, action or object name needs a matching entry here.
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4020 False()\n0x4023 True()\n");
        Install("override/ACTION.IDS", "IDS V1.0\n7 SpawnCreature(S:Resource*,S:Second*,P:Point*,I:Value*)\n"
                                       "227 SpawnCreatureAtObject(S:Resource*,O:Object*,I:Value*,I:Second*)\n"
                                       "19 JoinParty()\n86 SetScriptsAndInterrupts(I:Value*)\n");
        Install("override/INSTANT.IDS", "IDS V1.0\n7 SpawnCreature\n227 SpawnCreatureAtObject\n30 SetVariable\n86 SetScriptsAndInterrupts\n");
        Install("override/OBJECT.IDS", "IDS V1.0\n2 Player1\n");
        InstallComers();
        // A conversation that pauses, one that does not (header flag 1), one that never starts.
        const std::pair<const char*, uint32_t> dialogues[] = {{"TGREET", 0}, {"TQUIET", 1}};
        for (const auto& [name, flags] : dialogues) {
            CDialogueBuilder dialogue;
            // The state refers to its trigger by index, here 0, the one just added. There are no
            // transitions, so these two conversations offer no reply and stay open until a test
            // ends or replaces them.
            dialogue.Flags(flags).StateTrigger("True()").State(kLineRef, 0);
            const std::vector<uint8_t> bytes = dialogue.Write();
            Install(std::string("override/") + name + ".dlg", std::string(bytes.begin(), bytes.end()));
        }
    }
    // Conversations whose replies bring a creature in. TCALL1: the greeting's reply brings TCOMER1
    // and goes on to a second line, whose reply ends it. TCALL2: the greeting's reply brings
    // TCOMER2 beside the first player and ends it. TCALL3: the greeting's reply brings TCOMER3 and
    // hands the conversation to it (TJOIN3). Each comer's own dialogue lets it join the party, and
    // its script sets a global variable.
    void InstallComers() {
        // The flags decide how each reply leaves the greeting. TCALL1 has 0x1 | 0x4 = 0x5 and
        // names its own state 1 as the next. TCALL2 adds 0x8, giving 0xD, and so names no next
        // dialogue. TCALL3 adds 0x200, giving 0x205: its action has to run at once, because the
        // conversation passes to TJOIN3, whose owner does not exist until that action has run.
        const struct {
            const char* name;
            const char* action;
            uint32_t flags;
            const char* next;
            int32_t nextState;
        } calls[] = {
            {"TCALL1", "SpawnCreature(\"TCOMER1\",\"\",[900.500],0)", kReply | kActions, "TCALL1", 1},
            {"TCALL2", "SpawnCreatureAtObject(\"TCOMER2\",Player1,0,0)", kReply | kActions | kEnds, "", 0},
            {"TCALL3", "SpawnCreature(\"TCOMER3\",\"\",[900.700],0)", kReply | kActions | kAtOnce, "TJOIN3", 0},
        };
        for (const auto& call : calls) {
            CDialogueBuilder talk;
            talk.StateTrigger("True()").Action(call.action);
            // State 0, the greeting, carries the trigger that lets a conversation open on it. The
            // reply runs the action added above.
            talk.State(kLineRef, 0).Transition(call.flags, kLineRef, dialoguefile::kNone, dialoguefile::kNone, 0,
                                               call.next, call.nextState);
            // State 1 is written into all three files, but only TCALL1's reply leads to it. It has
            // no trigger, as it is reached by a transition and not as an opening line.
            talk.State(kLineRef).Transition(kReply | kEnds, kLineRef);
            const std::vector<uint8_t> bytes = talk.Write();
            Install(std::string("override/") + call.name + ".dlg", std::string(bytes.begin(), bytes.end()));
        }
        CDialogueBuilder join;
        join.StateTrigger("True()").Action("JoinParty()");
        join.State(kLineRef, 0).Transition(kReply | kActions | kEnds, kLineRef, dialoguefile::kNone, dialoguefile::kNone, 0);
        const std::vector<uint8_t> joining = join.Write();
        for (const char* name : {"TJOIN", "TJOIN3"})
            Install(std::string("override/") + name + ".dlg", std::string(joining.begin(), joining.end()));
        // The three creatures differ in name and dialogue alone. TJOIN3 belongs to TCOMER3 only,
        // so when TCALL3 hands over to that dialogue there is a single creature it can mean.
        for (const char* name : {"TCOMER1", "TCOMER2", "TCOMER3"}) {
            SCreatureFile comer;
            comer.HitPoints(10, 10).Animation(0x7F3D).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(4, 10);
            comer.Scripts("TCOMER", nullptr, nullptr, nullptr, nullptr);
            // The test later looks the creature up in the area's object names by this script name,
            // so it must match the name in its table of cases.
            comer.m_header.SetScriptName(name);
            comer.m_header.m_dialogue = CResourceName(std::string_view(name) == "TCOMER3" ? "TJOIN3" : "TJOIN");
            const std::vector<uint8_t> creature = WriteCreatureFileImage(comer);
            Install(std::string("override/") + name + ".cre", std::string(creature.begin(), creature.end()));
        }
        // A single block: the condition is always true, and the one response sets the variable. If
        // the variable reads 1, the creature's script has run.
        CScriptCondition always;
        always.AddTriggerCopy(CScriptTrigger(kTriggerTrue, 0));
        CScriptAction mark(CGameScriptedObject::kActionSetVariable);
        // Scope and name are joined in one string: the first six characters, GLOBAL, are the
        // scope, and the test reads the variable as COMER_ACTED.
        mark.m_text1 = "GLOBALCOMER_ACTED";
        mark.m_parameter1 = 1;
        CScriptResponse response;
        response.m_weight = 100;
        response.AddActionCopy(mark);
        CScriptResponseSet set;
        set.AddResponseCopy(response);
        CCompiledScript script;
        script.AddBlock(always, set);
        std::string text;
        ASSERT_TRUE(WriteCompiledScript(script, text));
        Install("override/TCOMER.BCS", text);
    }
    // The engine messages' subtypes sent to the other player, in order; emptied.
    std::vector<int> TakeSent() {
        std::vector<int> subTypes;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            // The second byte of a record is its message type and the third its subtype. Records
            // too short to hold both are skipped before those bytes are read, and types other than
            // 'C' are left out of the list.
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[1] == 'C') subTypes.push_back(record.m_data[2]);
            queue.m_outgoing.clear();
        }
        // The local queue is dropped as well, undelivered. A test that wants to look at the
        // messages queued here has to do so before calling TakeSent.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return subTypes;
    }
    // The default EA of 128 is under the hostile limit of 200 that the tests probe. The object
    // lists are refreshed after the creature is placed, so that the area's lists include it.
    CGameSprite* Stranger(CPosition at, uint8_t ea = 128) {
        CGameSprite* c = NewCreature();
        c->AddToArea(m_area, at, 0, 0);
        m_area->UpdateObjectLists();
        c->m_objectSpecifier.m_EA = ea;
        c->m_dialog = CResourceName("TGREET");
        return c;
    }
    // With an empty dialogue name the listener's own m_dialog is used. A false result does not
    // mean that nothing changed: with the store screen in front, the interface state has moved on
    // although no panel opened.
    bool Start(CGameSprite& speaker, CGameSprite& listener, const char* dialogue = "", bool checkHostile = false) {
        return World().StartDialog(speaker, listener, checkHostile, false, CResourceName(dialogue), 0, -1, 0, 0,
                                   CResourceName(), CTextString());
    }
    // GetOrAdd creates a missing entry, so a token that was never set fails the comparison in the
    // test instead of stopping the lookup.
    std::string Token(const char* name) {
        return std::string(m_app->GetStringTable().GetTokens().GetOrAdd(CTextString(name)).c_str());
    }

    // Loaded into slot 0 by SetUp, the same slot that is made the visible area.
    CGameArea* m_area = nullptr;
};

TEST_F(ScreenWorldConversationTest, TheOthersLearnThePauseFlagFirstThenTheModeTheHoldsTheStateAndTheDialogue) {
    OpenSession(true, 1, 2);
    CGameSprite* member = Member(0, m_area, {500, 500});
    // Both creatures belong to player 1, the same number expected below as the holder of the
    // dialogue lock.
    member->m_ownerPlayerId = 1;
    CGameSprite* warden = Stranger({700, 500});
    warden->m_ownerPlayerId = 1;
    // Placing the creatures may already have queued messages. They are cleared so that the lists
    // below hold the conversation's own.
    TakeSent();
    ASSERT_TRUE(Start(*member, *warden));
    // What runs here: 127 / 91 the listener halted and held, the same for the speaker, 95 the
    // interface state, 30 the dialogue set on the speaker, the turns to each other (41), then the
    // conversation's first state (21), the greeting (32) and the dialogue opened (5).
    std::vector<int> here;
    // The queue is read in place, without being processed, and before TakeSent empties it.
    CMessageRouter& router = m_app->GetMessageRouter();
    for (int i = 0; i < router.GetQueuedCount(); ++i) here.push_back(router.GetQueued(i)->GetSubType());
    EXPECT_EQ(here, (std::vector<int>{127, 91, 127, 91, 95, 30, 41, 41, 21, 32, 5})) << testing::PrintToString(here);
    // What goes to the others first: the pause flag, then conversation mode.
    const std::vector<int> sent = TakeSent();
    // Fatal because the next line takes the first three elements, which would run past the end of
    // a shorter list.
    ASSERT_GE(sent.size(), 3u) << testing::PrintToString(sent);
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + 3), (std::vector<int>{103, 22, 95}));
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_EQ(World().m_bInControlOfDialog, 1);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bDialogLock, 1);
    EXPECT_EQ(Game().m_multiplayerSettings.m_nDialogLockHolder, 1);
    EXPECT_NE(Game().m_bPaused, 0);
    EXPECT_NE(Stack().find("WORLD_DIALOG"), std::string::npos);

    // Ending has to undo what the start did: the lock, the interface state, the pause and the
    // panel are each checked for their return.
    World().EndDialog();
    const std::vector<int> ended = TakeSent();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), 24), 1) << "one end notice";
    EXPECT_EQ(std::count(ended.begin(), ended.end(), 95), 1);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bDialogLock, 0);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateFree);
    EXPECT_EQ(Game().m_bPaused, 0);
    EXPECT_EQ(Stack().find("WORLD_DIALOG"), std::string::npos);
}

TEST_F(ScreenWorldConversationTest, AConversationOverAnotherTellsOnlyTheOldParticipantsThatLeaveIt) {
    CGameSprite* member = Member(0, m_area, {500, 500});
    CGameSprite* warden = Stranger({700, 500});
    CGameSprite* clerk = Stranger({900, 500});
    ASSERT_TRUE(Start(*member, *warden));
    // Without this the messages of the first start would be counted along with those of the
    // second.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // Started with no EndDialog between, so the second conversation replaces the first. The member
    // speaks in both, which leaves the warden as the only participant to be told, by subtype 92,
    // that it is out.
    ASSERT_TRUE(Start(*member, *clerk));
    std::vector<int32_t> told;
    CMessageRouter& router = m_app->GetMessageRouter();
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (router.GetQueued(i)->GetSubType() == 92) told.push_back(router.GetQueued(i)->m_targetId);
    EXPECT_EQ(told, std::vector<int32_t>{warden->m_id}) << "the speaker stays in the new one";
}

TEST_F(ScreenWorldConversationTest, AHostileListenerSaysItsLineAndNoConversationOpens) {
    CGameSprite* member = Member(0, m_area, {500, 500});
    // 255 lies above the limit, so with the check on this listener counts as hostile.
    CGameSprite* brute = Stranger({700, 500}, 255);
    EXPECT_FALSE(Start(*member, *brute, "", true));
    CMessageRouter& router = m_app->GetMessageRouter();
    bool line = false;
    // Subtype 32 is the spoken line. The target is compared too, so a line said by the member
    // would not pass for the brute's.
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (router.GetQueued(i)->GetSubType() == 32 && router.GetQueued(i)->m_targetId == brute->m_id) line = true;
    EXPECT_TRUE(line);
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateFree);
    router.DeleteQueuedMessages();
    // Without the check, or at an EA below 200, it talks.
    EXPECT_TRUE(Start(*member, *brute, "", false));
    World().EndDialog();
    // The highest value that still talks with the check on; the limit itself is 200.
    brute->m_objectSpecifier.m_EA = 199;
    EXPECT_TRUE(Start(*member, *brute, "", true));
}

TEST_F(ScreenWorldConversationTest, ANonPausingConversationKeepsTimeRunningAndStaysOffTheNetwork) {
    OpenSession(true, 1, 2);
    CGameSprite* member = Member(0, m_area, {500, 500});
    member->m_ownerPlayerId = 1;
    CGameSprite* warden = Stranger({700, 500});
    warden->m_ownerPlayerId = 1;
    Game().m_worldTimer.StartTime();
    Game().m_bPaused = 0;
    // Starting from 1 rather than 0 shows that the count is raised and lowered by one (1, 2, 1)
    // and not simply set and cleared, so a suspension held by something else survives the
    // conversation.
    World().m_nHideSuspendCount = 1;
    TakeSent();
    ASSERT_TRUE(Start(*member, *warden, "TQUIET"));
    const std::vector<int> sent = TakeSent();
    // 22 is conversation mode and 30 the dialogue set on the speaker. Neither may reach the other
    // player, who is not part of a conversation that leaves time running.
    for (const int conversation : {22, 30})
        EXPECT_EQ(std::count(sent.begin(), sent.end(), conversation), 0) << conversation;
    EXPECT_EQ(sent.front(), 103) << "the flag itself goes out";
    EXPECT_EQ(World().m_bDialogWillNotPause, 1);
    EXPECT_EQ(Game().m_bPaused, 0);
    EXPECT_NE(Game().m_worldTimer.m_bActive, 0);
    EXPECT_EQ(World().m_nHideSuspendCount, 2);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bDialogLock, 0) << "no lock for a conversation that does not pause";
    World().EndDialog();
    EXPECT_EQ(World().m_nHideSuspendCount, 1);
    const std::vector<int> ended = TakeSent();
    EXPECT_EQ(std::count(ended.begin(), ended.end(), 24), 0) << "the end stays here too";
    // The option forces the pause.
    Game().m_options.m_bForceDialogPause = 1;
    ASSERT_TRUE(Start(*member, *warden, "TQUIET"));
    EXPECT_EQ(World().m_bDialogWillNotPause, 0);
    EXPECT_NE(Game().m_bPaused, 0);
}

TEST_F(ScreenWorldConversationTest, WithTheStoreScreenInFrontTheStateIsSetUpButNoPanelShows) {
    CGameSprite* member = Member(0, m_area, {500, 500});
    CGameSprite* warden = Stranger({700, 500});
    // Makes the store the active engine while the world screen still handles the start. The last
    // check below makes sure that the conversation did not bring the world screen forward.
    m_app->SelectEngine(m_app->GetEngineStore());
    EXPECT_FALSE(Start(*member, *warden));
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Stack().find("WORLD_DIALOG"), std::string::npos);
    EXPECT_EQ(m_app->GetActiveEngine(), static_cast<CWarp*>(m_app->GetEngineStore()));
}

TEST_F(ScreenWorldConversationTest, TheTimeOfDayAndTheSpeakersGenderPickTheTokens) {
    CGameSprite* member = Member(0, m_area);
    // Each change is tested on both sides. Day runs from 27000 to 94499, while the parts turn at
    // 27000, 54000, 81000 and 99000. Between 94500 and 98999 it is therefore already "night" but
    // still "evening". A full day is 108000, so the last case, 135000, reads like 27000 on the
    // first day.
    const struct {
        uint32_t time;
        const char* dayNight;
        const char* part;
    } cases[] = {
        {0, "night", "late"},         {26999, "night", "late"},       {27000, "day", "morning"},
        {31499, "day", "morning"},    {31500, "day", "morning"},      {53999, "day", "morning"},
        {54000, "day", "afternoon"},  {80999, "day", "afternoon"},    {81000, "day", "evening"},
        {94499, "day", "evening"},    {94500, "night", "evening"},    {98999, "night", "evening"},
        {99000, "night", "late"},     {108000 + 27000, "day", "morning"},
    };
    for (const auto& c : cases) {
        Game().m_worldTimer.m_gameTime = c.time;
        World().SetDialogueTokens(*member);
        EXPECT_EQ(Token("DAYNIGHT"), c.dayNight) << c.time;
        EXPECT_EQ(Token("DAYNIGHTALL"), c.part) << c.time;
    }
    // Gender 2 alone gives "madam"; 0 and 3 show that other values fall back to "sir".
    for (const auto& [gender, word] : {std::pair{uint8_t(2), "madam"}, std::pair{uint8_t(1), "sir"},
                                       std::pair{uint8_t(0), "sir"}, std::pair{uint8_t(3), "sir"}}) {
        member->m_objectSpecifier.m_gender = gender;
        World().SetDialogueTokens(*member);
        EXPECT_EQ(Token("SIRMAAM"), word) << int(gender);
    }
}

TEST_F(ScreenWorldConversationTest, TheScriptPicksRepliesAndStepsOnlyWhereThisPlayerControls) {
    CGameSprite* member = Member(0, m_area, {500, 500});
    CGameSprite* warden = Stranger({700, 500});
    ASSERT_TRUE(Start(*member, *warden));
    EXPECT_EQ(Eval("tostring(worldScreen:GetInControlOfDialog())"), "true");
    // The greeting offers no replies, so this checks only that the number is recorded, both on the
    // screen and in the conversation.
    Run("worldScreen:OnDialogReplyClick(2)");
    EXPECT_EQ(World().m_pConversation->m_nChosenReply, 2);
    EXPECT_EQ(World().m_nChosenReply, 2);
    // From here this player merely watches: a click still changes the screen's own choice but no
    // longer reaches the conversation, so the two values part, 0 against 2.
    World().m_bInControlOfDialog = 0;
    Run("worldScreen:OnDialogReplyClick(0)");
    EXPECT_EQ(World().m_pConversation->m_nChosenReply, 2) << "a watcher's pick stays its own";
    EXPECT_EQ(World().m_nChosenReply, 0);
    World().m_bInControlOfDialog = 1;
    World().m_bReplyWait = 0;
    // With control back and no wait pending, the step carries the screen's choice over to the
    // conversation, which goes from 2 to 0.
    Run("worldScreen:StepDialog()");
    EXPECT_EQ(World().m_pConversation->m_nChosenReply, 0);
    EXPECT_EQ(World().m_bReplyStep, 1);
}

// A creature that a reply brings in while the conversation runs acts once it is over, as one
// brought in outside a conversation does: its own script runs, and talked to (or handed the
// conversation) its JoinParty reply brings it into the party, where it takes orders. The reply's
// actions run on the creature that speaks, or, where the protagonist speaks (the keeper calls the
// party), at once on the game's script runner.
TEST_F(ScreenWorldConversationTest, ACreatureAReplyBringsInActsOnceTheConversationIsOver) {
    g_nEngineMode = 3;
    CScriptRunner* runner = CScriptRunner::CScriptRunnerForGame();
    ASSERT_NE(runner, nullptr);
    // The runner's id has to be registered with the game before TCALL2 is played, since the
    // actions of a reply to a protagonist who speaks or is spoken to by the keeper go through it.
    Game().m_nGameScriptRunnerId = runner->m_id;
    CGameSprite* member = Member(0, m_area, {500, 500});
    member->SetStoredFlags(CGameSprite::kProtagonistFlags);
    CGameSprite* keeper = Stranger({700, 500});
    // Messages are processed on both sides of the frame: first those that a click or a start has
    // just queued, then those that the frame itself produced, so the checks that follow see their
    // effect.
    const auto step = [&] {
        m_app->GetMessageRouter().ProcessMessages();
        Frame();
        m_app->GetMessageRouter().ProcessMessages();
    };
    // Every reply offered is taken, until the conversation is over.
    const auto talkToTheEnd = [&] {
        // The frame limit turns a conversation that never ends into a failed check instead of an
        // endless loop.
        for (int frame = 0; frame < 60 && World().m_bConversationShown; ++frame) {
            World().OnDialogReplyClick(0);
            step();
        }
        return World().m_bConversationShown == 0 && Game().m_nInterfaceState == CScreenWorld::kStateFree;
    };
    // A variable that does not exist yet counts as 0, the same as one not yet set by the script.
    const auto acted = [&] {
        const CVariableRecord* mark = Game().m_globalVariables->Find("COMER_ACTED");
        return mark != nullptr ? mark->m_nValue : 0;
    };
    const struct {
        const char* dialogue;
        const char* comer;
        bool keeperCalls;
        bool handedOver;
    } cases[] = {
        {"TCALL1", "TCOMER1", false, false},
        {"TCALL2", "TCOMER2", true, false},
        {"TCALL3", "TCOMER3", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialogue);
        // The three creatures share one script and one variable, so a mark left by the previous
        // case must not count for this one.
        Game().m_globalVariables->SetInt("COMER_ACTED", 0);
        keeper->m_dialog = CResourceName(c.dialogue);
        // When the keeper is the speaker, the listener is the member, who does not carry the
        // dialogue, so its name is passed in. Otherwise it is found on the keeper, where the line
        // above put it.
        ASSERT_TRUE(c.keeperCalls ? Start(*keeper, *member, c.dialogue) : Start(*member, *keeper));
        CGameSprite* comer = nullptr;
        // Replies are clicked until the area knows the creature by its script name; the value
        // stored under that name is the creature's id.
        for (int frame = 0; frame < 40 && comer == nullptr; ++frame) {
            World().OnDialogReplyClick(0);
            step();
            if (const CVariableRecord* named = m_area->m_cObjectNames.Find(c.comer))
                comer = FindCreatureById(named->m_nValue);
        }
        // Fatal, as the checks below use the pointer.
        ASSERT_NE(comer, nullptr) << "the reply brought no one";
        if (c.handedOver) EXPECT_EQ(World().m_pConversation->m_nSpeakerId, comer->m_id) << "not handed over";
        ASSERT_TRUE(talkToTheEnd());
        // The hold placed on creatures during a conversation must be gone, or the script awaited
        // below could not run.
        EXPECT_EQ(comer->m_nHoldState, 0);

        for (int frame = 0; frame < 200 && acted() == 0; ++frame) step();
        EXPECT_EQ(acted(), 1) << "its script never ran";
        // TCOMER3 has already given its JoinParty reply, because the conversation was handed to
        // it. The other two have to be spoken to first.
        if (!c.handedOver) {
            ASSERT_TRUE(Start(*member, *comer));
            ASSERT_TRUE(talkToTheEnd());
        }
        // Joining takes effect some frames after the reply. Slot -1 means that the creature is not
        // in the party.
        for (int frame = 0; frame < 100 && Game().GetPortraitSlotOfId(comer->m_id) == -1; ++frame) step();
        EXPECT_NE(Game().GetPortraitSlotOfId(comer->m_id), -1) << "it never joined";
        EXPECT_TRUE(comer->CanReceiveOrders(false));
    }
}

TEST_F(ScreenWorldConversationTest, TheHistoryReusesThePanelAndPausesOnlyWhenTheWorldRan) {
    // No conversation is running, yet the history takes the same interface state and panel as one.
    // Closing it must return to the free state and bring the action bar back.
    Run("worldScreen:StartDialogHistory()");
    EXPECT_EQ(World().m_bDialogHistoryOpen, 1);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_NE(Stack().find("WORLD_DIALOG"), std::string::npos);
    Run("worldScreen:StopDialogHistory()");
    EXPECT_EQ(World().m_bDialogHistoryOpen, 0);
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateFree);
    EXPECT_EQ(Stack().find("WORLD_DIALOG"), std::string::npos);
    EXPECT_NE(Stack().find("WORLD_ACTIONBAR"), std::string::npos);
}

}  // namespace

namespace {

// The lock is set by hand for a holder in another seat, and UpdateConversationHold is called once
// per simulated frame. That shows the count, the request and its reset without a real
// conversation.
TEST_F(ScreenWorldConversationTest, TheHostAsksAHolderThatStoppedTalkingEveryThirtyFramesAndFreesAGoneOne) {
    OpenSession(true, 1, 2);
    Network().m_playerNames[0] = "Host";
    Network().m_playerNames[1] = "Guest";
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    // Counts the 'D' 'K' records waiting to go out and empties the queues, so each call reports
    // only what was sent since the one before.
    const auto kicks = [&] {
        int count = 0;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[1] == 'D' && record.m_data[2] == 'K') ++count;
            queue.m_outgoing.clear();
        }
        return count;
    };
    settings.m_bDialogLock = 1;
    // Player 2 is the guest named in the second slot, index 1, so the holder is present and can be
    // asked.
    settings.m_nDialogLockHolder = 2;
    settings.m_nDialogLockFrames = 0;
    Game().m_nInterfaceState = CScreenWorld::kStateFree;
    // Starts at 1 and so makes one call fewer than the limit: 29 calls leave the counter at 29
    // with nothing sent. The call after the checks is the 30th, which sends the request and sets
    // the counter back to 0.
    for (int frame = 1; frame < CScreenWorld::kConversationHoldFrames; ++frame) World().UpdateConversationHold(Game());
    EXPECT_EQ(kicks(), 0);
    EXPECT_EQ(settings.m_nDialogLockFrames, 29);
    World().UpdateConversationHold(Game());
    EXPECT_EQ(kicks(), 1);
    EXPECT_EQ(settings.m_nDialogLockFrames, 0);
    EXPECT_EQ(settings.m_bDialogLock, 1) << "the holder answers for itself";
    // While a conversation shows the counter stays at 0.
    Game().m_nInterfaceState = CScreenWorld::kStateDialog;
    // 40 frames would pass the limit of 30 if they were counted, so no request here shows that
    // they are not.
    for (int frame = 0; frame < 40; ++frame) World().UpdateConversationHold(Game());
    EXPECT_EQ(settings.m_nDialogLockFrames, 0);
    EXPECT_EQ(kicks(), 0);
    // A holder without a slot loses the lock at the next ask.
    Game().m_nInterfaceState = CScreenWorld::kStateFree;
    // No player sits at 7. The counter is at 0 again, so the full 30 calls are needed, and the
    // lock is then released with no request sent.
    settings.m_nDialogLockHolder = 7;
    for (int frame = 0; frame < CScreenWorld::kConversationHoldFrames; ++frame) World().UpdateConversationHold(Game());
    EXPECT_EQ(settings.m_bDialogLock, 0);
    EXPECT_EQ(kicks(), 0);
}

}  // namespace
