// Conversations over the writer's dialogue resources: the start state by the triggers, the reply
// list's three passes, the player's choice with the reply's actions and journal entry, the next
// state and the end, read back from the world screen's message box and a real Lua state.
#include <gtest/gtest.h>

#include "messages/world/message_store.h"

#include <map>
#include <string>
#include <vector>

#include "screens/world_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "core/app/engine_mode.h"
#include "game/dialogue/dialogue.h"
#include "game/dialogue/dialogue_state.h"
#include "game/object_id_table.h"
#include "game/progress/quest_log.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "writers/dialogue_writer.h"
#include "writers/string_table_writer.h"
#include "support/test_paths.h"

namespace test {

namespace {

using dialoguefile::kNone;
constexpr uint32_t kReply = 0x1, kCondition = 0x2, kActions = 0x4, kEnds = 0x8, kJournal = 0x10, kFirst = 0x20,
                   kOpen = 0x40, kAtOnce = 0x200, kClears = 0x400;

const std::map<int32_t, std::string> kStrings = {
    {21, "Continue"},      {22, "End Dialogue"}, {100, "Welcome."}, {101, "Second start."}, {102, "Blank start."},
    {103, "First start."}, {104, "Later."},      {110, "First."},   {111, "Second."},       {112, "Third."},
    {120, "A journal entry."}, {130, "Tamsin"},  {131, "Wren"},
};

CDialogueBuilder Order() {
    CDialogueBuilder b;
    b.StateTrigger(" \t\r\n ").StateTrigger("True()").StateTrigger("True()");
    b.State(100).State(101, 2).State(102, 0).State(103, 1).State(104, 9);
    return b;
}

CDialogueBuilder NoStart() {
    CDialogueBuilder b;
    b.StateTrigger("   ");
    b.State(100).State(102, 0);
    return b;
}

CDialogueBuilder List() {
    CDialogueBuilder b;
    b.StateTrigger("True()").TransitionTrigger("False()").TransitionTrigger("True()");
    b.State(100, 0)
        .Transition(kReply, 110)
        .Transition(kReply | kCondition, 112)
        .Transition(kFirst | kReply | kCondition, 111, kNone, 1)
        .Transition(kCondition, kNone, kNone, 0);
    return b;
}

CDialogueBuilder Link() {
    CDialogueBuilder b;
    b.StateTrigger("True()");
    b.State(100, 0).Transition(kReply, 110).Transition(0, kNone, kNone, kNone, kNone, "TLINK", 1);
    b.State(104).Transition(kEnds);
    return b;
}

CDialogueBuilder Nothing() {
    CDialogueBuilder b;
    b.StateTrigger("True()").TransitionTrigger("False()");
    b.State(100, 0).Transition(kReply | kCondition, 110, kNone, 0);
    return b;
}

CDialogueBuilder Same() {
    CDialogueBuilder b;
    b.StateTrigger("True()").TransitionTrigger("True()").Action("SetVariable(\"TOLD\",\"GLOBAL\",1)");
    b.State(100, 0).Transition(kReply | kCondition | kActions, 110, kNone, 0, 0, "TSAME", 1);
    b.State(104).Transition(kReply | kCondition | kActions, 111, kNone, 0, 0, "TSAME", 0);
    return b;
}

CDialogueBuilder Now() {
    CDialogueBuilder b;
    b.StateTrigger("True()").Action("SetVariable(\"TOLD\",\"GLOBAL\",1)");
    b.State(100, 0).Transition(kReply | kActions | kClears | kEnds, 110, kNone, kNone, 0);
    return b;
}

CDialogueBuilder Journal() {
    CDialogueBuilder b;
    b.StateTrigger("True()").Action("SetVariable(\"TOLD\",\"GLOBAL\",1)");
    b.State(100, 0).Transition(kReply | kActions | kJournal | kOpen | kEnds, 110, 120, kNone, 0);
    return b;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

class DialogueTest : public WorldTest {
protected:
    void InstallFiles() override {
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4020 False()\n0x4023 True()\n");
        Install("override/ACTION.IDS", "IDS V1.0\n30 SetVariable(S:Name*,S:Area*,I:Value*)\n86 SetInterrupt(I:Value*)\n");
        std::vector<CStringTableSource> sources;
        for (const auto& [reference, text] : kStrings) {
            if (sources.size() <= size_t(reference)) sources.resize(size_t(reference) + 1);
            sources[size_t(reference)].m_text = text;
        }
        Install("lang/en_US/dialog.tlk", Text(WriteStringTable(sources)));
        const std::pair<const char*, CDialogueBuilder> dialogues[] = {
            {"TORDER", Order()}, {"TNOSTART", NoStart()}, {"TLIST", List()},     {"TLINK", Link()},
            {"TNONE", Nothing()}, {"TSAME", Same()},      {"TJOURNAL", Journal()}, {"TNOW", Now()},
        };
        for (const auto& [name, builder] : dialogues) Install(std::string("override/") + name + ".dlg", Bytes(builder.Write()));
        std::vector<uint8_t> bad = List().Write();
        bad[3] = 'X';
        Install("override/TBAD.dlg", Bytes(bad));
        std::vector<uint8_t> cut = List().Write();
        cut.resize(60);
        Install("override/TCUT.dlg", Bytes(cut));
        Install("override/TFLAGS.dlg", Bytes(CDialogueBuilder(List()).Flags(3).Write()));
        Install("override/TOLD.dlg", Bytes(CDialogueBuilder(List()).Flags(3).Write(true)));
    }

    void SetUp() override {
        WorldTest::SetUp();
        g_nEngineMode = 1;
        CStringTable& strings = m_app->GetStringTable();
        ASSERT_TRUE(strings.OpenTable(0, "install:/dialog.tlk"));
        std::vector<int32_t> remap(0x17, 0);
        remap[0x15] = 21;
        remap[0x16] = 22;
        strings.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0 worldNPCDialogText = '' worldPlayerDialogChoices = {}");
        Run("function checkEntryComplete(ref, kind) calls[#calls + 1] = 'checkEntryComplete ' .. ref .. ' ' .. kind "
            "return 0 end "
            "function updateJournalEntry(ref, time, kind, chapter, text) "
            "calls[#calls + 1] = 'updateJournalEntry ' .. ref .. ' ' .. kind .. ' ' .. chapter end "
            "function clearDialogResponses() calls[#calls + 1] = 'clearDialogResponses' end "
            "function choiceList() local out = {} "
            "for _, c in ipairs(worldPlayerDialogChoices) do "
            "local text = c.text:gsub('%^0x%x%x%x%x%x%x%x%x', ''):gsub('%^%-', '') "
            "out[#out + 1] = c.marker .. '=' .. text end return table.concat(out, ';') end");
        m_area = LoadedArea(0, "AR0100");
        m_initiator = Member(0, m_area, {500, 500});
        m_initiator->m_storedStats.m_nNameStrRef = 131;
        m_speaker = NewCreature();
        m_speaker->m_storedStats.m_nNameStrRef = 130;
        m_speaker->m_storedStats.m_resLargePortrait = CResourceName("TAMSINL");
        m_speaker->AddToArea(m_area, CPosition{600, 500}, 0, 0);
        m_area->UpdateObjectLists();
    }

    // What the world screen's conversation start leaves behind: the conversation shown and
    // controlled here, the speaker's own dialogue object current, and the start state picked.
    bool Begin(const char* name) {
        World().m_bConversationShown = 1;
        World().m_bInControlOfDialog = 1;
        Game().m_nInterfaceState = 0x502;
        m_speaker->m_dialog = CResourceName(name);
        World().m_pConversation = &Talk();
        Talk().SetDialogue(CResourceName(name), m_initiator->m_id, m_speaker->m_id, 0);
        const bool started = Talk().PickStartState(*m_speaker);
        Messages();
        return started;
    }
    CDialogue& Talk() { return m_speaker->m_dialogue; }
    void Messages() { m_app->GetMessageRouter().ProcessMessages(); }
    // The conversation's frame step, and the messages it sent.
    void Update() {
        World().m_pConversation->Update();
        Messages();
    }
    std::string Choices() { return Eval("choiceList()"); }
    // The actions of the creature's queue, by id.
    static std::string Queue(const CGameSprite& creature) {
        std::string out;
        for (const CScriptAction& a : creature.GetActionQueue()) out += std::to_string(a.m_actionID) + ",";
        return out;
    }

    CGameArea* m_area = nullptr;
    CGameSprite* m_initiator = nullptr;
    CGameSprite* m_speaker = nullptr;
};

TEST_F(DialogueTest, StatesStartInTriggerOrderAndNeverWithoutATrigger) {
    ASSERT_TRUE(Begin("TORDER"));
    ASSERT_EQ(Talk().GetStateCount(), 5);
    // White space (index 0), then indexes 1 and 2, then an index past the table, then none.
    std::vector<int32_t> order;
    for (int i = 0; i < 5; ++i) order.push_back(Talk().GetStateInTriggerOrder(i)->m_nStateNumber);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 3, 1, 4, 0}));
    // State 3 comes before state 1 by its trigger, though after it in the file.
    EXPECT_EQ(Talk().m_nCurrentState, 3);
    EXPECT_EQ(Talk().m_bWaiting, 1);
    EXPECT_NE(Eval("worldNPCDialogText").find("First start."), std::string::npos);

