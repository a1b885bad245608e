// The pause arbiter over the real world screen: the host's and the client's rules with an injected
// millisecond clock, the pause-state packet both ways, the host's checks of a client's request, the
// re-broadcast, and the synchronised stop of a rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screens/world_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/test_paths.h"
#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "world/objects/game_floating_text.h"
#include "screens/front_end/screen_multi_player.h"

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t g_nowMs = 0;
uint32_t TestClock() { return g_nowMs; }

// 0xFF "QA", then the nine bytes.
Bytes PauseState(uint8_t hard, uint8_t paused, int32_t id, uint8_t reason, uint8_t toggle, uint8_t lock) {
    return {0xFF, 'Q', 'A', hard, paused, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24),
            reason, toggle, lock};
}

class PauseTest : public test::WorldTest {
protected:
    void InstallFiles() override {
        for (const char* file : {"override/ENGINEST.2da", "lang/en_US/dialog.tlk"}) {
            const std::string bytes = test::ReadFile(test::BinaryPath("/sample/") + file);
            ASSERT_FALSE(bytes.empty()) << file;
            Install(file, bytes);
        }
    }
    void SetUp() override {
        test::WorldTest::SetUp();
        // The message box's modes; engine mode 3's floating text has a test of its own.
        g_nEngineMode = 0;
        m_app->LoadStrings();
        g_nowMs = 100000;
        CScreenWorld::s_pfnPauseClock = &TestClock;
        Run("worldMessageBoxText = ''");
    }
    void TearDown() override {
        CScreenWorld::s_pfnPauseClock = m_oldClock;
        test::WorldTest::TearDown();
    }
    // Player 1 "Ashen" hosts in slot 0, player 2 "Brisk" in slot 1; this machine is either.
    void Join(bool host) {
        m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
        OpenSession(host, host ? 1 : 2, host ? 2 : 1);
        CMultiplayerNetwork& n = Network();
        n.m_nOwnSlot = host ? 0 : 1;
        n.m_playerNames[0] = "Ashen";
        n.m_playerNames[1] = "Brisk";
        Settings().m_playerList[0] = 1;
        Settings().m_playerList[1] = 2;
    }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    void Receive(int32_t sender, const Bytes& packet) {
        ASSERT_TRUE(Network().ReceivePacket(sender, packet));
        m_app->GetMessageRouter().ProcessMessages();
    }
    std::vector<Bytes> Sent() {
        std::vector<Bytes> sent;
        for (CPlayerMessageQueue& q : Network().m_queues) {
            for (const CMessageRecord& r : q.m_outgoing) sent.push_back(r.m_data);
            q.m_outgoing.clear();
        }
        return sent;
    }
    // The message box's text since the last call.
    std::string Shown() {
        const std::string text = Eval("worldMessageBoxText");
        Run("worldMessageBoxText = ''");
        return text;
    }
    static bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }
    bool Paused() { return Game().m_bPaused != 0; }

    uint32_t (*m_oldClock)() = CScreenWorld::s_pfnPauseClock;
};

TEST_F(PauseTest, ASinglePlayerPausesAndGoesOnWithTheTextsAndTheClock) {
    EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Paused());
    EXPECT_FALSE(Game().m_worldTimer.m_bActive);
    EXPECT_EQ(Game().m_bUIPause, 1);
    EXPECT_EQ(World().m_bPauseRequestedHere, 1);
    EXPECT_FALSE(World().IsPausedForDisplay());
    EXPECT_TRUE(Has(Shown(), "Paused"));
    // No session: no limit, no packet.
    EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(Game().m_worldTimer.m_bActive);
    EXPECT_EQ(Game().m_bUIPause, 0);
    EXPECT_TRUE(Has(Shown(), "Unpaused"));
    EXPECT_TRUE(Sent().empty());

    // A pause that is no player's own shows on the menus as one.
    EXPECT_TRUE(World().TogglePauseGame(0, true, 0, false, 0));
    EXPECT_TRUE(World().IsPausedForDisplay());
    EXPECT_EQ(Shown(), "");

    // The pause-blocking flag refuses a broadcast toggle; a suspended screen refuses silently.
    Game().m_bPauseBlocked = 1;
    EXPECT_FALSE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Has(Shown(), "Only the host"));
    Game().m_bPauseBlocked = 0;
    World().m_bSuspended = 1;
    EXPECT_FALSE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Paused());
}

