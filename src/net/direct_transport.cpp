/*
 * Runs a direct session over ENet, either as host or as a client with one server. Host or Join
 * creates the ENet host; the caller then calls Service repeatedly, which turns one ENet event at a
 * time into a session event, until Close ends the session. The transport owns a wrapper for each
 * mapped ENet peer and hands out plain pointers to it. A wrapper that is dropped moves to
 * m_retired and lives until the next Service call, so the pointer in a disconnect event can still
 * be used while that event is handled.
 */
#include "net/direct_transport.h"

#include <SDL_log.h>

#include <cstring>

#include <enet/enet.h>

#include "ui/script_calls/session_script_calls.h"

namespace {

constexpr size_t kChannels = 2;
// Counts for one wait, not for the whole of Close: a full second without an event ends the loop
// there.
constexpr enet_uint32 kCloseWaitMs = 1000;
// A peer that never goes quiet must not hold Close forever.
constexpr int kMaxCloseEvents = 256;

}  // namespace

// Splits "host:port" at the first colon. "example:7000" gives port 7000, "example" the default
// port, while "example:" and "example:0" are refused. An empty host passes here and is turned down
// in Connect. The host may already be set when false comes back.
bool ParseSessionAddress(std::string_view text, std::string& host, uint16_t& port, std::string& error) {
    if (text.size() > kMaxSessionAddress) {
        error = "longer than 127 characters";
        return false;
    }
    const size_t colon = text.find(':');
    host.assign(text.substr(0, colon));
    port = kDefaultSessionPort;
    if (colon == std::string_view::npos) return true;
    const std::string_view digits = text.substr(colon + 1);
    uint32_t value = 0;
    for (const char c : digits) {
        // Tested before the multiplication, so the value stays at or below 655359 and cannot wrap,
        // however many digits follow. "700001" stops at its sixth digit with 70000 and is set to
        // 0, which the range test below refuses.
        if (c < '0' || c > '9' || value > 65535) {
            value = 0;
            break;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (digits.empty() || value < 1 || value > 65535) {
        error = "the port is not a number in 1..65535";
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// Both pointers are borrowed: ENet's host owns the peer, and this object frees neither.
CDirectPeer::CDirectPeer(_ENetHost* host, _ENetPeer* peer) : m_pHost(host), m_pPeer(peer) {}

CDirectPeer::~CDirectPeer() = default;

int CDirectPeer::Send(std::unique_ptr<CSessionPacket> packet, uint8_t channel) {
    if (!m_pPeer || !packet) return -1;
    const enet_uint32 flags = (packet->m_nFlags & CSessionPacket::kReliable) ? ENET_PACKET_FLAG_RELIABLE : 0;
    // ENet copies the data, so the session packet can be freed on return, whether or not the send
    // worked.
    ENetPacket* out = enet_packet_create(packet->m_data.data(), packet->m_data.size(), flags);
    if (!out) return -1;
    if (enet_peer_send(m_pPeer, channel, out) < 0) {
        // ENet keeps only the packets it queued.
        if (out->referenceCount == 0) enet_packet_destroy(out);
        return -1;
    }
    return 0;
}

// The packet stays owned by the queue; the pointer is good until PopReceived removes it.
const CSessionPacket* CDirectPeer::Receive() { return m_receiveQueue.empty() ? nullptr : m_receiveQueue.front().get(); }

int CDirectPeer::ReceiveSize() {
    return m_receiveQueue.empty() ? 0 : static_cast<int>(m_receiveQueue.front()->m_data.size());
}

void CDirectPeer::PopReceived() {
    if (m_receiveQueue.empty()) return;
    m_receiveQueue.pop_front();
    --m_nReceiveCount;
}

void CDirectPeer::Disconnect() {
    // After what is queued for the peer, so that a refusal still reaches it.
    if (m_pPeer) enet_peer_disconnect_later(m_pPeer, 0);
    // From here on Send returns -1 and a second Disconnect does nothing.
    m_pPeer = nullptr;
}

void CDirectPeer::GetHostAddress(char* buffer, size_t length) {
    if (!buffer || length == 0) return;
    buffer[0] = '\0';
    // The buffer ends up holding a string in either case, an empty one when there is no peer or
    // the lookup fails.
    if (m_pPeer && enet_address_get_host_ip(&m_pPeer->address, buffer, length) != 0) buffer[0] = '\0';
}

// Only starts the connection. True means ENet has a peer for the attempt; whether the server
// answers shows up later as an event from Service.
bool CDirectPeer::Connect(const char* address) {
    std::string host, error;
    uint16_t port = 0;
    if (!ParseSessionAddress(address ? address : "", host, port, error)) {
        // Cut to 127 characters because the text may have been refused for its length.
        SDL_Log("Direct session address \"%.127s\" refused: %s", address ? address : "", error.c_str());
        return false;
    }
    ENetAddress target{};
    if (host.empty() || enet_address_set_host(&target, host.c_str()) != 0) {
        SDL_Log("Direct session host \"%s\" not found", host.c_str());
        return false;
    }
    target.port = port;
    m_pPeer = enet_host_connect(m_pHost, &target, kChannels, 0);
    return m_pPeer != nullptr;
}

// Appends one session entry, using the current count as its index, even when ENet did not start;
// Join and Host check m_bEnetReady themselves.
CDirectTransport::CDirectTransport() {
    m_bEnetReady = enet_initialize() == 0;
    if (!m_bEnetReady) SDL_Log("ENet could not be initialised");
    const int index = UIGetSessionCount();
    UINewSessionEntry(index);
    UISetSessionText(index, "name", "direct");
}

CDirectTransport::~CDirectTransport() {
    // Wrappers go before the host, whose destruction frees the ENet peers they point to, and ENet
    // itself is shut down last. The other side is not told here; Close does that.
    m_peers.clear();
    m_retired.clear();
    if (m_pHost) enet_host_destroy(m_pHost);
    if (m_bEnetReady) enet_deinitialize();
}

void CDirectTransport::Join(int sessionIndex, const char* playerName) {
    if (!m_bEnetReady || IsActive()) return;
    std::string address;
    if (!UIGetSessionText(sessionIndex, "name", address)) return;
    // No address to listen on and room for one peer, the server.
    m_pHost = enet_host_create(nullptr, 1, kChannels, 0, 0);
    if (!m_pHost) {
        SDL_Log("ENet host for joining could not be made");
        return;
    }
    auto peer = std::make_unique<CDirectPeer>(m_pHost, nullptr);
    if (!peer->Connect(address.c_str())) {
        // Without this IsActive would stay true and block a later attempt.
        enet_host_destroy(m_pHost);
        m_pHost = nullptr;
        return;
    }
    // Taken before the move below, which leaves peer empty.
    m_pServerPeer = peer.get();
    m_peers[peer->GetEnetPeer()] = std::move(peer);
}

bool CDirectTransport::IsActive() { return m_pHost != nullptr || m_pServerPeer != nullptr; }

void CDirectTransport::Host(int sessionIndex, const char* playerName) {
    if (!m_bEnetReady || IsActive()) return;
    int32_t port = 0, maxPlayers = 0;
    UIGetSessionNumber(sessionIndex, "port", port);
    UIGetSessionNumber(sessionIndex, "max_players", maxPlayers);
    // Zero also stands for a number the entry did not supply, so this returns without a log line;
    // values out of range are logged below.
    if (port == 0 || maxPlayers == 0) return;
    if (port < 1 || port > 65535 || maxPlayers < 0) {
        SDL_Log("Direct session port %d or player limit %d not usable", port, maxPlayers);
        return;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = static_cast<enet_uint16>(port);
    m_pHost = enet_host_create(&address, static_cast<size_t>(maxPlayers), kChannels, 0, 0);
    if (!m_pHost) {
        SDL_Log("Direct session could not be hosted on port %d", port);
        return;
    }
    m_bHosting = true;
}

bool CDirectTransport::Service(CSessionEvent& event) {
    // Frees the wrappers dropped since the last call, even when no host is left, so callers must
    // not keep a peer pointer past this point.
    m_retired.clear();
    if (!m_pHost) return false;
    ENetEvent enetEvent;
    // A wait of 0 makes this a poll: it returns at once, with one event at most, so the caller
    // repeats until it gets false.
    if (enet_host_service(m_pHost, &enetEvent, 0) <= 0) return false;
    HandleEnetEvent(&enetEvent, event);
    return true;
}

void CDirectTransport::HandleEnetEvent(const void* enetEvent, CSessionEvent& event) {
    const ENetEvent& e = *static_cast<const ENetEvent*>(enetEvent);
    event = CSessionEvent{};
    event.m_nChannel = e.channelID;
    event.m_nValue = e.data;
    const auto mapped = m_peers.find(e.peer);
    event.m_pPeer = mapped != m_peers.end() ? mapped->second.get() : nullptr;
    switch (e.type) {
    case ENET_EVENT_TYPE_CONNECT:
        event.m_nKind = CSessionEvent::kConnect;
        if (!m_bHosting) {
            // Join has normally mapped the server's peer already, so a new wrapper is made only if
            // none is found.
            if (!event.m_pPeer) {
                auto peer = std::make_unique<CDirectPeer>(m_pHost, e.peer);
                event.m_pPeer = peer.get();
                m_peers[e.peer] = std::move(peer);
            }
            m_pServerPeer = static_cast<CDirectPeer*>(event.m_pPeer);
        } else if (m_bAllowJoin) {
            auto peer = std::make_unique<CDirectPeer>(m_pHost, e.peer);
            event.m_pPeer = peer.get();
            m_peers[e.peer] = std::move(peer);
        } else {
            // The caller still gets a connect event, but with a null peer, and must check for
            // that. ENet raises no disconnect event after this call.
            enet_peer_disconnect_now(e.peer, 0);
            event.m_pPeer = nullptr;
        }
        break;
    case ENET_EVENT_TYPE_DISCONNECT:
        event.m_nKind = CSessionEvent::kDisconnect;
        if (event.m_pPeer) {
            // Clears the wrapper's ENet pointer before it is retired, so a late Send through it
            // fails instead of reaching a peer slot ENet may reuse.
            static_cast<CDirectPeer*>(event.m_pPeer)->Disconnect();
            RetirePeer(e.peer);
        }
        break;
    case ENET_EVENT_TYPE_RECEIVE: {
        event.m_nKind = CSessionEvent::kReceive;
        auto packet = std::make_unique<CSessionPacket>();
        packet->m_nFlags = e.packet->flags;
        // Copied because the ENet packet is destroyed just below. The packet leaves in the event;
        // it is not put in the peer's receive queue here.
        packet->m_data.assign(e.packet->data, e.packet->data + e.packet->dataLength);
        event.m_pPacket = std::move(packet);
        enet_packet_destroy(e.packet);
        break;
    }
    default: event.m_nKind = CSessionEvent::kNone; break;
    }
}

void CDirectTransport::RetirePeer(_ENetPeer* enetPeer) {
    const auto it = m_peers.find(enetPeer);
    if (it == m_peers.end()) return;
    // Must come before the move, which empties the map entry; otherwise m_pServerPeer would dangle
    // after the next Service.
    if (it->second.get() == m_pServerPeer) m_pServerPeer = nullptr;
    m_retired.push_back(std::move(it->second));
    m_peers.erase(it);
}

void CDirectTransport::Close() {
    for (auto& [enetPeer, peer] : m_peers) {
        peer->Disconnect();
        // Retired rather than destroyed, so pointers the caller still holds stay valid until the
        // next Service.
        m_retired.push_back(std::move(peer));
    }
    m_peers.clear();
    m_pServerPeer = nullptr;
    if (m_pHost) {
        ENetEvent e;
        // Servicing the host is what sends the queued data and the disconnects. The loop ends
        // after a quiet second, an error or 256 events, and none of these events reaches the
        // caller.
        for (int events = 0; events < kMaxCloseEvents && enet_host_service(m_pHost, &e, kCloseWaitMs) > 0; ++events)
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        enet_host_destroy(m_pHost);
        m_pHost = nullptr;
    }
    // A later Join relies on this being false to take its connect event as the server's.
    m_bHosting = false;
}