    World().m_pConversation = &m_speaker->m_dialogueReply;
    m_speaker->m_dialogueReply.SetDialogue(CResourceName("TNOSTART"), m_initiator->m_id, m_speaker->m_id, 0);
    EXPECT_EQ(m_speaker->m_dialogueReply.GetStateCount(), 2);
    EXPECT_FALSE(m_speaker->m_dialogueReply.PickStartState(*m_speaker));
    EXPECT_EQ(m_speaker->m_dialogueReply.m_lstParticipants.GetCount(), 0);
}

TEST_F(DialogueTest, TheReplyListsTheFirstPassTwiceAndSkipsWhatFails) {
    ASSERT_TRUE(Begin("TLIST"));
    // The bit-5 reply first, then the numbered replies; the reply whose condition has no index
    // and the link whose condition fails are not listed.
    EXPECT_EQ(Choices(), "2=1: Second.;0=1: First.;2=2: Second.");
    CDialogueState& state = *Talk().GetState(0);
    EXPECT_EQ(state.GetTransition(1).m_nReplyNumber, CDialogueTransition::kConditionFailed);
    EXPECT_EQ(state.GetTransition(2).m_nReplyNumber, 2);
    EXPECT_EQ(state.m_bContinuation, 0);
    EXPECT_EQ(World().m_nChosenReply, -1);
    EXPECT_EQ(World().m_bReplyWait, 1);
    EXPECT_EQ(Eval("worldNPCDialogPortrait"), "TAMSINL");
    // A continue step does nothing while a reply must be picked.
    World().StepDialog();
    EXPECT_EQ(Talk().m_nChosenReply, -1);
}

