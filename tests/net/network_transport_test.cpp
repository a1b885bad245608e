// The network object over the packet layer: each frame's update carries the slots' outgoing
// records away and the received packets into the senders' slot queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/multiplayer_network.h"
#include "session_fixture.h"

namespace {

class NetworkTransportTest : public test::SessionTest {
protected:
    // The network object of one side of the session, with the host in slot 0 and the client in
    // slot 1.
    static void Seat(CMultiplayerNetwork& network, DPWrapper& layer, int32_t hostId, int32_t clientId, bool host) {
        network.m_pPacketLayer = &layer;
        network.m_bSessionActive = 1;
        network.m_bHosting = host ? 1 : 0;
        network.m_nOwnPlayerId = host ? hostId : clientId;
        network.m_nOwnSlot = host ? 0 : 1;
        network.m_nHostSlot = 0;
        network.m_playerIds[0] = hostId;
        network.m_playerIds[1] = clientId;
        network.m_playerNames[0] = "Host";
        network.m_playerNames[1] = "Wren";
        network.m_playerConnected[0] = network.m_playerConnected[1] = 1;
    }
};

TEST_F(NetworkTransportTest, TheFramesUpdateCarriesRecordsBothWaysWhateverTheirSize) {
    StartHost();
    SSide& client = JoinedClient("a", "Wren");
    const int32_t hostId = m_pHost->m_wrapper->GetOwnId(), clientId = client->GetOwnId();
    CMultiplayerNetwork host, guest;
    Seat(host, *m_pHost->m_wrapper, hostId, clientId, true);
    Seat(guest, *client.m_wrapper, hostId, clientId, false);

    const std::vector<uint8_t> small{0xFF, 'T', 't', 1, 2, 3, 4, 0};
    std::vector<uint8_t> large(700);
    for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 7);
    ASSERT_TRUE(host.SendData("Wren", CMultiplayerNetwork::kSendReliable, small));
    ASSERT_TRUE(host.SendData("Wren", CMultiplayerNetwork::kSendReliable, large));
    host.Update();
    EXPECT_TRUE(host.m_queues[1].m_outgoing.empty());
    Pump();
    guest.Update();
    std::vector<std::vector<uint8_t>> got;
    int slot = -1, hostSlot = -1;
    int32_t sender = 0;
    std::vector<uint8_t> packet;
    while (guest.TakeAnyMessage(slot, hostSlot, sender, packet)) {
        EXPECT_EQ(slot, 0);
        EXPECT_EQ(sender, hostId);
        got.push_back(packet);
    }
    EXPECT_EQ(got, (std::vector<std::vector<uint8_t>>{small, large}));

    // The other way, and a record on the own slot's list stays here as received.
    ASSERT_TRUE(guest.SendData("Host", CMultiplayerNetwork::kSendReliable, small));
    guest.m_queues[1].AddOutgoing(clientId, clientId, 0, large);
    guest.Update();
    Pump();
    host.Update();
    ASSERT_TRUE(host.TakeAnyMessage(slot, hostSlot, sender, packet));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(packet, small);
    EXPECT_FALSE(host.HasAnyMessage());
    ASSERT_TRUE(guest.TakeAnyMessage(slot, hostSlot, sender, packet));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(packet, large);
}

}  // namespace