TEST_F(PauseTest, TheDateGoesWithThePauseTextWhenTheOptionIsOn) {
    Game().m_options.m_bShowDateOnPause = 1;
    World().TogglePauseGame(1, true, 0, true, 0);
    const std::string shown = Shown();
    EXPECT_TRUE(Has(shown, "Paused: Day ")) << shown;
}

// Engine mode 3: the pause text floats over the visible area and stays until the pause is lifted,
// when the same text object is emptied.
TEST_F(PauseTest, EngineModeThreeFloatsThePauseTextInTheVisibleArea) {
    g_nEngineMode = 3;
    CGameArea* area = LoadedArea(0, "AR0100");
    Member(0, area);
    World().TogglePauseGame(1, true, 0, true, 0);
    auto* text = dynamic_cast<CGameFloatingText*>(FindObjectById(World().m_nPauseTextId));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_pArea, area);
    EXPECT_STREQ(text->m_sText.c_str(), "Paused");
    EXPECT_EQ(text->m_rgbModeThree, 0xFDFDFDu);
    Frames(100);
    EXPECT_EQ(FindObjectById(World().m_nPauseTextId), text);
    World().TogglePauseGame(1, true, 0, true, 0);
    EXPECT_EQ(FindObjectById(World().m_nPauseTextId), text);
    EXPECT_STREQ(text->m_sText.c_str(), "");
    EXPECT_EQ(Shown(), "");
}

// The host's rate limits for a player's own request, by the injected clock: the own pause tick for
// lifting a pause (1500 ms), the conversation-end tick for pausing (1000 ms), neither before it is
// first set.
TEST_F(PauseTest, TheHostsRateLimitsFollowTheirTicks) {
    Join(true);
    EXPECT_EQ(World().m_nPauseTick, CScreenWorld::kNoTick);
    EXPECT_EQ(World().m_nConversationEndTick, CScreenWorld::kNoTick);
    EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Paused());
    EXPECT_EQ(World().m_nPauseTick, g_nowMs);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PauseState(0, 1, 1, 1, 1, 0)}));
    EXPECT_TRUE(Has(Shown(), "Ashen"));

    struct SCase {
        uint32_t m_nAfter;
        bool m_bToggles;
    };
    const uint32_t paused = g_nowMs;
    for (const SCase c : {SCase{1, false}, SCase{1499, false}, SCase{1500, true}}) {
        g_nowMs = paused + c.m_nAfter;
        EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0)) << c.m_nAfter;
        EXPECT_EQ(Paused(), !c.m_bToggles) << c.m_nAfter;
        const std::string shown = Shown();
        EXPECT_EQ(Has(shown, "Not so fast"), !c.m_bToggles) << c.m_nAfter;
        EXPECT_EQ(Sent().size(), c.m_bToggles ? 1u : 0u) << c.m_nAfter;
    }
    // Reason 0 knows no limit.
    World().m_nConversationEndTick = g_nowMs - 10;
    EXPECT_TRUE(World().TogglePauseGame(0, true, 0, false, 0));
    EXPECT_TRUE(Paused());
    g_nowMs += 1500;
    World().TogglePauseGame(0, true, 0, false, 0);
    Sent();

    const uint32_t ended = g_nowMs;
    World().m_nConversationEndTick = ended;
    for (const SCase c : {SCase{999, false}, SCase{1000, true}}) {
        g_nowMs = ended + c.m_nAfter;
        EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
        EXPECT_EQ(Paused(), c.m_bToggles) << c.m_nAfter;
        EXPECT_EQ(Has(Shown(), "Not so fast"), !c.m_bToggles) << c.m_nAfter;
    }
}