TEST_F(DialogueTest, OneLinkHidesTheRepliesAndAnEndingStepEndsTheConversation) {
    ASSERT_TRUE(Begin("TLINK"));
    EXPECT_EQ(Choices(), "");
    EXPECT_EQ(Talk().GetState(0)->m_bContinuation, 1);
    EXPECT_EQ(World().m_nChosenReply, 1);
    EXPECT_EQ(World().m_bReplyWait, 0);
    EXPECT_EQ(Eval("dialogButtonText"), "Continue");
    World().StepDialog();
    Update();
    EXPECT_EQ(Talk().m_nCurrentState, 1);
    EXPECT_EQ(Talk().m_nSpeakerId, m_speaker->m_id);
    EXPECT_EQ(World().m_nChosenReply, 0);
    EXPECT_EQ(Eval("dialogButtonText"), "End Dialogue");
    World().StepDialog();
    Update();
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Game().m_nInterfaceState, -1);
    EXPECT_EQ(Talk().m_lstParticipants.GetCount(), 0);
    EXPECT_EQ(Talk().m_bWaiting, 0);
}

TEST_F(DialogueTest, NothingQualifyingOffersOnlyTheEnd) {
    ASSERT_TRUE(Begin("TNONE"));
    EXPECT_EQ(Choices(), "-2=NO VALID REPLIES OR LINKS");
    EXPECT_EQ(World().m_nChosenReply, -2);
    EXPECT_EQ(Talk().GetState(0)->m_bContinuation, 1);
    World().StepDialog();
    Update();
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(World().m_nDialogCooldown, 6);
    EXPECT_EQ(World().m_nPostDialogStop, 50);
}

