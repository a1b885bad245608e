// The packet layer over the in-memory transport: the handshake, the password proof, the relay, the
// leave, and packets that a peer may not send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "net/dp_wrapper.h"
#include "net/session_packets.h"
#include "net/session_password.h"
#include "net/session_transport.h"
#include "net/session_fixture.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

using test::ControlBytes;
using test::DataBytes;
using test::SendRaw;
using Types = std::vector<int>;

// Starts at -1, a count no test expects, so that a missing "players" field does not pass for a
// real value.
int32_t Players(int index) {
    int32_t count = -1;
    UIGetSessionNumber(index, "players", count);
    return count;
}

// Compares raw bytes, so a text is found across zero bytes as well. An empty text would count as
// found in any non-empty packet; the callers pass a real password.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Every event a raw transport received, as (kind, channel, first control type or -1).
std::vector<std::vector<int>> Drain(test::CMemoryTransport& raw) {
    // The type is read low byte first, so 0x0A 0x00 gives 10. Events without a packet, or with
    // fewer than two bytes, keep -1. Reading also empties the queue, which lets a test call this
    // just to discard what came before.
    std::vector<std::vector<int>> events;
    CSessionEvent event;
    while (raw.Service(event)) {
        int type = -1;
        if (event.m_pPacket && event.m_pPacket->m_data.size() >= 2) type = event.m_pPacket->m_data[0] | (event.m_pPacket->m_data[1] << 8);
        events.push_back({event.m_nKind, event.m_nChannel, type});
    }
    return events;
}

class DPWrapperTest : public test::SessionTest {};

TEST_F(DPWrapperTest, HandshakeSendsItsControlPacketsInOrder) {
    test::LogCapture log;
    StartHost();
    SSide& client = JoinedClient("a", "Wren");

    // Connect: list and metadata; acceptance: list, list again with the metadata, type 6; the
    // update's answer: type 5, then list and metadata to everybody.
    EXPECT_EQ(m_network.ControlTypes("host", "a"), (Types{3, 3, 1, 3, 3, 3, 3, 1, 6, 5, 3, 3, 1}));
    // The client sends two control packets in all: the join request, type 2, and the player
    // update, type 4. The host's thirteen are driven by these and by the connection itself.
    EXPECT_EQ(m_network.ControlTypes("a", "host"), (Types{2, 4}));
    EXPECT_EQ(client->GetJoinState(), DPWrapper::kJoinJoined);
    EXPECT_EQ(client->GetOwnId(), 2);
    EXPECT_EQ(client->GetLocalPlayerId(), 2);
    EXPECT_EQ(Names(*m_pHost->m_wrapper), (std::vector<std::string>{"1:Host", "2:Wren"}));
    EXPECT_EQ(Names(*client.m_wrapper), (std::vector<std::string>{"1:Host", "2:Wren"}));
    // Bit value 1 marks the host's own record, which is the first in the table.
    EXPECT_EQ(client->GetPlayers()[0].m_nFlags, 1u);
    // Host and client run in one process and share one session list, each with its own entry, so
    // both entries must show the count.
    EXPECT_EQ(Players(1), 2);
    EXPECT_EQ(Players(client.m_nIndex), 2);
    EXPECT_NE(client->GetHostPeer(), nullptr);
    EXPECT_TRUE(log.Contains("PLAYER: 1 Host"));
    EXPECT_TRUE(log.Contains("Send metadata packet"));
}

TEST_F(DPWrapperTest, ClientCannotClaimToBeTheHost) {
    StartHost();
    SSide& client = OpenClient("a");
    ASSERT_EQ(Join(client), 1);
    int32_t id = 0;
    // The client asks for flags 1 | 4, which is 5. The host strips bit value 1 and stores 4, so a
    // client cannot mark itself as the host.
    client->CreatePlayer(id, "Wren", nullptr, 1 | 4);
    Pump();
    EXPECT_EQ(m_pHost->m_wrapper->GetPlayers()[1].m_nFlags, 4u);
}

// One host and client pairing: result is what the client's Join returns, state is where its join
// state ends. Bit value 2 in flags makes the host check the password.
struct SPasswordCase {
    int flags;
    const char* hostPassword;
    const char* clientPassword;
    int result;
    int state;
};

