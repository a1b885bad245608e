#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/memory_transport.h"
#include "net/dp_wrapper.h"

struct lua_State;

namespace test {

// Sessions over the in-memory network, each side with its own mp_sessions entry in the one script
// state: the host's at index 1, the clients' after it.
class SessionTest : public ::testing::Test {
protected:
    struct SSide {
        std::unique_ptr<DPWrapper> m_wrapper;
        CMemoryTransport* m_pTransport = nullptr;
        int m_nIndex = -1;
        DPWrapper* operator->() const { return m_wrapper.get(); }
    };

    void SetUp() override;
    void TearDown() override;

    // A host of entry 1 whose own player (id 1, "Host") exists.
    SSide& StartHost(const char* password = "", int flags = 1);
    // A client of its own entry that has opened the session (state 2).
    SSide& OpenClient(const std::string& label, const char* password = "");
    // Connect until the join has an answer; the host is serviced in between.
    int Join(SSide& client, const char* name = "");
    // A client that joined and created its player under the name.
    SSide& JoinedClient(const std::string& label, const char* name, const char* password = "");
    // Services every side until none has an event left.
    void Pump();

    std::vector<std::string> Names(const DPWrapper& wrapper) const;
    // Packets from one label to another on a channel.
    std::vector<SMemoryPacket> Sent(const std::string& from, const std::string& to, int channel) const;

    lua_State* L = nullptr;
    CMemoryNetwork m_network;
    std::vector<std::unique_ptr<SSide>> m_sides;
    SSide* m_pHost = nullptr;
};

// A control packet's bytes.
std::vector<uint8_t> ControlBytes(uint16_t type, int32_t value = 0, const char* name = "", uint32_t flags = 0);
std::vector<uint8_t> DataBytes(int32_t from, int32_t to, const std::string& text);
// Sends bytes from a raw peer as a packet on a channel.
void SendRaw(CMemoryPeer* peer, uint8_t channel, std::vector<uint8_t> bytes, uint32_t flags = 0x200);

}  // namespace test
