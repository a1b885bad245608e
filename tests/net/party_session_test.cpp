// The host's character slots follow a creature that joins and leaves the party, in a session between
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

#include "core/process_runner.h"
#include "game/game_fixture.h"
#include "game/multiplayer_settings.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "support/test_paths.h"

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
    // The settings block as the host holds it now, as the driver prints a received one.
    std::string SettingsLine() {
        std::vector<uint8_t> block;
        Game().m_multiplayerSettings.MarshalToBuffer(block);
        return "M83 hex" + test::HexBytes(block) + "\n";
    }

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
    const std::string joined = SettingsLine();
    EXPECT_TRUE(FramesUntil(joined)) << joined << m_client->Output();
    // The party list follows, naming the joiner by its owner and its id there.
    EXPECT_TRUE(FramesUntil(" p65 ")) << m_client->Output();

    EXPECT_EQ(joiner->LeaveParty(), -1);
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), -1);
    EXPECT_EQ(settings.m_characterOwners[0], 0);
    EXPECT_EQ(settings.GetCharacterStatus(0), 0);
    EXPECT_FALSE(settings.IsCharacterReady(0));
    const std::string left = SettingsLine();
    ASSERT_NE(left, joined);
    EXPECT_TRUE(FramesUntil(left)) << left << m_client->Output();
}

}  // namespace