// The host toggles nothing in the conversation states, under the dialogue lock, while hard-paused
// and paused, or for a player's request during the post-dialogue stop; each is handled (true).
TEST_F(PauseTest, TheHostRefusesSilentlyInItsHeldStates) {
    Join(true);
    struct SCase {
        const char* m_szName;
        void (*m_set)(CVelGame&, CScreenWorld&);
        bool m_bPaused;
    };
    const SCase cases[] = {
        {"conversation", [](CVelGame& g, CScreenWorld&) { g.m_nInterfaceState = 386; }, false},
        {"private conversation", [](CVelGame& g, CScreenWorld&) { g.m_nInterfaceState = 1282; }, false},
        {"private transfer", [](CVelGame& g, CScreenWorld&) { g.m_nInterfaceState = 2050; }, false},
        {"dialogue lock", [](CVelGame& g, CScreenWorld&) { g.m_multiplayerSettings.m_bDialogLock = 1; }, false},
        {"hard-paused", [](CVelGame&, CScreenWorld& w) { w.m_bHardPaused = 1; }, true},
        {"post-dialogue stop", [](CVelGame&, CScreenWorld& w) { w.m_nPostDialogStop = 20; }, false},
    };
    for (const SCase& c : cases) {
        Game().m_bPaused = c.m_bPaused ? 1 : 0;
        Game().m_nInterfaceState = -1;
        Settings().m_bDialogLock = 0;
        World().m_bHardPaused = World().m_nPostDialogStop = 0;
        c.m_set(Game(), World());
        EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0)) << c.m_szName;
        EXPECT_EQ(Paused(), c.m_bPaused) << c.m_szName;
        EXPECT_TRUE(Sent().empty()) << c.m_szName;
        EXPECT_EQ(Shown(), "") << c.m_szName;
    }
}

// Paused while a conversation runs: the world stays paused and nothing goes out until it ends.
TEST_F(PauseTest, APauseDuringAConversationHoldsUntilItEnds) {
    Join(true);
    World().TogglePauseGame(1, true, 0, true, 0);
    Sent();
    World().m_bConversationShown = 1;
    g_nowMs += 5000;
    EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(Sent().empty());
    World().m_bConversationShown = 0;
    EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PauseState(0, 0, 1, 1, 1, 0)}));
}

TEST_F(PauseTest, AClientAsksTheHostByItsPermissionAndCannotLiftALock) {
    Join(false);
    Settings().m_slotPermissions[1].m_permissions[4] = 1;
    // Permission 4 held: the request goes, nothing changes here yet.
    EXPECT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'Q', 'R', 1, 1}}));

    Settings().m_slotPermissions[1].m_permissions[4] = 0;
    EXPECT_FALSE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Has(Shown(), "Only the host"));
    EXPECT_TRUE(Sent().empty());
    Settings().m_slotPermissions[1].m_permissions[4] = 1;

    // The host's locked pause arrives; lifting it is refused here and not asked for.
    Receive(1, PauseState(0, 1, 1, 0, 1, 1));
    EXPECT_TRUE(Paused());
    EXPECT_EQ(World().m_bHostLock, 1);
    Shown();
    EXPECT_FALSE(World().TogglePauseGame(1, true, 0, true, 0));
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(Has(Shown(), "Only the host"));
    EXPECT_TRUE(Sent().empty());
}

