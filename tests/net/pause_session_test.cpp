// The pause arbiter between real ENet peers on 127.0.0.1: this process hosts with its game and world
// screen; the other machine is a network driver with a world of its own (--world), which reports
// its pause flags, or the session probe, whose capture the independent decoder reads. The host
// takes the default port, so the suite holds the fixed-port lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/session/multiplayer_settings.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/network_fixture.h"
#include "net/network_ui_fixture.h"
#include "screens/panels/screen_character.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/test_paths.h"

extern "C" {
#include <lua.h>
}

namespace pause_session_test {

const std::string kPauseDriver = test::BinaryDir() + "/tests/net/network_driver";
const std::string kPauseProbe = test::BinaryDir() + "/tests/net/session_probe";
const std::string kPauseDecoder = test::SourceDir() + "/tests/net/decode_session_capture.py";

// The host's millisecond clock for its rate limits, moved on by the tests alone.
uint32_t g_nPauseNowMs = 0;
uint32_t PauseSessionClock() { return g_nPauseNowMs; }

class FixedPortPauseSession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        Start();
        NewArea(0, "HALL");
        Game().m_bGameInProgress = 1;
        lua_pushstring(L, "");
        lua_setglobal(L, "worldMessageBoxText");
        g_nPauseNowMs = 100000;
        m_oldClock = CScreenWorld::s_pfnPauseClock;
        CScreenWorld::s_pfnPauseClock = &PauseSessionClock;
        ASSERT_TRUE(Host());
    }
    void TearDown() override {
        if (m_other) {
            m_other->Signal(SIGTERM);
            m_other->Wait(test::kWaitMs);
        }
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        CScreenWorld::s_pfnPauseClock = m_oldClock;
        GameTest::TearDown();
    }
    // Hosts on the default port, tried again while another process of this machine holds it; the
    // host lists itself, as the lobby does, and every player that joins may pause (permission 4 of
    // the defaults a player gets as it connects).
    bool Host() {
        if (!test::HostOnDefaultPort(Network())) return false;
        Settings().SetPlayerListed(Network().m_nOwnPlayerId, true, false);
        Settings().SetPermission(-1, 4, true);
        return true;
    }
    bool StartOther(const std::string& program, std::vector<std::string> args, std::vector<std::string> environment = {}) {
        m_other = std::make_unique<test::ChildProcess>();
        return m_other->Start(program, args, m_folder.path(), environment);
    }
    // A driver with a world that joins as "Wren" and is seated on both machines; one that draws
    // when asked.
    bool JoinWren(bool draw = false) {
        m_commands = m_folder.path() + "/wren.cmd";
        std::ofstream(m_commands).flush();
        if (draw && !test::InstallDrawingFiles(m_folder.path())) return false;
        if (!StartOther(kPauseDriver, {"join", "127.0.0.1", "Wren", draw ? "--draw" : "--world", "--commands", m_commands},
                        draw ? std::vector<std::string>{"LD_PRELOAD=" + test::MesaPreload()} : std::vector<std::string>{}))
            return false;
        return Sees("@ WORLD 1") && Until([this] { return Network().m_playerConnected[1] != 0; });
    }
    void Tell(const std::string& line) { std::ofstream(m_commands, std::ios::app) << line << "\n"; }
    // The host's frames (the network, the messages, the world update) until the condition holds,
    // as long as the other session tests wait for a driver.
    template <typename Condition>
    bool Until(Condition done, bool update = false) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Frame(update);
            if (done()) return true;
            m_other->WaitForOutput("\n@ never", 2);
        }
        return false;
    }
    // Until the other machine's output shows the text (from the start of its output).
    bool Sees(const std::string& text) {
        return Until([&] { return m_other->Output().find(text) != std::string::npos; });
    }
    void Frame(bool update) {
        Network().Update();
        Network().ConnectPendingPlayers();
        m_app->GetMessageRouter().ProcessMessages();
        if (update) World().UpdateGameWorld(true);
    }
    // Wren's frame of the world screen with the view's corner at the point: "box lit brightness
    // picture colours".
    std::string WrenShot(int x, int y) {
        const size_t from = m_other->Output().size();
        Tell("shot " + std::to_string(x) + " " + std::to_string(y));
        if (!Until([&] { return m_other->Output().find("@ SHOT ", from) != std::string::npos; })) return "";
        const std::string out = m_other->Output();
        const size_t at = out.find("@ SHOT ", from) + 7;
        return out.substr(at, out.find('\n', at) - at);
    }
    static int Brightness(const std::string& shot) {
        int brightness = -1;
        std::sscanf(shot.c_str(), "%*d,%*d,%*d,%*d %*d %d", &brightness);
        return brightness;
    }
    static std::string Picture(const std::string& shot) {
        std::vector<std::string> words;
        std::stringstream stream(shot);
        for (std::string word; stream >> word;) words.push_back(word);
        return words.size() == 5 ? words[3] : "";
    }
    // Wren's last reported pause flags ("paused hard lock").
    std::string WrenPause() {
        const std::string out = m_other->Output();
        const size_t at = out.rfind("@ PAUSE ");
        return at == std::string::npos ? "" : out.substr(at + 8, out.find('\n', at) - at - 8);
    }
    // Everything Wren sent before the marker has been handled here: its sync signal 'S' of the
    // value has arrived (the session's reliable channel keeps the order).
    bool HandledUpTo(char value) {
        Tell(std::string("packet Host SS 53") + (value == '8' ? "38" : "39"));
        return Until([&] { return m_app->GetMultiplayerMessages().HaveAllPlayersSynced('S', uint8_t(value)); });
    }
    CScreenWorld& World() { return *m_app->GetEngineWorld(); }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    bool Paused() { return Game().m_bPaused != 0; }

    test::TempDir m_folder;
    std::string m_commands;
    std::unique_ptr<test::ChildProcess> m_other;
    uint32_t (*m_oldClock)() = nullptr;
};

