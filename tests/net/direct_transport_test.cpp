// The direct transport in one process: the address text, the session entry it adds, what leaves
// it inactive, and two real ENet peers on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "net/direct_transport.h"
#include "net/free_port.h"
#include "support/log_capture.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

// The host and port are compared for accepted rows alone. In a refused row they are fillers, and
// the test asks instead that error holds some text.
struct SAddressCase {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
};

TEST(DirectAddressTest, HostAndPort) {
    // A host of 127 characters is accepted and one of 128 is refused. Both strings are named
    // locals because the table keeps just their c_str() pointers, which must stay valid until the
    // loop ends.
    const std::string longest(127, 'a'), tooLong(128, 'a');
    const SAddressCase cases[] = {
        {"127.0.0.1", true, "127.0.0.1", 47630},
        {"127.0.0.1:5000", true, "127.0.0.1", 5000},
        {"keep.example:1", true, "keep.example", 1},
        {"keep.example:65535", true, "keep.example", 65535},
        {"keep.example:0", false, "", 0},
        {"keep.example:65536", false, "", 0},
        // Once cut to 16 bits this was port 1.
        {"keep.example:65537", false, "", 0},
        {"keep.example:99999999999999", false, "", 0},
        {"keep.example:", false, "", 0},
        {"keep.example:50a0", false, "", 0},
        {"keep.example:-5", false, "", 0},
        {"keep.example:80:81", false, "", 0},
        {longest.c_str(), true, longest.c_str(), 47630},
        {tooLong.c_str(), false, "", 0},
    };
    for (const SAddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string host, error;
        uint16_t port = 0;
        ASSERT_EQ(ParseSessionAddress(c.text, host, port, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Gives each test a fresh Lua state, because the session list the transport works from is the Lua
// global mp_sessions. The transports are locals of the test bodies, so they are destroyed before
// TearDown closes the state.
class DirectTransportTest : public ::testing::Test {
protected:
    void SetUp() override { L = CreateScriptState(); }
    void TearDown() override {
        lua_close(L);
        g_pScriptState = nullptr;
    }
    // A failed ASSERT_EQ returns from Run alone; the test that called it carries on with whatever
    // the chunk left behind.
    void Run(const char* chunk) { ASSERT_EQ(luaL_dostring_(chunk), 0); }
    int luaL_dostring_(const char* chunk) {
        if (luaL_loadstring(L, chunk) != 0) return 1;
        return lua_pcall(L, 0, 0, 0);
    }
    // The marker keeps a field that is absent apart from one that holds an empty text.
    std::string Text(int index, const char* field) {
        std::string out;
        return UIGetSessionText(index, field, out) ? out : "<absent>";
    }
    lua_State* L = nullptr;
};

TEST_F(DirectTransportTest, AddsItsEntryAtTheListsLength) {
    {
        // With no sessions the list's length is 0, so the entry lands at index 0. Lua counts a
        // list from 1, which is why the session count is still 0.
        CDirectTransport transport;
        EXPECT_EQ(Text(0, "name"), "direct");
        EXPECT_EQ(UIGetSessionCount(), 0);
    }
    // Two sessions give the length 2, so the new entry takes the place of 'second' at index 2. Its
    // port 5 is gone too: the entry is replaced whole, not merged.
    Run("mp_sessions = { {name = 'first'}, {name = 'second', port = 5} }");
    CDirectTransport transport;
    EXPECT_EQ(Text(1, "name"), "first");
    EXPECT_EQ(Text(2, "name"), "direct");
    int32_t port = 0;
    EXPECT_FALSE(UIGetSessionNumber(2, "port", port));
    EXPECT_TRUE(transport.IsLoggedIn());
}

TEST_F(DirectTransportTest, WhatLeavesItInactive) {
    test::LogCapture log;
    CDirectTransport transport;
    // One reason for each entry: a port above 65535, port 0, room for 0 players, no name at all,
    // and a host under .invalid, a domain reserved so that it does not resolve. The list is
    // written after the transport is made, so it replaces the one holding the "direct" entry.
    Run("mp_sessions = { {name = '127.0.0.1:70000'}, {name = '127.0.0.1', port = 0, max_players = 6},"
        " {port = 47630, max_players = 0}, {}, {name = 'no-such-host.invalid'} }");
    transport.Join(1, "Wren");
    EXPECT_FALSE(transport.IsActive());
    EXPECT_TRUE(log.Contains("the port is not a number in 1..65535"));
    transport.Host(2, "Host");
    EXPECT_FALSE(transport.IsActive());
    transport.Host(3, "Host");
    EXPECT_FALSE(transport.IsActive());
    transport.Join(4, "Wren");
    EXPECT_FALSE(transport.IsActive());
    transport.Join(5, "Wren");
    EXPECT_FALSE(transport.IsActive());
    CSessionEvent event;
    EXPECT_FALSE(transport.Service(event));
}

TEST_F(DirectTransportTest, CloseOnAnIdleTransportDoesNothing) {
    CDirectTransport transport;
    transport.Close();
    transport.Close();
    EXPECT_FALSE(transport.IsActive());
    EXPECT_FALSE(transport.IsHosting());
    CSessionEvent event;
    EXPECT_FALSE(transport.Service(event));
}

// Services every transport and keeps what each delivered, so that waiting on one loses nothing of
// another. Waits are bounded by a count of turns, not by time.
class CEventPump {
public:
    // Members are initialised in the order they are declared, so m_transports is filled before its
    // size is used for m_events. Swapping the two declarations would read the size of a vector not
    // yet built.
    explicit CEventPump(std::vector<CDirectTransport*> transports) : m_transports(std::move(transports)), m_events(m_transports.size()) {}

    // Hands out the oldest kept event of the wanted kind and leaves other kinds queued, so it says
    // nothing about the order between kinds. If the event does not come, 20000 turns of 500
    // microseconds make about 10 seconds of sleep before it gives up.
    bool Await(CDirectTransport& watched, CSessionEvent::EKind kind, CSessionEvent& out) {
        const size_t w = Index(watched);
        for (int turn = 0; turn < 20000; ++turn) {
            auto& mine = m_events[w];
            for (auto it = mine.begin(); it != mine.end(); ++it)
                if (it->m_nKind == kind) {
                    out = std::move(*it);
                    // Erasing invalidates the deque's iterators, so the event is moved out first
                    // and the loop is left at once.
                    mine.erase(it);
                    return true;
                }
            // Both ends need servicing for a connection to progress, so each turn gives every
            // transport one call, which yields at most one event.
            for (size_t i = 0; i < m_transports.size(); ++i) {
                CSessionEvent event;
                if (m_transports[i]->Service(event)) m_events[i].push_back(std::move(event));
            }
            usleep(500);
        }
        return false;
    }

private:
    // The transport must be one of those given to the constructor; any other would be looked up in
    // the first one's queue.
    size_t Index(CDirectTransport& t) const {
        for (size_t i = 0; i < m_transports.size(); ++i)
            if (m_transports[i] == &t) return i;
        return 0;
    }
    // Not owned: the transports must outlive the pump. Slot i here matches queue i in m_events.
    std::vector<CDirectTransport*> m_transports;
    std::vector<std::deque<CSessionEvent>> m_events;
};

TEST_F(DirectTransportTest, HostAndClientOverLoopback) {
    const int port = test::FreeUdpPort();
    ASSERT_GT(port, 0);
    // Each adds its "direct" entry at the list's length: the sessions are written afterwards.
    CDirectTransport host, client, late;
    Run(("mp_sessions = { {port = " + std::to_string(port) + ", max_players = 2}, {name = '127.0.0.1:" +
         std::to_string(port) + "'} }").c_str());
    CEventPump pump({&host, &client, &late});
    host.Host(1, "Host");
    ASSERT_TRUE(host.IsActive());
    EXPECT_TRUE(host.IsHosting());
    client.Join(2, "Wren");
    // Nothing has been serviced yet, so being active means that the attempt has begun, not that
    // the peers are connected.
    ASSERT_TRUE(client.IsActive());
    CSessionEvent hostSide, clientSide;
    ASSERT_TRUE(pump.Await(host, CSessionEvent::kConnect, hostSide));
    ASSERT_NE(hostSide.m_pPeer, nullptr);
    CSessionPeer* toClient = hostSide.m_pPeer;
    ASSERT_TRUE(pump.Await(client, CSessionEvent::kConnect, clientSide));
    ASSERT_NE(clientSide.m_pPeer, nullptr);
    char address[64];
    clientSide.m_pPeer->GetHostAddress(address, sizeof address);
    EXPECT_STREQ(address, "127.0.0.1");

    // Send takes ownership of the packet, so a new one is made for each send below. A result of 0
    // means it was accepted.
    auto packet = std::make_unique<CSessionPacket>();
    packet->m_nFlags = CSessionPacket::kReliable;
    packet->m_data = {7, 0, 1, 2};
    EXPECT_EQ(toClient->Send(std::move(packet), CSessionEvent::kControlChannel), 0);
    ASSERT_TRUE(pump.Await(client, CSessionEvent::kReceive, clientSide));
    EXPECT_EQ(clientSide.m_nChannel, CSessionEvent::kControlChannel);
    ASSERT_NE(clientSide.m_pPacket, nullptr);
    EXPECT_EQ(clientSide.m_pPacket->m_data, (std::vector<uint8_t>{7, 0, 1, 2}));
    // The packet arrived inside the event, so the peer's own receive queue holds nothing.
    EXPECT_EQ(clientSide.m_pPeer->ReceiveSize(), 0);
    EXPECT_EQ(clientSide.m_pPeer->Receive(), nullptr);

    // Refused while joining is closed, the existing connection kept.
    host.SetAllowJoin(false);
    Run(("mp_sessions[3] = {name = '127.0.0.1:" + std::to_string(port) + "'}").c_str());
    late.Join(3, "Tamsin");
    CSessionEvent refused, lateSide;
    // The host still gets a connect event for a refused newcomer, but with a null peer. Code that
    // handles kConnect must check m_pPeer before using it.
    ASSERT_TRUE(pump.Await(host, CSessionEvent::kConnect, refused));
    EXPECT_EQ(refused.m_pPeer, nullptr);
    ASSERT_TRUE(pump.Await(late, CSessionEvent::kDisconnect, lateSide));
    packet = std::make_unique<CSessionPacket>();
    packet->m_data = {1};
    EXPECT_EQ(toClient->Send(std::move(packet), CSessionEvent::kDataChannel), 0);
    ASSERT_TRUE(pump.Await(client, CSessionEvent::kReceive, clientSide));
    EXPECT_EQ(clientSide.m_nChannel, CSessionEvent::kDataChannel);

    // A disconnected peer sends nothing.
    toClient->Disconnect();
    packet = std::make_unique<CSessionPacket>();
    packet->m_data = {1};
    EXPECT_NE(toClient->Send(std::move(packet), CSessionEvent::kDataChannel), 0);
    ASSERT_TRUE(pump.Await(client, CSessionEvent::kDisconnect, clientSide));
    client.Close();
    host.Close();
    EXPECT_FALSE(host.IsActive());
}

}  // namespace