// A client takes the host's state in its two branches, and only from the host with all nine bytes.
TEST_F(PauseTest, AClientFollowsTheHostsPauseState) {
    Join(false);
    struct SCase {
        const char* m_szName;
        bool m_bPausedBefore;
        Bytes m_packet;
        int32_t m_nSender;
        bool m_bPausedAfter;
        uint8_t m_nHard;
        const char* m_szDropped;
    };
    const SCase cases[] = {
        {"toggle to pause", false, PauseState(0, 1, 1, 1, 1, 0), 1, true, 0, nullptr},
        {"toggle while already paused", true, PauseState(1, 1, 1, 1, 1, 0), 1, true, 1, nullptr},
        {"re-broadcast corrects", false, PauseState(0, 1, 1, 0, 0, 0), 1, true, 0, nullptr},
        {"re-broadcast agrees", true, PauseState(0, 1, 1, 0, 0, 0), 1, true, 0, nullptr},
        {"re-broadcast lifts", true, PauseState(0, 0, 1, 0, 0, 0), 1, false, 0, nullptr},
        {"short", false, {0xFF, 'Q', 'A', 0, 1, 1, 0, 0, 0, 1, 1}, 1, false, 0,
         "pause state \"QA\" of 8 bytes from slot 0 dropped"},
        {"from another player", false, PauseState(0, 1, 2, 1, 1, 0), 2, false, 0,
         "pause state \"QA\" of 9 bytes from slot 1 dropped"},
    };
    for (const SCase& c : cases) {
        Game().m_bPaused = c.m_bPausedBefore ? 1 : 0;
        World().m_bHardPaused = World().m_bHostLock = 0;
        test::LogCapture log;
        Receive(c.m_nSender, c.m_packet);
        EXPECT_EQ(Paused(), c.m_bPausedAfter) << c.m_szName;
        EXPECT_EQ(World().m_bHardPaused, c.m_nHard) << c.m_szName;
        EXPECT_TRUE(Sent().empty()) << c.m_szName;
        EXPECT_EQ(log.Contains("pause state \"QA\""), c.m_szDropped != nullptr) << c.m_szName;
        if (c.m_szDropped != nullptr) EXPECT_TRUE(log.Contains(c.m_szDropped)) << c.m_szName;
    }
}

// The host takes a request only from the slot that sent it and by that slot's own permission 4,
// and never lifts its own locked pause for a client.
TEST_F(PauseTest, TheHostChecksAClientsRequestItself) {
    Join(true);
    Settings().m_slotPermissions[1].m_permissions[4] = 0;
    Receive(2, {0xFF, 'Q', 'R', 1, 1});
    EXPECT_FALSE(Paused());
    EXPECT_TRUE(Sent().empty());

    Settings().m_slotPermissions[1].m_permissions[4] = 1;
    {
        test::LogCapture log;
        Receive(2, {0xFF, 'Q', 'R', 1, 1, 0});
        EXPECT_TRUE(log.Contains("pause request \"QR\" of 3 bytes from slot 1 dropped"));
    }
    EXPECT_FALSE(Paused());
    Receive(2, {0xFF, 'Q', 'R', 1, 1});
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PauseState(0, 1, 2, 1, 1, 0)}));
    EXPECT_TRUE(Has(Shown(), "Brisk"));

    // The host's own locked pause stands against the client's request.
    g_nowMs += 5000;
    World().TogglePauseGame(0, true, 0, false, 0);
    World().TogglePauseGame(0, true, 0, false, 1);
    Sent();
    ASSERT_TRUE(Paused());
    Receive(2, {0xFF, 'Q', 'R', 1, 0});
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(Sent().empty());
}

// Every 450 frames the host sends the standing state with reason and toggle 0.
TEST_F(PauseTest, TheHostReBroadcastsItsStateEvery450Frames) {
    Join(true);
    LoadedArea(0, "AR0100");
    World().m_nPauseBroadcastCountdown = 1;
    World().TogglePauseGame(0, true, 0, false, 0);
    Sent();
    Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PauseState(0, 1, 1, 0, 0, 0)}));
    Frames(449);
    EXPECT_TRUE(Sent().empty());
    Frame();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{PauseState(0, 1, 1, 0, 0, 0)}));
}

// A rest on the host holds the stop until the client reports 'S' '1', then gives back the pause and
// the listen-to-join it found; a single player's rest completed in one step ends the stop at once.
TEST_F(PauseTest, ARestHoldsASynchronisedStopUntilEveryPlayerReports) {
    Join(true);
    LoadedArea(0, "AR0100");
    Settings().m_bListenToJoin = 1;
    const uint32_t before = Game().m_worldTimer.m_gameTime;
    World().StartRestSequence(1, 0, 1, 0);
    EXPECT_EQ(World().m_bHardPaused, 1);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(Settings().m_bListenToJoin, 0);
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, before + 36000);
    Frames(3);
    EXPECT_EQ(World().m_bHardPaused, 1);
    EXPECT_TRUE(World().IsPausedForDisplay());
    Receive(2, {0xFF, 'S', 'S', 'S', '1'});
    Frame();
    EXPECT_EQ(World().m_bHardPaused, 0);
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Settings().m_bListenToJoin, 1);
}