TEST_F(DPWrapperTest, PasswordIsProvedNeverSent) {
    const SPasswordCase cases[] = {
        {2 | 1, "amber gate", "amber gate", 1, DPWrapper::kJoinJoined},
        {2 | 1, "amber gate", "slate gate", DPWrapper::kResultWrongPassword, DPWrapper::kJoinRefused},
        {2 | 1, "amber gate", "", DPWrapper::kResultWrongPassword, DPWrapper::kJoinRefused},
        // Without bit value 2 any answer is accepted.
        {1, "amber gate", "slate gate", 1, DPWrapper::kJoinJoined},
    };
    for (const SPasswordCase& c : cases) {
        SCOPED_TRACE(std::string(c.hostPassword) + " / " + c.clientPassword);
        // The old sides are released before the network they were made on is replaced. The new
        // network starts with an empty m_sent, so the counts below belong to this row alone.
        m_sides.clear();
        m_network = test::CMemoryNetwork{};
        StartHost(c.hostPassword, c.flags);
        SSide& client = OpenClient("a", c.clientPassword);
        EXPECT_EQ(Join(client), c.result);
        EXPECT_EQ(client->GetJoinState(), c.state);
        // Looks through the packets of both directions, so a password echoed by the host would be
        // caught as well as one sent by the client.
        for (const test::SMemoryPacket& p : m_network.m_sent) EXPECT_FALSE(Contains(p.m_data, c.hostPassword));
        const auto requests = Sent("a", "host", 1);
        // Join stops short of CreatePlayer, so no type 4 follows and the request is the client's
        // one control packet.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].m_data.size(), 2u + kControlRecordSize);
        // The metadata's reserved bytes carry the nonce the proof answers.
        const auto metadata = Sent("host", "a", 1);
        SessionNonce nonce;
        // The host opens with types 3, 3, 1, so index 2 is the first metadata packet. Its payload
        // starts after the two type bytes, and the nonce is at the front of it.
        std::copy_n(metadata[2].m_data.begin() + 2, nonce.size(), nonce.begin());
        EXPECT_NE(nonce, SessionNonce{});
        // The proof is worked out from the client's password, not the host's, so the refused rows
        // also show that the client sent a well-formed proof of what it was given. It starts at
        // byte 2 + 4 + 64 = 70 of the request.
        const SessionProof proof = ProveSessionPassword(c.clientPassword, nonce);
        EXPECT_TRUE(std::equal(proof.begin(), proof.end(), requests[0].m_data.begin() + 2 + 4 + 64));
        // An accepted client takes up a record at once, before CreatePlayer names it: 2 records
        // after acceptance, 1 after a refusal.
        EXPECT_EQ(m_pHost->m_wrapper->GetPlayers().size(), c.result == 1 ? 2u : 1u);
    }
}

TEST_F(DPWrapperTest, EachPeerGetsItsOwnNonce) {
    StartHost("amber gate", 3);
    // Raw transports have no wrapper, so they do not answer the host, and the last control packet
    // each one gets is the metadata sent on connecting.
    test::CMemoryTransport one(m_network, "one"), two(m_network, "two");
    one.ConnectTo(*m_pHost->m_pTransport);
    two.ConnectTo(*m_pHost->m_pTransport);
    Pump();
    const auto first = Sent("host", "one", 1).back().m_data, second = Sent("host", "two", 1).back().m_data;
    // The packet is 2 type bytes and a 136-byte record. Bytes 2 to 33 are the nonce and 34 to 133
    // must be zero; the last four bytes lie outside the reserved area and are not checked.
    ASSERT_EQ(first.size(), 138u);
    EXPECT_FALSE(std::equal(first.begin() + 2, first.begin() + 34, second.begin() + 2));
    // Past the nonce the reserved bytes stay zero.
    EXPECT_TRUE(std::all_of(first.begin() + 34, first.begin() + 134, [](uint8_t b) { return b == 0; }));
}

