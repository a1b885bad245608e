#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "net/session_transport.h"

namespace test {

class CMemoryTransport;

// Every packet any in-memory transport sent, in order, for tests that check what crossed the wire.
struct SMemoryPacket {
    std::string m_from;  // the sending transport's label
    std::string m_to;
    uint8_t m_nChannel = 0;
    uint32_t m_nFlags = 0;
    std::vector<uint8_t> m_data;
};

// The wire between in-memory transports: one host at a time, any number of clients.
struct CMemoryNetwork {
    std::vector<SMemoryPacket> m_sent;
    CMemoryTransport* m_pHost = nullptr;

    // The control packet types sent from one transport to another, in order.
    std::vector<int> ControlTypes(const std::string& from, const std::string& to) const;
};

class CMemoryPeer final : public CSessionPeer {
public:
    explicit CMemoryPeer(CMemoryTransport& owner) : m_owner(owner) {}
    int Send(std::unique_ptr<CSessionPacket> packet, uint8_t channel) override;
    const CSessionPacket* Receive() override { return nullptr; }
    int ReceiveSize() override { return 0; }
    void Disconnect() override;
    void GetHostAddress(char* buffer, size_t length) override;

    CMemoryTransport& m_owner;
    // The object that stands for this side on the remote transport; nullptr once disconnected.
    CMemoryPeer* m_pRemote = nullptr;
};

// A transport over the in-memory network: events go into the other side's queue at once and come
// out of Service one at a time, as a real transport hands them over.
class CMemoryTransport final : public CSessionTransport {
public:
    CMemoryTransport(CMemoryNetwork& network, std::string label);
    ~CMemoryTransport() override;

    void Join(int sessionIndex, const char* playerName) override;
    bool IsActive() override { return m_bActive; }
    void Host(int sessionIndex, const char* playerName) override;
    bool Service(CSessionEvent& event) override;
    void Close() override;
    void QuerySessionInfo(int sessionIndex) override {}
    void SetAllowJoin(bool allow) override { m_bAllowJoin = allow; }
    void SetName(const char* text) override {}
    bool IsLoggedIn() override { return true; }

    // A connection from this transport to another (as Join makes to the host); answers this side's
    // peer. Both sides get a connect event.
    CMemoryPeer* ConnectTo(CMemoryTransport& other);
    // The connection drops without an orderly goodbye: both sides get a disconnect event.
    void LoseConnection(CMemoryPeer* peer);
    void Push(CSessionEvent event) { m_events.push_back(std::move(event)); }
    bool AllowsJoin() const { return m_bAllowJoin; }

    CMemoryNetwork& m_network;
    const std::string m_label;

private:
    CMemoryPeer* NewPeer();
    void QueueDisconnect(CMemoryPeer* peer);

    std::vector<std::unique_ptr<CMemoryPeer>> m_peers;
    std::deque<CSessionEvent> m_events;
    bool m_bActive = false;
    bool m_bAllowJoin = true;
};

}  // namespace test