TEST_F(DialogueTest, TheSameDialogueAsNextKeepsTheSpeakerAndItsCompiledTexts) {
    ASSERT_TRUE(Begin("TSAME"));
    CDialogueState* first = Talk().GetState(0);
    for (int step = 0; step < 3; ++step) {
        Talk().m_nChosenReply = 0;
        Update();
        EXPECT_EQ(Talk().m_nCurrentState, (step + 1) % 2) << step;
        EXPECT_EQ(Talk().m_nSpeakerId, m_speaker->m_id);
        EXPECT_EQ(Talk().GetState(0), first);
    }
    const CDialogueTransition& told = first->GetTransition(0);
    EXPECT_EQ(told.m_bConditionPending, 0);
    EXPECT_EQ(told.m_bActionPending, 0);
    // Wrapped once, though chosen twice; each choice queued the actions once.
    ASSERT_EQ(told.m_response.m_actions.size(), 3u);
    EXPECT_EQ(told.m_response.m_actions[0]->m_actionID, 86);
    EXPECT_EQ(told.m_response.m_actions[0]->m_parameter1, 0);
    EXPECT_EQ(told.m_response.m_actions[2]->m_parameter1, 1);
    EXPECT_EQ(Queue(*m_speaker), "86,30,86,86,30,86,86,30,86,");
    EXPECT_EQ(m_speaker->m_dialogueTimer, 75);
}

TEST_F(DialogueTest, ADebugEntryBeyondTheTransitionsIsSkippedWhileTheIndexAdvances) {
    Game().m_options.m_bDeveloperMode = 1;
    ASSERT_TRUE(Begin("TLIST"));
    Run("debugResponseTable = {9, 1} debugResponseIndex = 1");
    Update();
    EXPECT_EQ(Eval("debugResponseIndex"), "2");
    EXPECT_EQ(Talk().m_nChosenReply, -1);
    EXPECT_EQ(World().m_bConversationShown, 1);
    Update();
    EXPECT_EQ(Eval("debugResponseIndex"), "3");
    // Reply 0 was chosen and shown; its empty next dialogue has no owner, so the end follows.
    EXPECT_NE(Eval("worldMessageBoxText").find("First."), std::string::npos);
    EXPECT_EQ(World().m_bConversationShown, 0);

    ASSERT_TRUE(Begin("TLIST"));
    Update();
    EXPECT_EQ(Eval("debugResponseTable"), "nil");
    EXPECT_EQ(World().m_bConversationShown, 1);
}

TEST_F(DialogueTest, AnInitiatorGoneForThreeFramesRunsTheReplyOnceWhenItIsBack) {
    ASSERT_TRUE(Begin("TJOURNAL"));
    Calls();
    Talk().m_nChosenReply = 0;
    const int32_t id = m_initiator->m_id;
    ASSERT_EQ(GetObjectIdTable().Replace(id, new CGameEntity()), CObjectIdTable::kDone);
    for (int frame = 0; frame < 3; ++frame) Update();
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(Queue(*m_speaker), "");
    EXPECT_EQ(Talk().m_nChosenReply, 0);
    EXPECT_EQ(World().m_bConversationShown, 1);

    auto* back = new CGameSprite();
    back->m_storedStats.m_nNameStrRef = 131;
    ASSERT_EQ(GetObjectIdTable().Replace(id, back), CObjectIdTable::kDone);
    Update();
    EXPECT_EQ(Calls(), "checkEntryComplete 120 1,updateJournalEntry 120 1 0");
    EXPECT_EQ(Queue(*m_speaker), "86,30,86,");
    EXPECT_EQ(World().m_bConversationShown, 0);
    ASSERT_EQ(Game().m_questLog.CountEntries(), 1);
    EXPECT_EQ(static_cast<const CQuestEntry*>(Game().m_questLog.GetChapter(0).GetHead())->m_nKind, 1);
    EXPECT_NE(Eval("worldMessageBoxText").find("Wren"), std::string::npos);
    Update();
    EXPECT_EQ(Calls(), "");
}