TEST_F(DPWrapperTest, ThreeRefusedRequestsDropThePeer) {
    test::LogCapture log;
    StartHost("amber gate", 3);
    test::CMemoryTransport raw(m_network, "raw");
    test::CMemoryPeer* peer = raw.ConnectTo(*m_pHost->m_pTransport);
    Pump();
    // Throws away the connect event and the opening list and metadata, so that the next Drain
    // shows the answers to the three requests alone.
    Drain(raw);
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The text is no proof for this peer's nonce, so each request fails. Pumping after each
        // one lets the host answer it before the next arrives.
        SendRaw(peer, 1, ControlBytes(kControlJoinRequest, 0, "guess"));
        Pump();
    }
    const auto events = Drain(raw);
    // Each row is kind, channel, type: three received control packets of type 7, then a
    // disconnect, which carries no packet and so shows -1. The third refusal is still delivered
    // before the connection goes.
    const std::vector<std::vector<int>> expected = {{3, 1, 7}, {3, 1, 7}, {3, 1, 7}, {2, 0, -1}};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(peer->m_pRemote, nullptr);
    EXPECT_EQ(m_pHost->m_wrapper->GetPlayers().size(), 1u);
    EXPECT_TRUE(log.Contains("refused join requests"));
}

TEST_F(DPWrapperTest, SeventhJoinerIsRefused) {
    StartHost("", 1);
    // Held by pointer so that a transport keeps its address when the vector grows.
    std::vector<std::unique_ptr<test::CMemoryTransport>> raws;
    std::vector<test::CMemoryPeer*> peers;
    for (int i = 0; i < 6; ++i) {
        raws.push_back(std::make_unique<test::CMemoryTransport>(m_network, "raw" + std::to_string(i)));
        peers.push_back(raws.back()->ConnectTo(*m_pHost->m_pTransport));
        Pump();
        SendRaw(peers.back(), 1, ControlBytes(kControlJoinRequest));
        Pump();
    }
    // The host's own record and raw0 to raw4 fill the six places, so raw5 is the one refused.
    EXPECT_EQ(m_pHost->m_wrapper->GetPlayers().size(), 6u);
    EXPECT_EQ(m_network.ControlTypes("host", "raw4").back(), kControlJoinAccepted);
    EXPECT_EQ(m_network.ControlTypes("host", "raw5").back(), kControlJoinRefused);
    for (const SSessionPlayer& p : m_pHost->m_wrapper->GetPlayers()) EXPECT_NE(p.m_nId, 0);
    // A peer that joined may not join again and take a second record.
    SendRaw(peers[0], 1, ControlBytes(kControlJoinRequest));
    m_pHost->m_wrapper->DestroyPlayer(6);
    Pump();
    EXPECT_EQ(m_pHost->m_wrapper->GetPlayers().size(), 5u);
    raws.clear();
}

TEST_F(DPWrapperTest, HostRelaysDataBetweenClientsAsReliable) {
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    SSide& b = JoinedClient("b", "Tamsin");
    ASSERT_EQ(Names(*a.m_wrapper).size(), 3u);
    const std::string text = "M\x01 hello";
    a->SendData(a->GetOwnId(), b->GetOwnId(), 0, text.data(), text.size());
    Pump();
    char buffer[64];
    // The length goes in as the buffer's capacity and comes back as the message's size, so it must
    // be set again before each call.
    uint32_t length = sizeof buffer;
    int32_t from = 0, to = 0;
    ASSERT_EQ(b->ReceiveData(from, to, buffer, length), 1);
    EXPECT_EQ(std::string(buffer, length), text);
    EXPECT_EQ(from, a->GetOwnId());
    EXPECT_EQ(to, b->GetOwnId());
    EXPECT_EQ(Sent("a", "host", 0).at(0).m_nFlags, 0u);
    // The client sent with flags 0, and the host passed the message on with 0x200, the reliable
    // flag.
    EXPECT_EQ(Sent("host", "b", 0).at(0).m_nFlags, 0x200u);
    // Data for the host itself stays there.
    a->SendData(a->GetOwnId(), 1, 0, "x", 1);
    Pump();
    length = sizeof buffer;
    EXPECT_EQ(m_pHost->m_wrapper->ReceiveData(from, to, buffer, length), 1);
    // Still the one packet relayed earlier: the message for player 1 was not passed on.
    EXPECT_EQ(Sent("host", "b", 0).size(), 1u);
}