// A client's request pauses both machines; the host's lock holds against the client's own check
// and against a request sent past it; a client that missed a toggle is put right by the
// re-broadcast, a locked pause included.
TEST_F(FixedPortPauseSession, AClientsRequestPausesBothAndOnlyTheHostLiftsItsLock) {
    ASSERT_TRUE(JoinWren(true)) << m_other->Output();
    EXPECT_EQ(WrenPause(), "0 0 0");

    Tell("pause 1 0");
    ASSERT_TRUE(Until([this] { return Paused(); })) << m_other->Output();
    ASSERT_TRUE(Sees("@ PAUSE 1 0 0")) << m_other->Output();

    // The host locks its pause: lifted and set again with the lock.
    ASSERT_TRUE(World().TogglePauseGame(0, true, 0, false, 0));
    ASSERT_TRUE(World().TogglePauseGame(0, true, 0, false, 1));
    ASSERT_TRUE(Sees("@ PAUSE 1 0 1")) << m_other->Output();
    Tell("pause 1 0");
    ASSERT_TRUE(Sees("@ TOGGLE false")) << m_other->Output();

    // Requests that bypass the client's courtesy check: the host decides by its own lock and by
    // the sending slot's permission 4.
    struct SForged {
        const char* m_szName;
        bool m_bPausedBefore;
        uint8_t m_nLock;
        uint8_t m_nPermission;
        const char* m_szRequest;
        char m_cMarker;
    };
    const SForged forged[] = {
        {"lifting the host's lock", true, 1, 1, "packet Host QR 0100", '8'},
        {"pausing without permission 4", false, 0, 0, "packet Host QR 0101", '9'},
    };
    for (const SForged& f : forged) {
        if (Paused() != f.m_bPausedBefore) ASSERT_TRUE(World().TogglePauseGame(0, true, 0, false, f.m_nLock));
        Settings().SetPermission(1, 4, f.m_nPermission != 0);
        // Past the rate limits: only the lock and the permission stand in the way.
        g_nPauseNowMs += 5000;
        Tell(f.m_szRequest);
        ASSERT_TRUE(HandledUpTo(f.m_cMarker)) << f.m_szName << m_other->Output();
        EXPECT_EQ(Paused(), f.m_bPausedBefore) << f.m_szName;
    }
    Settings().SetPermission(1, 4, true);
    ASSERT_TRUE(Until([this] { return WrenPause() == "0 0 0"; })) << m_other->Output();

    // Toggles Wren never heard of, set right by the next re-broadcast: a locked pause, then its
    // lifting.
    for (const uint8_t lock : {uint8_t(1), uint8_t(0)}) {
        const size_t before = m_other->Output().size();
        ASSERT_TRUE(World().TogglePauseGame(0, false, 0, false, lock));
        const std::string expected = Paused() ? "1 0 1" : "0 0 0";
        for (int frame = 0; frame < 20; ++frame) Frame(true);
        EXPECT_EQ(m_other->Output().find("@ PAUSE", before), std::string::npos) << "nothing went out yet";
        World().m_nPauseBroadcastCountdown = 1;
        ASSERT_TRUE(Until([&] { return WrenPause() == expected; }, true)) << expected << "\n" << m_other->Output();
    }

    // A staged scene of the host's reaches Wren: its interface enters the cutscene state, its
    // display fades out step by step and its view shakes, as Wren's drawn frames show.
    ASSERT_TRUE(Sees("@ SCENE -1 ")) << m_other->Output();
    const std::string before = WrenShot(200, 200);
    ASSERT_GT(Brightness(before), 60) << before << m_other->Output();
    EXPECT_EQ(Picture(WrenShot(200, 200)), Picture(before)) << "a still view draws the same frame";
    CGameSprite* actor = NewCreature();
    actor->AddToArea(Game().m_apAreas[0], CPosition{300, 300}, 0, 0);
    actor->m_ownerPlayerId = Network().m_nOwnPlayerId;
    actor->m_ownerObjectId = actor->m_id;
    const auto act = [&](CScriptAction action) {
        actor->SetCurrentAction(action);
        EXPECT_EQ(actor->ExecuteAction(), -1) << action.m_actionID;
        m_app->GetMessageRouter().ProcessMessages();
    };
    act(CScriptAction(CGameScriptedObject::kActionEnterCutsceneMode));
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateCutscene);
    ASSERT_TRUE(Sees("@ SCENE " + std::to_string(CScreenWorld::kStateCutscene) + " ")) << m_other->Output();
    act(CScriptAction(CGameScriptedObject::kActionFadeScreenOut, CPosition{40, 0}, 0, 0));
    act(CScriptAction(CGameScriptedObject::kActionShakeAllViews, CPosition{6, 4}, 30, 0));
    ASSERT_TRUE(Sees("@ SCENE " + std::to_string(CScreenWorld::kStateCutscene) + " 40 1 1")) << m_other->Output();
    // The shaking view draws the ground moved from frame to frame, at the same view corner.
    const std::string shaken = WrenShot(200, 200);
    EXPECT_NE(Picture(shaken), Picture(before)) << shaken;
    EXPECT_NE(Picture(WrenShot(200, 200)), Picture(shaken));
    // A fade-in of a few steps asked for during the fade-out runs its steps at once and follows the
    // fade-out: half way to black.
    act(CScriptAction(CGameScriptedObject::kActionFadeScreenIn, CPosition{8, 0}, 0, 0));
    ASSERT_TRUE(Sees("@ SCENE " + std::to_string(CScreenWorld::kStateCutscene) + " 20 1 1")) << m_other->Output();
    const int faded = Brightness(WrenShot(200, 200));
    EXPECT_GT(faded, Brightness(before) * 3 / 10) << m_other->Output();
    EXPECT_LT(faded, Brightness(before) * 7 / 10) << m_other->Output();

    // Wren's record's Reform button asks the host ("qr"): refused while Wren lacks permission 6
    // here, whatever Wren's own settings say; with it the host opens the pick-party panel and its
    // "qs" opens Wren's.
    ASSERT_EQ(World().m_bPickPartyOpen, 0);
    Settings().SetPermission(1, 6, false);
    {
        test::LogCapture log;
        Tell("reform");
        ASSERT_TRUE(Until([&] { return log.Contains("party reform \"qr\" from slot 1 refused"); })) << m_other->Output();
    }
    EXPECT_NE(m_other->Output().find("@ REFORM 1"), std::string::npos) << m_other->Output();
    EXPECT_EQ(World().m_bPickPartyOpen, 0);
    EXPECT_EQ(m_other->Output().find("@ PICKPARTY 1"), std::string::npos) << m_other->Output();
    // With it, during the host's conversation the request waits for the host's pending
    // operations, which open the panel once the conversation is over.
    Settings().SetPermission(1, 6, true);
    const int32_t interfaceState = Game().m_nInterfaceState;
    Game().m_nInterfaceState = CScreenWorld::kStateDialog;
    Tell("reform");
    ASSERT_TRUE(Until([this] { return World().m_bPendingPickParty != 0; })) << m_other->Output();
    for (int frame = 0; frame < 5; ++frame) Frame(true);
    EXPECT_EQ(World().m_bPickPartyOpen, 0) << "not during the conversation";
    Game().m_nInterfaceState = interfaceState;
    ASSERT_TRUE(Until([this] { return World().m_bPickPartyOpen != 0; }, true)) << m_other->Output();
    EXPECT_EQ(World().m_bPendingPickParty, 0);
    EXPECT_EQ(Game().m_nInterfaceState, 2050);
    ASSERT_TRUE(Sees("@ PICKPARTY 1")) << m_other->Output();

    // The host's record shows the member Wren controls as Wren has it: the portrait's click asks
    // Wren ("PU") and builds the member anew from Wren's copy ("Pu") under its own id, in its
    // place, with its remote pair. Wren's member has abilities of 10 where the host's copy has 3.
    CGameArea* atrium = NewArea(1, "ATRIUM");
    CGameSprite* copy = NewCreature();
    copy->m_storedStats.m_nSTR = 3;
    ASSERT_TRUE(copy->AddToArea(atrium, CPosition{500, 300}, 0, 0));
    const CPosition place = copy->m_pos;
    copy->m_ownerPlayerId = Network().m_playerIds[1];
    copy->m_ownerObjectId = 4242;
    const int32_t copyId = copy->m_id;
    ASSERT_EQ(Game().AddCharacterToParty(copyId, 0), 1);
    Settings().m_characterOwners[0] = Network().m_playerIds[1];
    m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
    m_app->GetEngineCharacter()->OnPortraitLClick(0);
    CGameSprite* refreshed = FindCreatureById(copyId);
    ASSERT_NE(refreshed, nullptr);
    EXPECT_EQ(refreshed->m_storedStats.m_nSTR, 10) << "Wren's copy";
    EXPECT_EQ(Game().m_aPartyIds[0], copyId);
    EXPECT_EQ(refreshed->m_pArea, atrium);
    EXPECT_EQ(refreshed->m_pos.x, place.x);
    EXPECT_EQ(refreshed->m_pos.y, place.y);
    EXPECT_EQ(refreshed->m_ownerPlayerId, Network().m_playerIds[1]);
    EXPECT_EQ(refreshed->m_ownerObjectId, 4242);

    // Refreshes this machine does not take: one of a member Wren does not control, a cut one and
    // one of a slot past the party's six; the member stays as it is.
    refreshed->m_storedStats.m_nSTR = 3;
    const std::vector<uint8_t> whole = CMultiplayerMessages::WriteCharacterUpdate(0, refreshed);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 20);
    std::vector<uint8_t> beyond = whole;
    beyond[0] = 7;
    struct SRefused {
        std::vector<uint8_t> m_bytes;
        int32_t m_nOwner;
        const char* m_szLog;
    };
    const SRefused refused[] = {
        {whole, Network().m_nOwnPlayerId, "character refresh \"Pu\" of party slot 0 from slot 1 dropped: not its player"},
        {cut, Network().m_playerIds[1], "character refresh \"Pu\": read of 760 bytes past the end (size 23) at byte offset 6"},
        {beyond, Network().m_playerIds[1], "character refresh \"Pu\": party slot out of range"},
    };
    for (const SRefused& r : refused) {
        Settings().m_characterOwners[0] = r.m_nOwner;
        test::LogCapture log;
        Tell("packet Host Pu " + test::HexBytes(r.m_bytes));
        ASSERT_TRUE(Until([&] { return log.Contains(r.m_szLog); })) << r.m_szLog;
        EXPECT_EQ(FindCreatureById(copyId), refreshed) << r.m_szLog;
        EXPECT_EQ(refreshed->m_storedStats.m_nSTR, 3) << r.m_szLog;
    }
}