// The host's rest goes to every machine as "R" "A"; a client rests it and reports its end ('S' '1')
// to the host, taking it only from the host's slot and whole, and never rests on its own.
TEST_F(PauseTest, EveryMachineRestsTheHostsRestAndTheClientReportsItsEnd) {
    Join(true);
    LoadedArea(0, "AR0100");
    // Without "show": no movie, so the client's rest ends at once.
    EXPECT_EQ(Game().RestParty(255, 3, 0, 0, 7), 1);
    // The dream: "DREAM" as it stands (0 when absent) while no dream text is due.
    const Bytes rest = {0xFF, 'R', 'A', 0, 3, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    const std::vector<Bytes> sent = Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), rest), sent.end());
    World().m_bHardPaused = 0;
    Game().m_worldTimer.StartTime();
    Game().m_bPaused = 0;
    Network().CloseSession();

    Join(false);
    struct SCase {
        const char* m_szName;
        Bytes m_packet;
        int32_t m_nSender;
        bool m_bRested;
    };
    Bytes cut = rest;
    cut.pop_back();
    Bytes longer = rest;
    longer.push_back(0);
    const SCase cases[] = {
        {"from the host", rest, 1, true},
        {"from another player", rest, 2, false},
        {"cut", cut, 1, false},
        {"too long", longer, 1, false},
    };
    for (const SCase& c : cases) {
        test::LogCapture log;
        Receive(c.m_nSender, c.m_packet);
        const std::vector<Bytes> out = Sent();
        const Bytes report = {0xFF, 'S', 'S', 'S', '1'};
        EXPECT_EQ(std::find(out.begin(), out.end(), report) != out.end(), c.m_bRested) << c.m_szName;
        EXPECT_EQ(log.Contains("rest packet \"RA\""), !c.m_bRested) << c.m_szName;
    }
    // The client's own rest is the host's to start: it goes to the host as "R" "r".
    EXPECT_EQ(Game().RestParty(255, 1, 0, 1, 0), 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xFF, 'R', 'r', 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}}));
    EXPECT_EQ(World().m_bHardPaused, 0);
}

// A client's request reaches the host as "R" "r" and the host rests it as its own, announcing
// "R" "A"; the bytes are those an independent encoder writes. Requests out of range or of another
// length are dropped with the field's offset, and the host's clock stands.
TEST_F(PauseTest, AClientsRestRequestIsRestedByTheHostAndCraftedOnesAreDropped) {
    const auto hex = [](const Bytes& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (uint8_t b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
        return out;
    };
    const std::string encoder = "python3 " + test::Quote(test::SourceDir() + "/tests/screens/world/rest_packets.py");
    Join(false);
    EXPECT_EQ(Game().RestParty(255, 10, 0, 1, 0), 1);
    const std::vector<Bytes> asked = Sent();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(hex(asked[0]) + "\n", test::RunOutput(encoder + " request 10 0 1 0"));
    Network().CloseSession();

    Join(true);
    LoadedArea(0, "AR0100");
    struct SCase {
        const char* m_szName;
        Bytes m_packet;
        const char* m_szLog;
    };
    const Bytes good = asked[0];
    Bytes heal0 = good, heal1000 = good, price = good, inn = good, shorter = good;
    heal0[3] = 0;
    heal1000[3] = 0xE8;
    heal1000[4] = 0x03;
    price[9] = 0xFB;
    price[10] = price[11] = price[12] = 0xFF;
    inn[7] = 2;
    shorter.pop_back();
    const SCase dropped[] = {
        {"heal 0", heal0, "\"Rr\": heal per rest out of range at byte offset 3"},
        {"heal 1000", heal1000, "\"Rr\": heal per rest out of range at byte offset 3"},
        {"price -5", price, "\"Rr\": price per rest out of range at byte offset 9"},
        {"at an inn 2", inn, "\"Rr\": at an inn out of range at byte offset 7"},
        {"one byte short", shorter, "\"Rr\": 9 bytes after the envelope, not 10"},
    };
    for (const SCase& c : dropped) {
        const uint32_t before = Game().m_worldTimer.m_gameTime;
        test::LogCapture log;
        Receive(2, c.m_packet);
        EXPECT_TRUE(log.Contains(c.m_szLog)) << c.m_szName;
        EXPECT_EQ(Game().m_worldTimer.m_gameTime, before) << c.m_szName;
        EXPECT_TRUE(Sent().empty()) << c.m_szName;
    }
    const uint32_t before = Game().m_worldTimer.m_gameTime;
    Receive(2, good);
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, before + 36000);
    const std::vector<Bytes> told = Sent();
    const std::string notice = hex({0xFF, 'R', 'A', 0, 10, 0, 0, 0, 0, 1, 0, 0, 0, 0});
    EXPECT_EQ(notice + "\n", test::RunOutput(encoder + " notice 0 10 0 1 0"));
    EXPECT_NE(std::find_if(told.begin(), told.end(), [&](const Bytes& b) { return hex(b) == notice; }), told.end());
}