TEST_F(DPWrapperTest, ReceiveDataReportsEmptyAndTooSmall) {
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    char buffer[16];
    uint32_t length = sizeof buffer;
    int32_t from = 0, to = 0;
    EXPECT_EQ(m_pHost->m_wrapper->ReceiveData(from, to, buffer, length), DPWrapper::kResultQueueEmpty);
    EXPECT_EQ(length, 0u);
    a->SendData(2, 1, 0x200, "twelve bytes", 12);
    Pump();
    // Four bytes cannot hold the twelve-byte message. The call reports the size needed in length
    // and leaves the message queued, so the next call with 16 bytes gets it whole.
    length = 4;
    EXPECT_EQ(m_pHost->m_wrapper->ReceiveData(from, to, buffer, length), DPWrapper::kResultBufferTooSmall);
    EXPECT_EQ(length, 12u);
    length = sizeof buffer;
    EXPECT_EQ(m_pHost->m_wrapper->ReceiveData(from, to, buffer, length), 1);
    EXPECT_EQ(std::string(buffer, length), "twelve bytes");
    EXPECT_EQ(from, 2);
}

TEST_F(DPWrapperTest, LeavingSendsDestroyPacketsThroughTheHost) {
    test::LogCapture log;
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    SSide& b = JoinedClient("b", "Tamsin");
    // What the network object's close does first: destroy the own player.
    a->DestroyPlayer(a->GetOwnId());
    Pump();
    // One type 10 for each record left in the leaver's table, all to the host.
    EXPECT_EQ(m_network.ControlTypes("a", "host"), (Types{2, 4, 10, 10}));
    EXPECT_TRUE(log.Contains("Send player destory packet"));
    // Ids are not renumbered when a player leaves: Tamsin keeps 3 with 2 now unused.
    EXPECT_EQ(Names(*m_pHost->m_wrapper), (std::vector<std::string>{"1:Host", "3:Tamsin"}));
    EXPECT_EQ(m_network.ControlTypes("host", "b").back(), kControlDestroyPlayer);
    EXPECT_EQ(Names(*b.m_wrapper), (std::vector<std::string>{"1:Host", "3:Tamsin"}));
    EXPECT_EQ(Players(1), 2);
    // The host dropped the connection: the leaver is disconnected.
    EXPECT_EQ(a->GetJoinState(), DPWrapper::kJoinDisconnected);
}

TEST_F(DPWrapperTest, LostConnectionDestroysThePlayer) {
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    SSide& b = JoinedClient("b", "Tamsin");
    // Cuts the link without any type 10, so the host has to notice the loss itself, remove the
    // player and tell the other client.
    a.m_pTransport->LoseConnection(static_cast<test::CMemoryPeer*>(a->GetHostPeer()));
    Pump();
    EXPECT_EQ(Names(*m_pHost->m_wrapper), (std::vector<std::string>{"1:Host", "3:Tamsin"}));
    EXPECT_EQ(Names(*b.m_wrapper), (std::vector<std::string>{"1:Host", "3:Tamsin"}));
    EXPECT_EQ(a->GetJoinState(), DPWrapper::kJoinDisconnected);
    EXPECT_TRUE(a->GetPlayers().empty());
    EXPECT_EQ(a->GetHostPeer(), nullptr);
    EXPECT_EQ(a->GetSessionIndex(), -1);
    // The loss has cleared the client's players, host peer and session index; a Connect on the
    // same wrapper is turned down instead of being started.
    EXPECT_EQ(a->Connect(a.m_nIndex, 1, "Wren"), DPWrapper::kResultNoTransport);
}

TEST_F(DPWrapperTest, DestroyingAnUnknownIdSendsNothing) {
    StartHost();
    JoinedClient("a", "Wren");
    const size_t sent = m_network.m_sent.size();
    // The result is 1 even though no player has id 5, so the return value does not tell whether
    // anything was removed. The packet count does.
    EXPECT_EQ(m_pHost->m_wrapper->DestroyPlayer(5), 1);
    Pump();
    EXPECT_EQ(m_network.m_sent.size(), sent);
    EXPECT_EQ(m_pHost->m_wrapper->GetPlayers().size(), 2u);
}

