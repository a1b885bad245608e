// The host's character slots follow a creature that joins and leaves the party and a saved game's
// party that the lobby takes in, in a session between
// real ENet peers on 127.0.0.1: this process hosts with the application's own network object and
// its game, a network driver joins and reports the settings blocks the host sends it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/process_runner.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/session/multiplayer_settings.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "screens/front_end/screen_multi_player.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/game_file_writer.h"

namespace {

const std::string kPartyNetworkDriver = test::BinaryDir() + "/tests/net/network_driver";

// The host takes the default port, so the suite holds the fixed-port lock.
class FixedPortPartySession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        Start();
    }
    void TearDown() override {
        if (m_client) {
            m_client->Signal(SIGTERM);
            m_client->Wait(test::kWaitMs);
        }
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        GameTest::TearDown();
    }
    bool Host() { return test::HostOnDefaultPort(Network()); }
    // The host's frames until the driver's output shows the text, as long as the other session
    // tests wait for a driver.
    bool FramesUntil(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Network().Update();
            Network().ConnectPendingPlayers();
            if (m_client->WaitForOutput(text, 2)) return true;
        }
        return false;
    }
    template <typename Condition>
    bool HostFramesUntil(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Network().Update();
            Network().ConnectPendingPlayers();
            if (done()) return true;
            m_client->WaitForOutput("\n@ never", 2);
        }
        return false;
    }
    // The last settings block the driver received, as the reader written from the block's table
    // decodes it.
    std::string LastSettings() {
        const std::string out = m_client->Output();
        const size_t at = out.rfind(" M83 hex");
        if (at == std::string::npos) return "";
        const std::string hex = out.substr(at + 8, out.find('\n', at) - at - 8);
        if (hex != m_lastHex) {
            m_lastHex = hex;
            test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") +
                                 " --settings " + hex,
                             m_lastDecoded);
        }
        return m_lastDecoded;
    }
    // Frames until the last block received shows every one of the fields.
    bool ReceivedSettingsShow(std::initializer_list<const char*> fields) {
        return HostFramesUntil([&] {
            const std::string decoded = LastSettings();
            for (const char* field : fields)
                if (decoded.find(field) == std::string::npos) return false;
            return true;
        });
    }
    std::string m_lastHex;
    std::string m_lastDecoded;

    std::unique_ptr<test::ChildProcess> m_client;
};

TEST_F(FixedPortPartySession, TheHostsCharacterSlotFollowsAJoinAndALeaveAndEveryPlayerHearsOfIt) {
    ASSERT_TRUE(Host());
    m_client = std::make_unique<test::ChildProcess>();
    ASSERT_TRUE(m_client->Start(kPartyNetworkDriver, {"join", "127.0.0.1", "Wren"}, m_install.path(), {}));
    ASSERT_TRUE(FramesUntil("@ SLOTS 1:Host* 2:Wren+")) << m_client->Output();
    ASSERT_TRUE(HostFramesUntil([this] { return Network().m_playerIds[1] == 2 && Network().m_playerConnected[1] != 0; }));

    CGameArea* area = NewArea(0, "HALL");
    CGameSprite* joiner = NewCreature();
    joiner->AddToArea(area, CPosition{600, 400}, 0, 0);
    joiner->m_ownerPlayerId = Network().m_nOwnPlayerId;
    joiner->m_ownerObjectId = joiner->m_id;
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    // A slot another player held: the join gives it to the host.
    settings.m_characterOwners[0] = 2;

    ASSERT_EQ(joiner->JoinParty(0), -1);
    ASSERT_EQ(Game().GetCharacterIdBySlot(0), joiner->m_id);
    EXPECT_EQ(settings.m_characterOwners[0], 0);
    EXPECT_EQ(settings.GetCharacterStatus(0), 1);
    EXPECT_TRUE(settings.IsCharacterReady(0));
    // The other player's copy: the host's player owns the character slot, taken and ready.
    EXPECT_TRUE(ReceivedSettingsShow({" ready=100000 ", " status=100000 ", " owners=0,"})) << LastSettings();
    // The party list follows, naming the joiner by its owner and its id there.
    EXPECT_TRUE(FramesUntil(" p65 ")) << m_client->Output();

    EXPECT_EQ(joiner->LeaveParty(), -1);
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), -1);
    EXPECT_EQ(settings.m_characterOwners[0], 0);
    EXPECT_EQ(settings.GetCharacterStatus(0), 0);
    EXPECT_FALSE(settings.IsCharacterReady(0));
    EXPECT_TRUE(ReceivedSettingsShow({" ready=000000 ", " status=000000 ", " owners=0,"})) << LastSettings();

    // A saved game's whole party taken into the lobby (character generation's import for a lobby
    // slot): the member's slot is taken although the other player owns it, and its gold goes to
    // every player as the router's add-party-gold message.
    gamefile::CGameFileLayout saved = MakeFixtureGameFile(7, 1, 0);
    saved.m_header.m_nPartyGold = 240;
    const std::vector<uint8_t> image = WriteGameFile(saved);
    CPreviousGameImport previous;
    ASSERT_TRUE(previous.LoadFromData(image, "Vastel.gam"));
    if (m_app->m_pEngineMultiPlayer == nullptr) m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
    settings.m_characterOwners[0] = 2;
    m_app->GetEngineMultiPlayer()->ApplyImportedParty(previous);
    CGameSprite* imported = FindCreatureById(Game().GetCharacterIdBySlot(0));
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(imported->m_bPlayerCharacter, 1);
    EXPECT_EQ(settings.GetCharacterStatus(0), 1);
    // The message's payload begins with the amount, 240 (the driver prints it up to its first 0).
    EXPECT_TRUE(FramesUntil(" C31 \xF0\n")) << m_client->Output();
}

}  // namespace