// A protagonist speaker's actions run at once by the game's script runner; the speaker stops and
// its queue is cleared first.
TEST_F(DialogueTest, AProtagonistsRepliesActThroughTheGameScriptRunner) {
    auto* runner = new CGameScriptedObject(ObjectKind::kGameScriptRunner);
    int32_t runnerId = -1;
    ASSERT_EQ(GetObjectIdTable().Add(runnerId, runner), CObjectIdTable::kDone);
    Game().m_nGameScriptRunnerId = runnerId;
    m_speaker->SetStoredFlags(0x58);
    ASSERT_TRUE(Begin("TNOW"));
    m_speaker->AddAction(CScriptAction(63, 5));
    Talk().m_nChosenReply = 0;
    Update();
    EXPECT_EQ(Queue(*m_speaker), "");
    EXPECT_EQ(m_speaker->GetCurrentAction().m_actionID, 0);
    // The runner is no creature: its queue marks where the response begins and ends.
    std::string queued;
    for (const CScriptAction& a : runner->GetActionQueue()) queued += std::to_string(a.m_actionID) + ",";
    EXPECT_EQ(queued, "86,86,30,86,86,");
    EXPECT_EQ(World().m_bConversationShown, 0);
}

// The globals the UI reads, in both engine modes: the choices table is new each state, the
// panel's own list is cleared in engine mode 3 only, where the transitions also run their actions
// at once unless they end the conversation.
TEST_F(DialogueTest, TheScriptGlobalsFollowTheEngineMode) {
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        Run("worldPlayerDialogChoices = 5");
        Talk().Reset();
        Calls();
        ASSERT_TRUE(Begin("TLINK"));
        const std::string calls = Calls();
        EXPECT_EQ(calls.find("clearDialogResponses") != std::string::npos, mode == 3) << calls;
        EXPECT_EQ(Eval("type(worldPlayerDialogChoices)"), "table");
        EXPECT_EQ(Eval("worldNPCDialogPortrait"), "TAMSINL");
        EXPECT_EQ(Eval("dialogButtonText"), "Continue");
        EXPECT_EQ((Talk().GetState(0)->GetTransition(0).m_dwFlags & kAtOnce) != 0, mode == 3);
        EXPECT_EQ(Talk().GetState(1)->GetTransition(0).m_dwFlags & kAtOnce, 0u);
        if (mode == 3) {
            // The speaker's line in the fixed colours of the mode.
            EXPECT_NE(calls.find("addDialogMessage ^0xff75a1b8Tamsin^- - ^0xff7da58cWelcome.^-|nil|true"),
                      std::string::npos)
                << calls;
        }
        World().EndDialog(true);
    }
}