TEST_F(DPWrapperTest, FirstMetadataDecidesTheHostPeer) {
    SSide& client = OpenClient("a");
    test::CMemoryTransport first(m_network, "first"), second(m_network, "second");
    // Both raws connect to the client itself, before it has joined anyone, so either could still
    // become its host.
    test::CMemoryPeer* toFirst = first.ConnectTo(*client.m_pTransport);
    test::CMemoryPeer* toSecond = second.ConnectTo(*client.m_pTransport);
    Pump();
    SendRaw(toFirst, 1, ControlBytes(kControlMetadata, 3));
    Pump();
    CSessionPeer* host = client->GetHostPeer();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(Players(client.m_nIndex), 3);
    // The second peer's packet is sent last. Had it been taken, the count would end at 5; it ends
    // at 4, the later value from the peer that was first.
    SendRaw(toFirst, 1, ControlBytes(kControlMetadata, 4));
    SendRaw(toSecond, 1, ControlBytes(kControlMetadata, 5));
    Pump();
    EXPECT_EQ(client->GetHostPeer(), host);
    EXPECT_EQ(Players(client.m_nIndex), 4);
}

TEST_F(DPWrapperTest, HostDropsWhatAPeerMayNotSend) {
    test::LogCapture log;
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    SSide& b = JoinedClient("b", "Tamsin");
    // Connected to the host but not joined, so the host has no player for it. The snapshots below
    // are taken after this connection is settled.
    test::CMemoryTransport raw(m_network, "raw");
    test::CMemoryPeer* stranger = raw.ConnectTo(*m_pHost->m_pTransport);
    Pump();
    auto* aPeer = static_cast<test::CMemoryPeer*>(a->GetHostPeer());
    const auto before = Names(*m_pHost->m_wrapper);
    const size_t toB = Sent("host", "b", 0).size() + Sent("host", "b", 1).size();
    // Ten bytes of the 138 that a whole join request needs.
    std::vector<uint8_t> cutRequest = ControlBytes(kControlJoinRequest);
    cutRequest.resize(10);
    // The bytes go straight to a peer, past the client's wrapper, so the host sees packets its own
    // client code would not build.
    struct SCrafted {
        test::CMemoryPeer* peer;
        uint8_t channel;
        std::vector<uint8_t> bytes;
    };
    const SCrafted crafted[] = {
        {aPeer, 1, {0x02}},                                    // shorter than a type
        {aPeer, 1, {0x0A, 0x00, 0x03}},                        // type 10 cut short
        {aPeer, 1, cutRequest},
        {aPeer, 1, ControlBytes(kControlPlayerInfo, 3, "Usurper", 1)},  // host-to-client types
        {aPeer, 1, ControlBytes(kControlMetadata, 6)},
        {aPeer, 1, ControlBytes(kControlJoinAccepted, 4)},
        {aPeer, 1, ControlBytes(kControlDestroyPlayer, 3)},   // another player's id
        {stranger, 1, ControlBytes(kControlDestroyPlayer, 3)},  // from a peer with no player
        {stranger, 1, ControlBytes(kControlPlayerUpdate, 3, "Usurper")},
        {aPeer, 0, DataBytes(3, 1, "spoofed")},             // another player's sender id
        {aPeer, 0, DataBytes(1, 3, "spoofed")},             // the host's
        {stranger, 0, DataBytes(2, 3, "spoofed")},
        {aPeer, 0, {1, 0, 0, 0, 3, 0, 0}},                  // under 8 bytes
    };
    // Wren is player 2 and Tamsin 3, so rows naming 1 or 3 claim an id that is not the sender's.
    // The last row has seven bytes, one short of the two 4-byte ids that open a data packet.
    for (const SCrafted& c : crafted) SendRaw(c.peer, c.channel, c.bytes);
    Pump();
    EXPECT_EQ(Names(*m_pHost->m_wrapper), before);
    // Counting both channels shows that nothing crafted was relayed to b, as data or as a change
    // to the player list.
    EXPECT_EQ(Sent("host", "b", 0).size() + Sent("host", "b", 1).size(), toB);
    EXPECT_EQ(m_pHost->m_wrapper->GetPlayers()[1].m_nFlags, 0u);
    EXPECT_EQ(Names(*b.m_wrapper).size(), 3u);
    EXPECT_TRUE(log.Contains("Dropped data packet with sender 3"));
    EXPECT_TRUE(log.Contains("Dropped control packet 3"));
    // The same peer's own sender id and its own destroy are taken.
    SendRaw(aPeer, 0, DataBytes(2, 3, "genuine"));
    Pump();
    EXPECT_EQ(Sent("host", "b", 0).size(), 1u);
    // An unknown type is logged but does not cost the peer its connection: the same peer's destroy
    // packet is still taken next.
    SendRaw(aPeer, 1, ControlBytes(11));
    Pump();
    EXPECT_TRUE(log.Contains("UNKNOWN PACKET: 11"));
    SendRaw(aPeer, 1, ControlBytes(kControlDestroyPlayer, 2));
    Pump();
    EXPECT_EQ(Names(*m_pHost->m_wrapper), (std::vector<std::string>{"1:Host", "3:Tamsin"}));
}