// A rest on the host stops every machine until each has reported kind 49 ('S' '1'): Wren rests the
// host's rest and reports at its end; Ash, a machine still busy with it, holds the stop, and a
// report of another kind does not end it. Then the host gives back the pause and the
// listen-to-join it found, and Wren runs on.
TEST_F(FixedPortPauseSession, ARestHoldsEveryMachineUntilEachReportsItsSync) {
    ASSERT_TRUE(JoinWren()) << m_other->Output();
    const std::string ash = m_folder.path() + "/ash.cmd";
    std::ofstream(ash).flush();
    test::ChildProcess second;
    ASSERT_TRUE(second.Start(kPauseDriver, {"join", "127.0.0.1", "Ash", "--commands", ash}, m_folder.path(), {}));
    ASSERT_TRUE(Until([this] { return Network().m_playerConnected[2] != 0; })) << second.Output();
    const auto tellAsh = [&](const std::string& line) { std::ofstream(ash, std::ios::app) << line << "\n"; };

    Settings().m_bListenToJoin = 1;
    const uint32_t before = Game().m_worldTimer.m_gameTime;
    EXPECT_EQ(Game().RestParty(255, 1, 0, 1, 0), 1);
    EXPECT_EQ(World().m_bHardPaused, 1);
    EXPECT_EQ(Settings().m_bListenToJoin, 0);
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, before + 36000);
    ASSERT_TRUE(Sees("@ PAUSE 1 1 0")) << m_other->Output();

    // Wren rested the host's rest and reported its end; the stop waits for Ash.
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    ASSERT_TRUE(Until([&] { return messages.FirstMissingSlot('S', '1') == 2; }, true)) << second.Output();
    // Ash reports another kind: in, and not the one the stop waits for.
    tellAsh("sync S 3");
    ASSERT_TRUE(Until([&] { return messages.FirstMissingSlot('S', '3') == 1; }, true)) << second.Output();
    for (int frame = 0; frame < 20; ++frame) Frame(true);
    EXPECT_EQ(World().m_bHardPaused, 1) << "only kind 49 ends the stop";
    EXPECT_TRUE(Paused());

    tellAsh("sync S 1");
    ASSERT_TRUE(Until([this] { return World().m_bHardPaused == 0; }, true)) << second.Output();
    EXPECT_FALSE(Paused());
    EXPECT_EQ(Settings().m_bListenToJoin, 1);
    ASSERT_TRUE(Until([this] { return WrenPause() == "0 0 0"; })) << m_other->Output();

    // Wren's own rest goes to the host as "R" "r": the host rests it as its own and every machine
    // rests the same eight hours from the host's "R" "A". A crafted request of heal 0 moves nothing.
    const auto wrenClock = [&] {
        const size_t from = m_other->Output().size();
        Tell("clock");
        if (!Until([&] { return m_other->Output().find("@ CLOCK ", from) != std::string::npos; })) return int64_t(-1);
        const size_t at = m_other->Output().find("@ CLOCK ", from);
        return int64_t(std::atoll(m_other->Output().c_str() + at + 8));
    };
    const uint32_t hostBefore = Game().m_worldTimer.m_gameTime;
    const int64_t wrenBefore = wrenClock();
    ASSERT_GE(wrenBefore, 0) << m_other->Output();
    {
        test::LogCapture log;
        Tell("packet Host Rr 00000000000100000000");
        ASSERT_TRUE(Until([&] { return log.Contains("\"Rr\": heal per rest out of range at byte offset 3"); }))
            << m_other->Output();
    }
    EXPECT_EQ(Game().m_worldTimer.m_gameTime, hostBefore);
    Tell("rest 10 0 0 0");
    // The host starts the rest from its pending operations, a few ticks of play later.
    ASSERT_TRUE(Until([&] { return Game().m_worldTimer.m_gameTime - hostBefore >= 36000; }, true)) << m_other->Output();
    EXPECT_LT(Game().m_worldTimer.m_gameTime - hostBefore, 36000u + 60);
    EXPECT_NE(m_other->Output().find("@ REST 1"), std::string::npos) << "handed to the host";
    tellAsh("sync S 1");
    ASSERT_TRUE(Until([this] { return World().m_bHardPaused == 0; }, true)) << second.Output() << m_other->Output();
    // The same eight hours there, less the tick a stop of the clock takes back.
    const int64_t wrenRested = wrenClock() - wrenBefore;
    EXPECT_GE(wrenRested, 36000 - 1) << m_other->Output();
    EXPECT_LE(wrenRested, 36000) << m_other->Output();
    second.Signal(SIGTERM);
    second.Wait(test::kWaitMs);
}