TEST_F(DialogueTest, ABareHeaderResetsAndNoBytesKeepTheDialogue) {
    CDialogue d;
    const std::vector<uint8_t> list = List().Write();
    d.LoadStates(list, m_initiator->m_id, m_speaker->m_id, CResourceName("TLIST"), false);
    ASSERT_EQ(d.GetStateCount(), 1);
    // Compiled at once.
    EXPECT_EQ(d.GetState(0)->GetTransition(2).m_bConditionPending, 0);
    EXPECT_EQ(d.m_sInitiatorName, CTextString("Wren"));
    d.LoadStates({}, m_initiator->m_id, m_speaker->m_id, CResourceName("TLIST"), true);
    EXPECT_EQ(d.GetStateCount(), 1);
    const std::vector<uint8_t> bare(list.begin(), list.begin() + 52);
    d.LoadStates(bare, m_initiator->m_id, m_speaker->m_id, CResourceName("TLIST"), true);
    EXPECT_EQ(d.GetStateCount(), 0);
    // An initiator that cannot be looked up: nothing is built.
    d.LoadStates(list, 0x7FFF0001, m_speaker->m_id, CResourceName("TLIST"), true);
    EXPECT_EQ(d.GetStateCount(), 0);
    // The older header's word at 48 is the first state's, not flags.
    const std::vector<uint8_t> old = CDialogueBuilder(List()).Flags(3).Write(true);
    d.LoadStates(old, m_initiator->m_id, m_speaker->m_id, CResourceName("TOLD"), true);
    EXPECT_EQ(d.GetStateCount(), 1);
    EXPECT_EQ(d.m_nHeaderFlags, 0u);
}