TEST_F(DPWrapperTest, ClientTakesOnlyTheHostsPackets) {
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    test::CMemoryTransport raw(m_network, "raw");
    test::CMemoryPeer* stranger = raw.ConnectTo(*a.m_pTransport);
    // The host's end of the client's link. Sending on it reaches the client as if the host's
    // wrapper had sent it.
    auto* fromHost = static_cast<test::CMemoryPeer*>(a->GetHostPeer())->m_pRemote;
    Pump();
    const size_t sent = m_network.m_sent.size();
    SendRaw(stranger, 1, ControlBytes(kControlPlayerInfo, 5, "Usurper"));
    SendRaw(stranger, 1, ControlBytes(kControlJoinRefused));
    SendRaw(stranger, 0, DataBytes(1, 2, "spoofed"));
    // A join request from the host was answered with a bare type 2 the host would over-read.
    SendRaw(fromHost, 1, ControlBytes(kControlJoinRequest));
    // The id lies past the six places of the player table, so it is ignored even though it comes
    // from the host.
    SendRaw(fromHost, 1, ControlBytes(kControlPlayerInfo, 7, "Beyond"));
    Pump();
    EXPECT_EQ(Names(*a.m_wrapper), (std::vector<std::string>{"1:Host", "2:Wren"}));
    EXPECT_EQ(a->GetJoinState(), DPWrapper::kJoinJoined);
    // The five are the crafted packets themselves; the client answered none of them.
    EXPECT_EQ(m_network.m_sent.size(), sent + 5);
    char buffer[16];
    uint32_t length = sizeof buffer;
    int32_t from = 0, to = 0;
    EXPECT_EQ(a->ReceiveData(from, to, buffer, length), DPWrapper::kResultQueueEmpty);
}

TEST_F(DPWrapperTest, NamesAreCutAndTerminated) {
    StartHost();
    SSide& a = OpenClient("a");
    ASSERT_EQ(Join(a), 1);
    int32_t id = 0;
    // The name field holds 32 bytes with its terminator, so 80 characters are cut to 31, the same
    // on the host and on the client.
    const std::string longName(80, 'n');
    a->CreatePlayer(id, longName.c_str(), nullptr, 0);
    Pump();
    EXPECT_EQ(std::string(m_pHost->m_wrapper->GetPlayers()[1].m_szName), std::string(31, 'n'));
    EXPECT_EQ(std::string(a->GetPlayers()[1].m_szName), std::string(31, 'n'));
}

