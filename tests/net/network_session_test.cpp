// Network objects in one process over the in-memory transport: the frame's update carries the
// slots' records to the packet layer and the received packets into the senders' slot queues, and
// the session list seats the players on every side.
#include <memory>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "net/network_fixture.h"
#include "net/network_ui_fixture.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

using test::EngineBytes;
using test::HandOverBytes;
using Bytes = std::vector<uint8_t>;

struct SReceived {
    int m_nSlot = -2;
    int32_t m_nSender = 0;
    Bytes m_data;
    bool operator==(const SReceived&) const = default;
};

class NetworkSessionTest : public test::NetworkTest {
protected:
    void TearDown() override {
        m_sides.clear();
        NetworkTest::TearDown();
    }

    CMultiplayerNetwork& NewSide(const std::string& label) {
        auto network = std::make_unique<CMultiplayerNetwork>();
        network->EnumerateProviders();
        network->m_packetLayer.UseTransport(std::make_unique<test::CMemoryTransport>(m_wire, label), DPWrapper::kTransportDirect);
        m_sides.push_back(std::move(network));
        return *m_sides.back();
    }
    CMultiplayerNetwork& StartHost(const char* password = "") {
        CMultiplayerNetwork& host = NewSide("host");
        EXPECT_TRUE(host.OpenSession(true));
        host.SetSessionName("Ashcrest Hall");
        host.m_sSessionPassword = password;
        host.SetMaxPlayers(6);
        host.SetSessionFlag(1);
        EXPECT_TRUE(host.HostSession());
        host.SetPlayerName("Host");
        int code = -1;
        EXPECT_TRUE(host.CreatePlayer(code));
        EXPECT_EQ(code, CMultiplayerNetwork::kCreateOk);
        return host;
    }
    // Joins through a session entry of its own and registers the name once the others are seated;
    // answers the join code and, after a join, the registration code.
    CMultiplayerNetwork& StartClient(const std::string& label, const char* name, int& joinCode, int& createCode,
                                     const char* password = "") {
        CMultiplayerNetwork& client = NewSide(label);
        const int index = UIGetSessionCount() + 1;
        UINewSessionEntry(index);
        UISetSessionText(index, "name", "memory:" + label);
        UISetSessionText(index, "password", password);
        client.SelectSession(index);
        client.OpenSession(false);
        createCode = -1;
        for (int turn = 0; turn < 50; ++turn) {
            if (client.JoinSelectedSession(joinCode)) {
                joinCode = 0;
                break;
            }
            if (joinCode != CMultiplayerNetwork::kJoinPending) return client;
            Frames();
        }
        Frames();
        client.SetPlayerName(name);
        client.CreatePlayer(createCode);
        Frames();
        return client;
    }
    // Every side's frame a few times over, with the lobby screen's connecting of new players.
    void Frames(int rounds = 6) {
        for (int round = 0; round < rounds; ++round)
            for (auto& side : m_sides) {
                if (side.get() == m_frozen) continue;
                side->Update();
                side->ConnectPendingPlayers();
            }
    }
    static std::vector<SReceived> TakeAll(CMultiplayerNetwork& network) {
        std::vector<SReceived> out;
        SReceived r;
        int ownSlot = 0;
        while (network.TakeAnyMessage(r.m_nSlot, ownSlot, r.m_nSender, r.m_data)) out.push_back(r);
        return out;
    }
    static std::string Slots(const CMultiplayerNetwork& n) {
        std::string text;
        for (int slot = 0; slot < CMultiplayerNetwork::kPlayerSlots; ++slot) {
            if (n.m_playerIds[slot] == 0) continue;
            text += (text.empty() ? "" : " ") + std::to_string(n.m_playerIds[slot]) + ":" + n.m_playerNames[slot].c_str();
            if (slot == n.m_nHostSlot) text += "*";
            if (slot == n.m_nOwnSlot) text += "+";
        }
        return text;
    }

    test::CMemoryNetwork m_wire;
    std::vector<std::unique_ptr<CMultiplayerNetwork>> m_sides;
    const CMultiplayerNetwork* m_frozen = nullptr;
};