TEST_F(DialogueTest, DamagedResourcesAreRefusedWithTheirLogLine) {
    struct SCase {
        const char* name;
        const char* line;
    } cases[] = {
        {"TBAD", "TBAD.dlg: not a DLG V1.0 dialogue at byte offset 0"},
        {"TCUT", "TCUT.dlg: state table at 52 (1 records of 16 bytes) lies outside the data (size 60) at byte offset 12"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDialogue d;
        d.m_nHeaderFlags = 7;
        LogCapture log;
        d.SetDialogue(CResourceName(c.name), m_initiator->m_id, m_speaker->m_id, 0);
        EXPECT_TRUE(log.Contains(c.line)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(d.GetStateCount(), 0);
        EXPECT_EQ(d.m_nHeaderFlags, 0u);
        EXPECT_FALSE(d.PickStartState(*m_speaker));
    }
    EXPECT_EQ(GetDialogueFlags(CResourceName("TFLAGS")), 3u);
    EXPECT_EQ(GetDialogueFlags(CResourceName("TOLD")), 0u);
    EXPECT_EQ(GetDialogueFlags(CResourceName("TBAD")), 0u);
    EXPECT_EQ(GetDialogueFlags(CResourceName("TMISSING")), 0u);
}

TEST_F(DialogueTest, StartingConditionErrorsShowOnlyInDebugMode) {
    for (int debug : {0, 1}) {
        Game().m_options.m_bDebugMode = debug;
        Run("worldMessageBoxText = ''");
        CDialogue d;
        CDialogueBuilder b;
        b.StateTrigger("Unknown()").State(100, 0);
        d.LoadStates(b.Write(), m_initiator->m_id, m_speaker->m_id, CResourceName("TERR"), true);
        ASSERT_EQ(d.GetStateCount(), 1);
        EXPECT_EQ(Eval("worldMessageBoxText").find("TERR Starting Conditions Errors:") != std::string::npos, debug == 1);
        // A condition that compiled to nothing does not hold.
        EXPECT_FALSE(d.PickStartState(*m_speaker));
    }
}

// The sample installation's conversation, from its files as the build wrote them: the gate
// warden's start state, a reply with its journal entry, the next state's link with its action and
// the hand-over to the ledger clerk's dialogue, and the clerk's reply that ends it.
class SampleDialogueTest : public WorldTest {
protected:
    void InstallFiles() override {
        for (const char* file : {"override/VMWARD1.dlg", "override/VMWARD2.dlg", "override/SMPLLAMP.dlg", "override/SMPLWARD.cre",
                                 "override/SMPLCLRK.cre", "override/TRIGGER.IDS", "override/ACTION.IDS",
                                 "override/ENGINEST.2da", "lang/en_US/dialog.tlk", "override/SATCHL01.sto",
                                 "override/STORE01.sto", "override/WARDTOKN.itm", "override/KINDLE01.itm"}) {
            const std::string bytes = ReadFile(test::BinaryPath("/sample/") + file);
            ASSERT_FALSE(bytes.empty()) << file;
            Install(file, bytes);
        }
    }
    CGameSprite* Placed(const char* resource, CPosition point) {
        const std::string bytes = ReadFile(InstallPath(std::string("override/") + resource + ".cre"));
        CGameSprite* creature = NewCreature();
        EXPECT_TRUE(creature->LoadFromCreatureData(
            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, 0, resource));
        creature->AddToArea(m_area, point, 0, 0);
        m_area->UpdateObjectLists();
        return creature;
    }
    // One frame of the world with the messages of the frame before, then the frame's own.
    void Step() {
        m_app->GetMessageRouter().ProcessMessages();
        Frame();
        m_app->GetMessageRouter().ProcessMessages();
    }

    CGameArea* m_area = nullptr;
};

TEST_F(SampleDialogueTest, TheWardensConversationRunsToTheClerkAndEnds) {
    g_nEngineMode = 3;
    m_app->LoadStrings();
    m_area = LoadedArea(0, "AR0100");
    CGameSprite* player = Member(0, m_area, {500, 500});
    CGameSprite* warden = Placed("SMPLWARD", {560, 500});
    CGameSprite* clerk = Placed("SMPLCLRK", {760, 500});
    ASSERT_EQ(std::string(warden->m_dialog.View()), "VMWARD1");
    ASSERT_EQ(std::string(clerk->m_dialog.View()), "VMWARD2");

    World().m_bConversationShown = 1;
    World().m_bInControlOfDialog = 1;
    Game().m_nInterfaceState = 0x502;
    World().m_pConversation = &warden->m_dialogue;
    CDialogue& talk = warden->m_dialogue;
    talk.SetDialogue(warden->m_dialog, player->m_id, warden->m_id, 0);
    ASSERT_TRUE(talk.PickStartState(*warden));
    Calls();
    Step();
    // The second state of the file starts; the reply whose condition fails is not offered.
    EXPECT_EQ(talk.m_nCurrentState, 1);
    std::string calls = Calls();
    EXPECT_NE(calls.find("traveller. The road to Ashcrest"), std::string::npos) << calls;
    EXPECT_NE(calls.find("I seek shelter for the night."), std::string::npos) << calls;
    EXPECT_NE(calls.find("Nothing. Farewell."), std::string::npos) << calls;
    EXPECT_EQ(calls.find("I am lost."), std::string::npos) << calls;

    talk.m_nChosenReply = 0;
    Step();
    EXPECT_EQ(talk.m_nCurrentState, 2);
    ASSERT_EQ(Game().m_questLog.CountEntries(), 1);
    const auto* entry = static_cast<const CQuestEntry*>(Game().m_questLog.GetChapter(0).GetHead());
    EXPECT_EQ(entry->m_nText, 510u);
    // An open task: the warden marks it done once the ledger holds the party.
    EXPECT_EQ(entry->m_nKind, CQuestLog::kKindOpen);
    // The link is the continue step.
    EXPECT_EQ(World().m_nChosenReply, 0);
    EXPECT_EQ(Eval("dialogButtonText"), "Continue");

    World().StepDialog();
    Step();
    // The link's action went to the warden; the clerk owns the next dialogue and speaks now.
    bool queued = warden->GetCurrentAction().m_actionID == 30;
    for (const CScriptAction& a : warden->GetActionQueue()) queued = queued || a.m_actionID == 30;
    EXPECT_TRUE(queued);
    EXPECT_EQ(World().m_pConversation->m_resRef, CResourceName("VMWARD2"));
    EXPECT_EQ(World().m_pConversation->m_nSpeakerId, clerk->m_id);
    EXPECT_EQ(World().m_pConversation->m_nCurrentState, 0);
    EXPECT_EQ(World().m_heldSpeakers, std::vector<int32_t>{warden->m_id});
    EXPECT_EQ(clerk->m_nHoldState, 1);
    EXPECT_NE(Calls().find("Your name goes in the ledger."), std::string::npos);

    World().m_pConversation->m_nChosenReply = 0;
    Step();
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Game().m_nInterfaceState, -1);
    EXPECT_EQ(clerk->m_nHoldState, 0);
    EXPECT_EQ(warden->m_nHoldState, 0);
    EXPECT_TRUE(World().m_heldSpeakers.empty());

    // The links' actions, queued on the speakers, each run as its speaker runs it: the warden takes
    // his token back out of the satchel's contents, and the clerk puts the kindling scroll on his
    // shelf for good.
    const CResourceName satchel("SATCHL01"), token("WARDTOKN"), store("STORE01"), scroll("KINDLE01");
    EXPECT_EQ(Game().CountItemsInStore(satchel, token, false), 1u);
    EXPECT_EQ(Game().CountItemsInStore(store, scroll, false), 0u);
    const auto run = [](CGameSprite& speaker, int16_t id) {
        for (const CScriptAction& a : speaker.GetActionQueue())
            if (a.m_actionID == id) {
                const CScriptAction action = a;
                speaker.SetCurrentAction(action);
                return speaker.ExecuteAction();
            }
        ADD_FAILURE() << "no action " << id << " queued";
        return int16_t(0);
    };
    EXPECT_EQ(run(*warden, 362), -1);
    EXPECT_EQ(run(*clerk, 363), -1);
    EXPECT_EQ(Game().CountItemsInStore(satchel, token, false), 0u);
    EXPECT_EQ(Game().CountItemsInStore(satchel, scroll, false), 1u) << "the rest of the satchel stays";
    EXPECT_EQ(Game().CountItemsInStore(store, scroll, false), 0xFFFFu) << "count 0: an unlimited entry";
    // The clerk raises the store's markups on every machine: the message goes from him to himself.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    EXPECT_EQ(run(*clerk, 360), -1);
    const CMessageSetStoreMarkups* markups = nullptr;
    for (int i = 0; i < m_app->GetMessageRouter().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageSetStoreMarkups*>(m_app->GetMessageRouter().GetQueued(i))) markups = m;
    ASSERT_NE(markups, nullptr);
    EXPECT_EQ(std::string(markups->m_storeName, 7), "STORE01");
    EXPECT_EQ(markups->m_nSellMarkup, 170);
    EXPECT_EQ(markups->m_nBuyMarkup, 60);
}

// The lamplighter's conversation as the sample build wrote it: her greeting with its three replies,
// the question about the meadow answered, and the answer's reply that ends it.
TEST_F(SampleDialogueTest, TheLamplightersGreetingOffersThreeRepliesAndAnAnswerEndsIt) {
    g_nEngineMode = 3;
    m_app->LoadStrings();
    m_area = LoadedArea(0, "AR0100");
    CGameSprite* player = Member(0, m_area, {500, 500});
    CGameSprite* lamplighter = Placed("SMPLCLRK", {560, 500});
    World().m_bConversationShown = 1;
    World().m_bInControlOfDialog = 1;
    Game().m_nInterfaceState = 0x502;
    World().m_pConversation = &lamplighter->m_dialogue;
    CDialogue& talk = lamplighter->m_dialogue;
    talk.SetDialogue(CResourceName("SMPLLAMP"), player->m_id, lamplighter->m_id, 0);
    ASSERT_TRUE(talk.PickStartState(*lamplighter));
    Calls();
    Step();
    EXPECT_EQ(talk.m_nCurrentState, 0);
    std::string calls = Calls();
    for (const char* text : {"Mind the wick, friend.", "Who are you?", "Is the meadow to the north safe?",
                             "Nothing, thank you."})
        EXPECT_NE(calls.find(text), std::string::npos) << text << "\n" << calls;

    talk.m_nChosenReply = 1;
    Step();
    EXPECT_EQ(talk.m_nCurrentState, 2);
    calls = Calls();
    EXPECT_NE(calls.find("Not since the gnawer made its den there."), std::string::npos) << calls;
    EXPECT_NE(calls.find("Farewell, then."), std::string::npos) << calls;

    talk.m_nChosenReply = 0;
    Step();
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Game().m_nInterfaceState, -1);
}

}  // namespace test