TEST_F(DPWrapperTest, AllowJoinOffRefusesNewcomersAndKeepsTheOthers) {
    StartHost();
    SSide& a = JoinedClient("a", "Wren");
    // Bit value 0x20 closes the room to newcomers; setting the flags again without it opens the
    // room.
    m_pHost->m_wrapper->UpdateRoomFlags(1, 1 | 0x20);
    EXPECT_FALSE(m_pHost->m_pTransport->AllowsJoin());
    SSide& b = OpenClient("b");
    // The newcomer is turned away at the connection, before any join request, so its state is
    // disconnected and not kJoinRefused.
    EXPECT_EQ(Join(b), DPWrapper::kResultNoTransport);
    EXPECT_EQ(b->GetJoinState(), DPWrapper::kJoinDisconnected);
    EXPECT_EQ(Names(*m_pHost->m_wrapper), (std::vector<std::string>{"1:Host", "2:Wren"}));
    a->SendData(2, 1, 0, "still here", 10);
    Pump();
    char buffer[16];
    uint32_t length = sizeof buffer;
    int32_t from = 0, to = 0;
    EXPECT_EQ(m_pHost->m_wrapper->ReceiveData(from, to, buffer, length), 1);
    m_pHost->m_wrapper->UpdateRoomFlags(1, 1);
    EXPECT_TRUE(m_pHost->m_pTransport->AllowsJoin());
}

TEST_F(DPWrapperTest, WithoutATransport) {
    DPWrapper wrapper;
    EXPECT_EQ(wrapper.Open(1, "", 1), DPWrapper::kResultNoTransport);
    EXPECT_EQ(wrapper.Connect(1, 1, "Wren"), DPWrapper::kResultNoTransport);
    EXPECT_FALSE(wrapper.Service());
    EXPECT_FALSE(wrapper.IsActive());
    wrapper.SelectTransport(DPWrapper::kTransportLobby);
    EXPECT_EQ(wrapper.GetTransport(), nullptr);
    EXPECT_EQ(wrapper.GetTransportKind(), DPWrapper::kTransportNone);
    std::vector<int> types;
    // A lambda without captures turns into a plain function pointer, so the results travel through
    // the user argument.
    wrapper.EnumerateProviders([](int type, const char* name, const char* description, void* user) {
        EXPECT_STREQ(name, "");
        static_cast<std::vector<int>*>(user)->push_back(type);
    }, &types);
    EXPECT_EQ(types, (std::vector<int>{1, 2}));
    test::LogCapture log;
    int32_t id = 0;
    // The call reports 1 although there is no session to add a player to; the log line is what
    // shows that it was rejected.
    EXPECT_EQ(wrapper.CreatePlayer(id, "Wren", nullptr, 0), 1);
    EXPECT_TRUE(log.Contains("Invalid create player settings"));
}

TEST_F(DPWrapperTest, ReleaseSessionsEmptiesTheListsAndTheSession) {
    StartHost();
    JoinedClient("a", "Wren");
    DPWrapper& host = *m_pHost->m_wrapper;
    host.ReleaseSessions();
    // Both the host's and the client's entries were in this list, and both are gone.
    EXPECT_EQ(UIGetSessionCount(), 0);
    EXPECT_TRUE(host.GetPlayers().empty());
    EXPECT_EQ(host.GetTransport(), nullptr);
    EXPECT_FALSE(host.IsHostMode());
    EXPECT_EQ(host.GetSessionIndex(), -1);
    EXPECT_EQ(host.GetLocalPlayerId(), -1);
}

TEST_F(DPWrapperTest, EnumeratePlayersSkipsUnnamedRecords) {
    StartHost();
    // Joined but without CreatePlayer, so the host holds a record for it that has no name yet.
    // That is the record the enumeration passes over.
    SSide& a = OpenClient("a");
    ASSERT_EQ(Join(a), 1);
    std::vector<std::string> seen;
    m_pHost->m_wrapper->EnumeratePlayers([](int32_t id, int kind, const char* name, uint32_t flags, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(std::to_string(id) + name + std::to_string(kind) + std::to_string(flags));
    }, &seen);
    // Id 1, the name Host, kind 1 and flags 1, run together.
    EXPECT_EQ(seen, (std::vector<std::string>{"1Host11"}));
}

struct SControlLengthCase {
    uint16_t type;
    size_t size;
    bool taken;
};

