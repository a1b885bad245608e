/*
 * Carries packets and connection events between transports in one process by putting them straight
 * into the receiver's queue, which Service empties one event at a time. Host registers a transport
 * as the network's host; Join reaches it through ConnectTo, which makes a peer on each side and
 * links the two through m_pRemote. That link is the connection: whichever side ends it clears both
 * ends. Peers stay in their transport's list until it is destroyed, so a queued event's peer
 * pointer outlives the disconnect.
 */
#include "net/memory_transport.h"

#include <cstdio>

#include "ui/script_calls/session_script_calls.h"

namespace test {

// The type is the packet's first two bytes, low byte first: 05 01 reads as 5 | 1 << 8 = 261.
// Shorter packets are skipped.
std::vector<int> CMemoryNetwork::ControlTypes(const std::string& from, const std::string& to) const {
    std::vector<int> types;
    for (const SMemoryPacket& p : m_sent)
        if (p.m_from == from && p.m_to == to && p.m_nChannel == CSessionEvent::kControlChannel && p.m_data.size() >= 2)
            types.push_back(p.m_data[0] | (p.m_data[1] << 8));
    return types;
}

int CMemoryPeer::Send(std::unique_ptr<CSessionPacket> packet, uint8_t channel) {
    if (!m_pRemote || !packet) return -1;
    // The log copies the data here, before the packet itself is moved into the event.
    m_owner.m_network.m_sent.push_back({m_owner.m_label, m_pRemote->m_owner.m_label, channel, packet->m_nFlags, packet->m_data});
    CSessionEvent event;
    event.m_nKind = CSessionEvent::kReceive;
    // The receiver must see its own peer object, not the sender's.
    event.m_pPeer = m_pRemote;
    event.m_nChannel = channel;
    event.m_pPacket = std::move(packet);
    m_pRemote->m_owner.Push(std::move(event));
    return 0;
}

void CMemoryPeer::Disconnect() {
    if (!m_pRemote) return;
    // Kept in a local because the event below needs it after both links are cleared. Cleared links
    // also make a second call from either end do nothing.
    CMemoryPeer* remote = m_pRemote;
    m_pRemote = nullptr;
    remote->m_pRemote = nullptr;
    // Both ends learn of an orderly disconnect, as ENet reports it once it is acknowledged.
    CSessionEvent there;
    there.m_nKind = CSessionEvent::kDisconnect;
    there.m_pPeer = remote;
    remote->m_owner.Push(std::move(there));
    CSessionEvent here;
    here.m_nKind = CSessionEvent::kDisconnect;
    here.m_pPeer = this;
    m_owner.Push(std::move(here));
}

void CMemoryPeer::GetHostAddress(char* buffer, size_t length) {
    if (buffer && length) std::snprintf(buffer, length, "%s", m_pRemote ? m_pRemote->m_owner.m_label.c_str() : "");
}

CMemoryTransport::CMemoryTransport(CMemoryNetwork& network, std::string label) : m_network(network), m_label(std::move(label)) {}

// Unlike Close, this queues no disconnect event; the other side's peers just lose their link.
CMemoryTransport::~CMemoryTransport() {
    // Nothing of ours may stay reachable from the other transports.
    for (auto& peer : m_peers)
        if (peer->m_pRemote) peer->m_pRemote->m_pRemote = nullptr;
    if (m_network.m_pHost == this) m_network.m_pHost = nullptr;
}

CMemoryPeer* CMemoryTransport::NewPeer() {
    m_peers.push_back(std::make_unique<CMemoryPeer>(*this));
    return m_peers.back().get();
}

void CMemoryTransport::Join(int sessionIndex, const char* playerName) {
    std::string address;
    // The session entry must have a name, but its value picks no host: the registered one is used.
    if (m_bActive || !UIGetSessionText(sessionIndex, "name", address) || !m_network.m_pHost) return;
    m_bActive = true;
    ConnectTo(*m_network.m_pHost);
}

void CMemoryTransport::Host(int sessionIndex, const char* playerName) {
    int32_t port = 0, maxPlayers = 0;
    UIGetSessionNumber(sessionIndex, "port", port);
    UIGetSessionNumber(sessionIndex, "max_players", maxPlayers);
    // The player limit is only tested for zero here; ConnectTo does not count peers against it.
    if (m_bActive || port == 0 || maxPlayers == 0) return;
    m_bActive = true;
    m_network.m_pHost = this;
}

CMemoryPeer* CMemoryTransport::ConnectTo(CMemoryTransport& other) {
    CMemoryPeer* here = NewPeer();
    CSessionEvent connected;
    connected.m_nKind = CSessionEvent::kConnect;
    connected.m_pPeer = here;
    if (!other.m_bAllowJoin) {
        // Refused at once: the host reports a connect without a peer, the joiner a disconnect.
        CSessionEvent refused;
        refused.m_nKind = CSessionEvent::kConnect;
        other.Push(std::move(refused));
        CSessionEvent gone;
        gone.m_nKind = CSessionEvent::kDisconnect;
        gone.m_pPeer = here;
        Push(std::move(gone));
        // This peer never got a remote, so Send on it returns -1.
        return here;
    }
    CMemoryPeer* there = other.NewPeer();
    here->m_pRemote = there;
    there->m_pRemote = here;
    Push(std::move(connected));
    CSessionEvent arrived;
    arrived.m_nKind = CSessionEvent::kConnect;
    arrived.m_pPeer = there;
    other.Push(std::move(arrived));
    return here;
}

void CMemoryTransport::QueueDisconnect(CMemoryPeer* peer) {
    CSessionEvent event;
    event.m_nKind = CSessionEvent::kDisconnect;
    event.m_pPeer = peer;
    // Goes to the queue of the peer's owner, which is often not this transport.
    peer->m_owner.Push(std::move(event));
}

void CMemoryTransport::LoseConnection(CMemoryPeer* peer) {
    if (!peer || !peer->m_pRemote) return;
    CMemoryPeer* remote = peer->m_pRemote;
    peer->m_pRemote = nullptr;
    remote->m_pRemote = nullptr;
    QueueDisconnect(peer);
    QueueDisconnect(remote);
}

bool CMemoryTransport::Service(CSessionEvent& event) {
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void CMemoryTransport::Close() {
    for (auto& peer : m_peers) {
        if (!peer->m_pRemote) continue;
        CMemoryPeer* remote = peer->m_pRemote;
        peer->m_pRemote = nullptr;
        remote->m_pRemote = nullptr;
        QueueDisconnect(remote);
    }
    // What was queued for this side goes with the connections, as a closed ENet host drops it.
    m_events.clear();
    m_bActive = false;
    // A closing client must leave another transport's host registration alone.
    if (m_network.m_pHost == this) m_network.m_pHost = nullptr;
}

}  // namespace test
