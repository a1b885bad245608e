/*
 * Builds a host and its clients inside one process, joined by an in-memory network, and moves them
 * by hand so that tests need no sockets or waiting. A test starts the host first, then opens and
 * joins clients; each side is kept in m_sides, and Pump services them all in turn until nothing is
 * left to handle. The sides share one script state, where each has its own entry. The free
 * functions at the end build packet bytes and send them from a bare peer, past the wrapper.
 */
#include "net/session_fixture.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "net/session_packets.h"
#include "ui/script_calls/session_script_calls.h"

namespace test {

void SessionTest::SetUp() { L = CreateScriptState(); }

void SessionTest::TearDown() {
    // The wrappers go while the script state and the network still exist; the network is a member
    // and outlives this call.
    m_sides.clear();
    lua_close(L);
    g_pScriptState = nullptr;
}

SessionTest::SSide& SessionTest::StartHost(const char* password, int flags) {
    UINewSessionEntry(1);
    UISetSessionText(1, "name", "Ashcrest Hall");
    UISetSessionText(1, "password", password);
    UISetSessionNumber(1, "flags", flags);
    UISetSessionNumber(1, "max_players", 6);
    UISetSessionNumber(1, "port", 47630);
    auto side = std::make_unique<SSide>();
    side->m_wrapper = std::make_unique<DPWrapper>();
    auto transport = std::make_unique<CMemoryTransport>(m_network, "host");
    // The wrapper takes ownership of the transport below, so the raw pointer is taken first and is
    // valid only as long as the wrapper keeps it.
    side->m_pTransport = transport.get();
    side->m_nIndex = 1;
    side->m_wrapper->UseTransport(std::move(transport), DPWrapper::kTransportDirect);
    // EXPECT and not ASSERT, because gtest's fatal checks can't be used in a function that returns
    // a value; a failed step is recorded and the setup goes on.
    EXPECT_EQ(side->m_wrapper->Open(-1, "", 2), 1);
    EXPECT_EQ(side->m_wrapper->Connect(1, 2, "Host"), 1);
    int32_t id = 0;
    EXPECT_EQ(side->m_wrapper->CreatePlayer(id, "Host", nullptr, 1), 1);
    EXPECT_EQ(id, 1);
    m_pHost = side.get();
    // Moving the unique_ptr leaves the SSide where it is, so m_pHost and the references handed to
    // tests stay good when the vector grows.
    m_sides.push_back(std::move(side));
    return *m_pHost;
}

SessionTest::SSide& SessionTest::OpenClient(const std::string& label, const char* password) {
    // With the host already in m_sides the first client gets 2; without it, a client would take
    // entry 1, which StartHost fills.
    const int index = static_cast<int>(m_sides.size()) + 1;
    UINewSessionEntry(index);
    UISetSessionText(index, "name", "memory:" + label);
    UISetSessionText(index, "password", password);
    auto side = std::make_unique<SSide>();
    side->m_wrapper = std::make_unique<DPWrapper>();
    auto transport = std::make_unique<CMemoryTransport>(m_network, label);
    side->m_pTransport = transport.get();
    side->m_nIndex = index;
    side->m_wrapper->UseTransport(std::move(transport), DPWrapper::kTransportDirect);
    EXPECT_EQ(side->m_wrapper->Open(index, "", 1), DPWrapper::kResultPending);
    m_sides.push_back(std::move(side));
    return *m_sides.back();
}

// Each turn asks again and then pumps, which lets the host receive the request and its answer
// travel back. After 1000 turns without an answer the pending result is returned, for the caller
// to check.
int SessionTest::Join(SSide& client, const char* name) {
    int result = DPWrapper::kResultPending;
    for (int turn = 0; turn < 1000 && result == DPWrapper::kResultPending; ++turn) {
        result = client->Connect(client.m_nIndex, 1, name);
        Pump();
    }
    return result;
}

SessionTest::SSide& SessionTest::JoinedClient(const std::string& label, const char* name, const char* password) {
    SSide& client = OpenClient(label, password);
    EXPECT_EQ(Join(client, name), 1);
    int32_t id = 0;
    EXPECT_EQ(client->CreatePlayer(id, name, nullptr, 0), 1);
    // Delivers the new player to the other sides before the test looks at their tables.
    Pump();
    return client;
}

void SessionTest::Pump() {
    for (int turn = 0; turn < 10000; ++turn) {
        bool any = false;
        // Service stands left of the ||, so a side is serviced even when an earlier one had an
        // event.
        for (auto& side : m_sides) any = side->m_wrapper->Service() || any;
        // Only a whole round without events ends it, as a later side's event may have sent
        // something to a side already passed.
        if (!any) return;
    }
    ADD_FAILURE() << "the sessions never went quiet";
}

std::vector<std::string> SessionTest::Names(const DPWrapper& wrapper) const {
    std::vector<std::string> names;
    for (const SSessionPlayer& p : wrapper.GetPlayers()) names.push_back(std::to_string(p.m_nId) + ":" + p.m_szName);
    return names;
}

std::vector<SMemoryPacket> SessionTest::Sent(const std::string& from, const std::string& to, int channel) const {
    std::vector<SMemoryPacket> out;
    for (const SMemoryPacket& p : m_network.m_sent)
        if (p.m_from == from && p.m_to == to && p.m_nChannel == channel) out.push_back(p);
    return out;
}

std::vector<uint8_t> ControlBytes(uint16_t type, int32_t value, const char* name, uint32_t flags) {
    SControlPacket packet;
    packet.m_nType = type;
    packet.m_nValue = value;
    // The value fills both fields, so one helper serves packet types that read either.
    packet.m_nPlayerCount = value;
    SetControlText(packet.m_name, name);
    packet.m_nFlags = flags;
    return WriteControlPacket(packet);
}

std::vector<uint8_t> DataBytes(int32_t from, int32_t to, const std::string& text) {
    // The span only borrows the text's bytes, which live until the call has returned.
    return WriteDataPacket(from, to, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void SendRaw(CMemoryPeer* peer, uint8_t channel, std::vector<uint8_t> bytes, uint32_t flags) {
    auto packet = std::make_unique<CSessionPacket>();
    packet->m_nFlags = flags;
    packet->m_data = std::move(bytes);
    peer->Send(std::move(packet), channel);
}

}  // namespace test