// What goes over the wire, read by the decoder from the tables alone: the probe's request, the
// host's toggle with the probe's id and reason, then the re-broadcast with the host's id and the
// reason, toggle and lock bytes 0.
TEST_F(FixedPortPauseSession, TheCaptureShowsTheRequestTheToggleAndTheReBroadcast) {
    const std::string capture = m_folder.path() + "/pause.cap";
    ASSERT_TRUE(StartOther(kPauseProbe, {"pause", std::to_string(CMultiplayerNetwork::kDirectPort), capture}));
    // Seated and connected here, so that the host's states reach it: then the probe is told to ask.
    ASSERT_TRUE(Until([this] { return Network().m_playerConnected[1] != 0; })) << m_other->Output();
    const uint8_t go[] = {'g', 'o'};
    ASSERT_TRUE(Network().SendEngineMessage("Pauser", CMultiplayerNetwork::kSendReliable, 'T', 'x', go));
    ASSERT_TRUE(Sees("@ PAUSE_STATE 1")) << m_other->Output();
    EXPECT_TRUE(Paused());
    World().m_nPauseBroadcastCountdown = 1;
    ASSERT_TRUE(Until([this] { return m_other->Output().find("@ STATUS") != std::string::npos; }, true))
        << m_other->Output();
    EXPECT_EQ(m_other->Wait(test::kWaitMs), 0) << m_other->Output();

    std::string decoded;
    EXPECT_EQ(test::RunCommand("python3 " + test::Quote(kPauseDecoder) + " " + test::Quote(capture) +
                                   " --from host 2>&1",
                               decoded),
              0)
        << decoded;
    const size_t request = decoded.find("SENT PAUSE_REQUEST 1 1\n");
    const size_t toggle = decoded.find(" PAUSE_STATE 0 1 2 1 1 0\n");
    const size_t standing = decoded.find(" PAUSE_STATE 0 1 1 0 0 0\n");
    ASSERT_NE(request, std::string::npos) << decoded;
    ASSERT_NE(toggle, std::string::npos) << decoded;
    ASSERT_NE(standing, std::string::npos) << decoded;
    EXPECT_LT(request, toggle);
    EXPECT_LT(toggle, standing);
}

}  // namespace pause_session_test
