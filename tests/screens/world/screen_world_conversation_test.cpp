// The world screen's start and end of a conversation over the real screen and script state: the
// messages in the order the others receive them, a conversation that gives way, a hostile
// listener, a conversation that does not pause, the store screen in front, and the tokens.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "screens/panels/screen_store.h"
#include "screens/world_fixture.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/menus/menu_table.h"
#include "writers/dialogue_writer.h"
#include "writers/string_table_writer.h"

namespace {

constexpr int32_t kLineRef = 1;
// Engine strings remapped into the test's table: day, night, the four parts of the day, then the
// two forms of SIRMAAM.
constexpr int32_t kDayRef = 2;
constexpr int kRemapCount = 0x616;

class ScreenWorldConversationTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        g_nEngineMode = 0;
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        std::vector<int32_t> remap(kRemapCount, 0);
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
        g_uiStagingMenu.m_szName = "WORLD_DIALOG";
        ASSERT_TRUE(UIFinishMenu());
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    void InstallFiles() override {
        const std::vector<CStringTableSource> sources = {
            {"", "", 0, 0, false},          {"Well met.", "", 0, 0, false}, {"day", "", 0, 0, false},
            {"night", "", 0, 0, false},     {"morning", "", 0, 0, false},   {"afternoon", "", 0, 0, false},
            {"evening", "", 0, 0, false},   {"late", "", 0, 0, false},      {"sir", "", 0, 0, false},
            {"madam", "", 0, 0, false},
        };
        const std::vector<uint8_t> tlk = WriteStringTable(sources);
        Install("dialog.tlk", std::string(tlk.begin(), tlk.end()));
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4020 False()\n0x4023 True()\n");
        // A conversation that pauses, one that does not (header flag 1), one that never starts.
        const std::pair<const char*, uint32_t> dialogues[] = {{"TGREET", 0}, {"TQUIET", 1}};
        for (const auto& [name, flags] : dialogues) {
            CDialogueBuilder dialogue;
            dialogue.Flags(flags).StateTrigger("True()").State(kLineRef, 0);
            const std::vector<uint8_t> bytes = dialogue.Write();
            Install(std::string("override/") + name + ".dlg", std::string(bytes.begin(), bytes.end()));
        }
    }
    // The engine messages' subtypes sent to the other player, in order; emptied.
    std::vector<int> TakeSent() {
        std::vector<int> subTypes;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[1] == 'C') subTypes.push_back(record.m_data[2]);
            queue.m_outgoing.clear();
        }
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return subTypes;
    }
    CGameSprite* Stranger(CPosition at, uint8_t ea = 128) {
        CGameSprite* c = NewCreature();
        c->AddToArea(m_area, at, 0, 0);
        m_area->UpdateObjectLists();
        c->m_objectSpecifier.m_EA = ea;
        c->m_dialog = CResourceName("TGREET");
        return c;
    }
    bool Start(CGameSprite& speaker, CGameSprite& listener, const char* dialogue = "", bool checkHostile = false) {
        return World().StartDialog(speaker, listener, checkHostile, false, CResourceName(dialogue), 0, -1, 0, 0,
                                   CResourceName(), CTextString());
    }
    std::string Token(const char* name) {
        return std::string(m_app->GetStringTable().GetTokens().GetOrAdd(CTextString(name)).c_str());
    }

    CGameArea* m_area = nullptr;
};

TEST_F(ScreenWorldConversationTest, TheOthersLearnThePauseFlagFirstThenTheModeTheHoldsTheStateAndTheDialogue) {
    OpenSession(true, 1, 2);
    CGameSprite* member = Member(0, m_area, {500, 500});
    member->m_ownerPlayerId = 1;
    CGameSprite* warden = Stranger({700, 500});
    warden->m_ownerPlayerId = 1;
    TakeSent();
    ASSERT_TRUE(Start(*member, *warden));
    // What runs here: 127 / 91 the listener halted and held, the same for the speaker, 95 the
    // interface state, 30 the dialogue set on the speaker, the turns to each other (41), then the
    // conversation's first state (21), the greeting (32) and the dialogue opened (5).
    std::vector<int> here;
    CMessageRouter& router = m_app->GetMessageRouter();
    for (int i = 0; i < router.GetQueuedCount(); ++i) here.push_back(router.GetQueued(i)->GetSubType());
    EXPECT_EQ(here, (std::vector<int>{127, 91, 127, 91, 95, 30, 41, 41, 21, 32, 5})) << testing::PrintToString(here);
    // What goes to the others first: the pause flag, then conversation mode.
    const std::vector<int> sent = TakeSent();
    ASSERT_GE(sent.size(), 3u) << testing::PrintToString(sent);
    EXPECT_EQ(std::vector<int>(sent.begin(), sent.begin() + 3), (std::vector<int>{103, 22, 95}));
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_EQ(World().m_bInControlOfDialog, 1);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bDialogLock, 1);
    EXPECT_EQ(Game().m_multiplayerSettings.m_nDialogLockHolder, 1);
    EXPECT_NE(Game().m_bPaused, 0);
    EXPECT_NE(Stack().find("WORLD_DIALOG"), std::string::npos);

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
    m_app->GetMessageRouter().DeleteQueuedMessages();
    ASSERT_TRUE(Start(*member, *clerk));
    std::vector<int32_t> told;
    CMessageRouter& router = m_app->GetMessageRouter();
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (router.GetQueued(i)->GetSubType() == 92) told.push_back(router.GetQueued(i)->m_targetId);
    EXPECT_EQ(told, std::vector<int32_t>{warden->m_id}) << "the speaker stays in the new one";
}