TEST(SessionPacketsTest, ControlPacketsNeedTheirWholePayload) {
    // The sizes count the two type bytes. Type 1 needs 2 + 136 = 138, so 137 is refused; type 5
    // needs 2 + 4 = 6. Types 7, 8, 9 and 11 need no payload, so two bytes are enough. Reading
    // takes the unknown type 11; it is the wrapper that rejects it.
    const SControlLengthCase cases[] = {
        {1, 138, true}, {1, 137, false}, {2, 138, true}, {3, 60, false}, {4, 137, false}, {5, 6, true},
        {6, 5, false},  {10, 3, false},  {7, 2, true},   {8, 2, true},   {9, 2, true},   {11, 2, true},
    };
    for (const SControlLengthCase& c : cases) {
        SCOPED_TRACE(c.type);
        std::vector<uint8_t> bytes(c.size, 0);
        // Filling in the low byte is enough, as the types here are below 256.
        bytes[0] = static_cast<uint8_t>(c.type);
        SControlPacket packet;
        EXPECT_EQ(ReadControlPacket(bytes, packet), c.taken);
        if (c.taken) {
            EXPECT_EQ(WriteControlPacket(packet).size(), 2 + ControlPayloadSize(c.type));
        }
    }
    SControlPacket packet;
    // Less than a whole type is refused. These two stand outside the loop because it writes
    // bytes[0], which an empty vector does not have.
    EXPECT_FALSE(ReadControlPacket(std::vector<uint8_t>{1}, packet));
    EXPECT_FALSE(ReadControlPacket(std::vector<uint8_t>{}, packet));
}

TEST(SessionPacketsTest, TextsAreReadUpToTheirField) {
    SControlPacket packet;
    packet.m_nType = kControlPlayerInfo;
    packet.m_name.fill('x');  // no terminator in the field
    SetControlText(packet.m_text, "10.0.0.7");
    SControlPacket again;
    // The round trip through bytes shows that the missing terminator is handled by the reader and
    // not supplied by the writer.
    ASSERT_TRUE(ReadControlPacket(WriteControlPacket(packet), again));
    char name[32], address[32];
    CopyControlText(again.m_name, name);
    CopyControlText(again.m_text, address);
    // The full field gives 31 characters, the last place going to the terminator.
    EXPECT_EQ(std::string(name), std::string(31, 'x'));
    EXPECT_STREQ(address, "10.0.0.7");
}

TEST(SessionPasswordTest, ProofIsTheKeyedHashOfTheNonce) {
    SessionNonce nonce{};
    for (size_t i = 0; i < nonce.size(); ++i) nonce[i] = static_cast<uint8_t>(i);
    const SessionProof proof = ProveSessionPassword("key", nonce);
    // HMAC-SHA256("key", bytes 0..31), worked out apart from the engine (Python's hmac).
    const uint8_t expected[32] = {0x60, 0x01, 0x16, 0xe8, 0x81, 0xaf, 0x6b, 0x91, 0xd8, 0x01, 0x49, 0xc8, 0x0f, 0x4c, 0xc8, 0x4b, 0x50, 0xf9, 0xb8, 0x0f, 0x16, 0x0b, 0x37, 0xe9, 0xc3, 0x8d, 0xb4, 0x04, 0xc6, 0xa7, 0x1f, 0x86};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), proof.begin()));
    // The hash fills the first 32 bytes of the proof field, and the rest must be zero.
    EXPECT_TRUE(std::all_of(proof.begin() + 32, proof.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(CheckSessionPassword("key", nonce, proof));
    // One changed letter in the password, or one flipped bit in the nonce below, must be enough to
    // fail the check.
    EXPECT_FALSE(CheckSessionPassword("kez", nonce, proof));
    SessionNonce other = nonce;
    other[0] ^= 1;
    EXPECT_FALSE(CheckSessionPassword("key", other, proof));
    SessionNonce a, b;
    // Making a nonce can fail and says so in its result, so the two are compared after both calls
    // have succeeded.
    ASSERT_TRUE(MakeSessionNonce(a));
    ASSERT_TRUE(MakeSessionNonce(b));
    EXPECT_NE(a, b);
}

}  // namespace