TEST_F(NetworkSessionTest, TheFramesUpdateCarriesRecordsBothWaysWhateverTheirSize) {
    CMultiplayerNetwork& host = StartHost();
    int join = -1, create = -1;
    CMultiplayerNetwork& wren = StartClient("wren", "Wren", join, create);
    ASSERT_EQ(join, 0);
    ASSERT_EQ(create, CMultiplayerNetwork::kCreateOk);
    EXPECT_EQ(Slots(host), "1:Host*+ 2:Wren");
    EXPECT_EQ(Slots(wren), "1:Host* 2:Wren+");

    const Bytes small = EngineBytes('T', 't', std::string("\x01\x02\x03", 3));
    Bytes large(700);
    for (size_t i = 0; i < large.size(); ++i) large[i] = uint8_t(i * 7);
    ASSERT_TRUE(host.SendData("Wren", CMultiplayerNetwork::kSendReliable, small));
    ASSERT_TRUE(host.SendData("Wren", CMultiplayerNetwork::kSendReliable, large));
    Frames(2);
    EXPECT_TRUE(host.m_queues[1].m_outgoing.empty());
    EXPECT_EQ(TakeAll(wren), (std::vector<SReceived>{{0, 1, small}, {0, 1, large}}));

    // The other way; a record on the own slot's list stays here as received.
    ASSERT_TRUE(wren.SendData("Host", CMultiplayerNetwork::kSendReliable, small));
    wren.m_queues[wren.m_nOwnSlot].AddOutgoing(2, 2, 0, large);
    Frames(2);
    EXPECT_EQ(TakeAll(host), (std::vector<SReceived>{{1, 2, small}}));
    EXPECT_EQ(TakeAll(wren), (std::vector<SReceived>{{1, 2, large}}));
}

TEST_F(NetworkSessionTest, ClientsReachEachOtherThroughTheHostAndADepartureHandsOverToTheHost) {
    CMultiplayerNetwork& host = StartHost();
    int join = -1, create = -1;
    CMultiplayerNetwork& wren = StartClient("wren", "Wren", join, create);
    ASSERT_EQ(create, 0);
    CMultiplayerNetwork& tamsin = StartClient("tamsin", "Tamsin", join, create);
    ASSERT_EQ(create, 0);
    EXPECT_EQ(Slots(host), "1:Host*+ 2:Wren 3:Tamsin");
    EXPECT_EQ(Slots(wren), "1:Host* 2:Wren+ 3:Tamsin");
    EXPECT_EQ(Slots(tamsin), "1:Host* 2:Wren 3:Tamsin+");
    EXPECT_EQ(host.m_nPlayerLimit, 4);
    EXPECT_EQ(tamsin.m_nPlayerLimit, 4);

    ASSERT_TRUE(tamsin.SendEngineMessage("Wren", 0, 'T', 'x', {}));
    ASSERT_TRUE(tamsin.SendEngineMessage("", CMultiplayerNetwork::kSendToAll, 'T', 'y', {}));
    Frames();
    EXPECT_EQ(TakeAll(wren), (std::vector<SReceived>{{2, 3, EngineBytes('T', 'x', "")}, {2, 3, EngineBytes('T', 'y', "")}}));
    EXPECT_EQ(TakeAll(host), (std::vector<SReceived>{{2, 3, EngineBytes('T', 'y', "")}}));
    EXPECT_TRUE(TakeAll(tamsin).empty());

    // What went to Wren last may never have been taken: once Wren is gone it goes to the host.
    ASSERT_TRUE(tamsin.SendEngineMessage("Wren", 0, 'C', 57, {}));
    ASSERT_TRUE(host.SendEngineMessage("Wren", 0, 'C', 57, {}));
    Frames();
    EXPECT_EQ(TakeAll(wren).size(), 2u);
    // Wren's connection drops. Wren is then left alone: its close would empty the one session
    // list that every side of this process shares.
    auto* transport = static_cast<test::CMemoryTransport*>(wren.m_packetLayer.GetTransport());
    transport->LoseConnection(static_cast<test::CMemoryPeer*>(wren.m_packetLayer.GetHostPeer()));
    m_frozen = &wren;
    Frames();
    EXPECT_EQ(Slots(host), "1:Host*+ 3:Tamsin");
    EXPECT_EQ(Slots(tamsin), "1:Host* 3:Tamsin+");
    EXPECT_EQ(TakeAll(host), (std::vector<SReceived>{{0, 1, HandOverBytes("")}, {2, 3, HandOverBytes("")}}));

    // The host's close ends the session for the client on its next frame.
    test::TakeClearedSlots(L);
    host.CloseSession();
    EXPECT_TRUE(tamsin.IsSessionActive());
    tamsin.Update();
    EXPECT_FALSE(tamsin.IsSessionActive());
    EXPECT_EQ(tamsin.GetPlayerCount(), 0);
    std::string once;
    for (int n = 1; n <= 6; ++n)
        once += "character " + std::to_string(n) + " false,player " + std::to_string(n) + " false,";
    EXPECT_EQ(test::TakeClearedSlots(L) + ",", once + once) << "the host's close, then the client's";
}

}  // namespace