TEST_F(ScreenWorldConversationTest, AHostileListenerSaysItsLineAndNoConversationOpens) {
    CGameSprite* member = Member(0, m_area, {500, 500});
    CGameSprite* brute = Stranger({700, 500}, 255);
    EXPECT_FALSE(Start(*member, *brute, "", true));
    CMessageRouter& router = m_app->GetMessageRouter();
    bool line = false;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (router.GetQueued(i)->GetSubType() == 32 && router.GetQueued(i)->m_targetId == brute->m_id) line = true;
    EXPECT_TRUE(line);
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateFree);
    router.DeleteQueuedMessages();
    // Without the check, or at an EA below 200, it talks.
    EXPECT_TRUE(Start(*member, *brute, "", false));
    World().EndDialog();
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
    World().m_nHideSuspendCount = 1;
    TakeSent();
    ASSERT_TRUE(Start(*member, *warden, "TQUIET"));
    const std::vector<int> sent = TakeSent();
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
    m_app->SelectEngine(m_app->GetEngineStore());
    EXPECT_FALSE(Start(*member, *warden));
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_EQ(World().m_bConversationShown, 0);
    EXPECT_EQ(Stack().find("WORLD_DIALOG"), std::string::npos);
    EXPECT_EQ(m_app->GetActiveEngine(), static_cast<CWarp*>(m_app->GetEngineStore()));
}

TEST_F(ScreenWorldConversationTest, TheTimeOfDayAndTheSpeakersGenderPickTheTokens) {
    CGameSprite* member = Member(0, m_area);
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
    Run("worldScreen:OnDialogReplyClick(2)");
    EXPECT_EQ(World().m_pConversation->m_nChosenReply, 2);
    EXPECT_EQ(World().m_nChosenReply, 2);
    World().m_bInControlOfDialog = 0;
    Run("worldScreen:OnDialogReplyClick(0)");
    EXPECT_EQ(World().m_pConversation->m_nChosenReply, 2) << "a watcher's pick stays its own";
    EXPECT_EQ(World().m_nChosenReply, 0);
    World().m_bInControlOfDialog = 1;
    World().m_bReplyWait = 0;
    Run("worldScreen:StepDialog()");
    EXPECT_EQ(World().m_pConversation->m_nChosenReply, 0);
    EXPECT_EQ(World().m_bReplyStep, 1);
}

TEST_F(ScreenWorldConversationTest, TheHistoryReusesThePanelAndPausesOnlyWhenTheWorldRan) {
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

TEST_F(ScreenWorldConversationTest, TheHostAsksAHolderThatStoppedTalkingEveryThirtyFramesAndFreesAGoneOne) {
    OpenSession(true, 1, 2);
    Network().m_playerNames[0] = "Host";
    Network().m_playerNames[1] = "Guest";
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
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
    settings.m_nDialogLockHolder = 2;
    settings.m_nDialogLockFrames = 0;
    Game().m_nInterfaceState = CScreenWorld::kStateFree;
    for (int frame = 1; frame < CScreenWorld::kConversationHoldFrames; ++frame) World().UpdateConversationHold(Game());
    EXPECT_EQ(kicks(), 0);
    EXPECT_EQ(settings.m_nDialogLockFrames, 29);
    World().UpdateConversationHold(Game());
    EXPECT_EQ(kicks(), 1);
    EXPECT_EQ(settings.m_nDialogLockFrames, 0);
    EXPECT_EQ(settings.m_bDialogLock, 1) << "the holder answers for itself";
    // While a conversation shows the counter stays at 0.
    Game().m_nInterfaceState = CScreenWorld::kStateDialog;
    for (int frame = 0; frame < 40; ++frame) World().UpdateConversationHold(Game());
    EXPECT_EQ(settings.m_nDialogLockFrames, 0);
    EXPECT_EQ(kicks(), 0);
    // A holder without a slot loses the lock at the next ask.
    Game().m_nInterfaceState = CScreenWorld::kStateFree;
    settings.m_nDialogLockHolder = 7;
    for (int frame = 0; frame < CScreenWorld::kConversationHoldFrames; ++frame) World().UpdateConversationHold(Game());
    EXPECT_EQ(settings.m_bDialogLock, 0);
    EXPECT_EQ(kicks(), 0);
}

}  // namespace