TEST_F(PauseTest, ARestDoneInOneStepEndsTheStopInTheCall) {
    World().StartRestSequence(1, 1, 0, 0);
    EXPECT_EQ(World().m_bHardPaused, 0);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bListenToJoin, 1);
}

// Engine mode 3's rest button: a living enemy in the party's area refuses it with the reason at
// the bottom of the screen; with the enemy dead the party rests from the pause the player set,
// eight hours pass and the wounded member heals up to the maximum its bonuses give.
TEST_F(PauseTest, TheRestButtonShowsTheRefusalAtTheBottomOrRestsAndHealsFromAPause) {
    g_nEngineMode = 3;
    Run("bottomShown = nil function showBottomMessage(text) bottomShown = text end");
    CGameArea* area = LoadedArea(0, "AR0100");
    area->m_nCharactersPresent = 1;
    CGameSprite* member = Member(0, area);
    CGameSprite* enemy = Member(1, area, {1500, 900});
    Game().m_aPortraitIds[1] = Game().m_aPartyIds[1] = -1;
    Game().m_nCharacterCount = 1;
    enemy->m_objectSpecifier.m_EA = 255;
    for (CGameSprite* c : {member, enemy}) {
        c->GetActiveStats().SetStat(138, -1);
        c->SetStoredHitPoints(6);
        c->SetStoredMaxHitPoints(12);
        c->GetActiveStats().m_nMaxHitPoints = 14;
    }
    const uint32_t before = Game().m_worldTimer.m_gameTime;
    World().OnRestButtonClick();
    EXPECT_EQ(Eval("bottomShown"), "You cannot rest now: there are enemies nearby.");
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, before);

    enemy->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    Run("bottomShown = nil");
    ASSERT_TRUE(World().TogglePauseGame(1, true, 0, true, 0));
    World().OnRestButtonClick();
    EXPECT_EQ(Eval("bottomShown"), "nil");
    // Eight hours, less the tick a stop of the clock takes back.
    EXPECT_GE(Game().m_worldTimer.m_gameTime + 1, before + 36000);
    EXPECT_LE(Game().m_worldTimer.m_gameTime, before + 36000);
    // The healing comes with the rest's effect.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(member->GetStoredHitPoints(), 14);
    EXPECT_EQ(enemy->GetStoredHitPoints(), 6);
    EXPECT_FALSE(Paused());
    // The pause it ended leaves no pause text behind.
    const auto* text = dynamic_cast<CGameFloatingText*>(FindObjectById(World().m_nPauseTextId));
    EXPECT_TRUE(text == nullptr || text->m_sText.IsEmpty());
}

}  // namespace
