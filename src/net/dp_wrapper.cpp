/*
 * Keeps a session's player table and join handshake on top of a replaceable transport, for host
 * and client alike. Service takes one transport event and HandleEvent sorts it: control packets
 * pass a check on type and sender, then change the table or the join state, while data packets are
 * queued for ReceiveData or relayed through SendData. A client joins by calling Connect again and
 * again, because Connect both handles an event and sends the join request once the host's metadata
 * has brought the nonce. The records hold plain pointers to peers that the transport owns, so they
 * are emptied before a transport is closed or deleted.
 */
#include "net/dp_wrapper.h"

#include <SDL_log.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <openssl/crypto.h>

#include "net/direct_transport.h"
#include "net/session_packets.h"
#include "net/session_transport.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

// At most 31 bytes are copied, which leaves room for the terminator: a 40-character name fills
// out[0..30] and ends at out[31]. A null text gives an empty name.
void CopyName(char (&out)[32], const char* text) {
    const size_t length = text ? strnlen(text, 31) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

// Passwords read from the session list are wiped once used.
struct SWipedText {
    std::string m_text;
    // The destructor runs on each way out of the function that holds the text, so early returns
    // wipe it too.
    ~SWipedText() {
        if (!m_text.empty()) OPENSSL_cleanse(m_text.data(), m_text.size());
    }
};

}  // namespace

DPWrapper::DPWrapper() { SDL_Log("Creating DPWrapper"); }

DPWrapper::~DPWrapper() {
    SDL_Log("Deallocating dpwrapper");
    m_players.clear();
    m_joiners.clear();
    m_pHostPeer = m_pServerPeer = nullptr;
    m_pTransport.reset();
}

// The list is fixed: it does not depend on the selected transport, and user goes through to the
// callback untouched.
void DPWrapper::EnumerateProviders(ProviderCallback callback, void* user) {
    if (!callback) return;
    callback(kTransportDirect, "", "", user);
    callback(kTransportLobby, "", "", user);
}

// Leaves the receive queue, join state, ids and transport kind as they are; callers reset what
// they need.
void DPWrapper::DropTransport() {
    m_players.clear();
    m_joiners.clear();
    m_pHostPeer = m_pServerPeer = nullptr;
    if (m_pTransport) {
        m_pTransport->Close();
        m_pTransport.reset();
    }
}

void DPWrapper::SelectTransport(int kind) {
    // Selecting the current kind again must not end a running session.
    if (kind == m_nTransportKind) return;
    DropTransport();
    // Set before anything is built, so the kind never names a transport that is not there.
    m_nTransportKind = kTransportNone;
    // The lobby transport is not built yet: kind 2 leaves none, like any unknown kind.
    if (kind == kTransportDirect) {
        m_pTransport = std::make_unique<CDirectTransport>();
        m_nTransportKind = kind;
    }
}

// Unlike SelectTransport, this replaces the transport even when the kind is the same. A null
// transport is recorded as kTransportNone whatever kind says.
void DPWrapper::UseTransport(std::unique_ptr<CSessionTransport> transport, int kind) {
    DropTransport();
    m_pTransport = std::move(transport);
    m_nTransportKind = m_pTransport ? kind : kTransportNone;
}

int DPWrapper::Open(int index, const char* gameType, int mode) {
    if (!m_pTransport) return kResultNoTransport;
    m_pTransport->SetName(gameType ? gameType : "");
    // Opening as host only marks the mode; hosting itself starts in Connect. The mark stays until
    // ReleaseSessions.
    if (mode & 2) {
        m_bHostMode = true;
        return kResultOk;
    }
    // With an active transport, or with index -1, nothing is joined and the call reports success
    // at once.
    if (!m_pTransport->IsActive() && index != -1) {
        m_nSessionIndex = index;
        m_players.clear();
        m_pTransport->Join(index, "");
        // Join returns no result, so the outcome is learned by polling Connect, which goes on from
        // this state.
        m_nJoinState = kJoinConnecting;
        return kResultPending;
    }
    return kResultOk;
}

// A client polls this until the result is no longer kResultPending. A join from idle runs: Join
// and -8, then -8 while the metadata and the host's answer are awaited, then 1 once accepted.
int DPWrapper::Connect(int index, int mode, const char* playerName) {
    if (!m_pTransport) return kResultNoTransport;
    // SendJoinRequest looks up the name and password under this index, so each poll of one join
    // has to pass the same index.
    m_nSessionIndex = index;
    if (mode & 2) {
        if (index < 0) return kResultNoTransport;
        m_pTransport->Host(index, playerName ? playerName : "");
        m_bHostMode = true;
        return kResultOk;
    }
    // One event is handled before the state is read, so an answer that arrives in this call
    // already shows in its result.
    if (m_nJoinState != kJoinDisconnected) Service();
    switch (m_nJoinState) {
    case kJoinIdle:
        m_pTransport->Join(index, playerName ? playerName : "");
        m_nJoinState = kJoinConnecting;
        return kResultPending;
    case kJoinDisconnected: return kResultNoTransport;
    case kJoinConnecting: SendJoinRequest(); return kResultPending;
    case kJoinRequested: return kResultPending;
    case kJoinJoined: return kResultOk;
    case kJoinRefused: return kResultWrongPassword;
    case kJoinRoomUnavailable: return kResultRoomUnavailable;
    default: return kResultFailed;
    }
}

// Handles at most one event and returns true if there was one, so a caller can loop until false.
// After a client's disconnect the transport is no longer asked.
bool DPWrapper::Service() {
    if (!m_pTransport || m_nJoinState == kJoinDisconnected) return false;
    CSessionEvent event;
    if (!m_pTransport->Service(event)) return false;
    HandleEvent(event);
    return true;
}

// The host mode picks the side. On a disconnect a host drops one player and carries on, while a
// client ends its whole session.
void DPWrapper::HandleEvent(CSessionEvent& event) {
    switch (event.m_nKind) {
    case CSessionEvent::kConnect:
        if (m_bHostMode) {
            // A refused connection comes without a peer: the metadata then goes to every player.
            if (event.m_pPeer) SendPlayerList(event.m_pPeer);
            SendMetadata(event.m_pPeer);
        } else {
            // The join request waits for the host's first metadata, which brings the nonce it
            // answers (Connect sends it). A client has one connection: the first one counts.
            if (!m_pServerPeer) m_pServerPeer = event.m_pPeer;
        }
        break;
    case CSessionEvent::kDisconnect:
        if (m_bHostMode) {
            // The host's own record has no peer: a disconnect without one names nobody.
            if (!event.m_pPeer) break;
            // Done apart from DestroyPlayer because a peer that never joined has no player. A
            // record left behind would pass its nonce and refusal count to a later peer at the
            // same address in memory.
            ForgetJoiner(event.m_pPeer);
            if (SSessionPlayer* player = FindPlayerOfPeer(event.m_pPeer)) DestroyPlayer(player->m_nId);
        } else {
            // The records go before Close, which may delete the peers they point to. The receive
            // queue is kept, so data that has arrived can still be read.
            m_players.clear();
            m_pHostPeer = m_pServerPeer = nullptr;
            m_bHostNonceKnown = false;
            if (m_pTransport) m_pTransport->Close();
            m_nJoinState = kJoinDisconnected;
            m_nSessionIndex = -1;
        }
        break;
    case CSessionEvent::kReceive:
        if (!event.m_pPacket) break;
        if (event.m_nChannel == CSessionEvent::kControlChannel)
            HandleControlPacket(event.m_pPeer, event.m_pPacket->m_data);
        else if (event.m_nChannel == CSessionEvent::kDataChannel)
            HandleDataPacket(event.m_pPeer, event.m_pPacket->m_nFlags, event.m_pPacket->m_data);
        break;
    default: break;
    }
}

bool DPWrapper::IsFromHost(CSessionPeer* peer) const {
    // Before a connection exists m_pServerPeer is null as well, so without this check a packet
    // with no peer would pass as the host's.
    if (!peer) return false;
    return m_pHostPeer ? peer == m_pHostPeer : peer == m_pServerPeer;
}

// Decides by role and sender which types are taken. The handlers rely on it: those that run on a
// host can count on a peer that is not null.
bool DPWrapper::TakesControlType(CSessionPeer* peer, uint16_t type) const {
    if (m_bHostMode)
        return peer && (type == kControlJoinRequest || type == kControlPlayerUpdate || type == kControlDestroyPlayer);
    switch (type) {
    case kControlMetadata:
    case kControlPlayerInfo:
    case kControlUpdateAcknowledged:
    case kControlJoinAccepted:
    case kControlDestroyPlayer: return IsFromHost(peer);
    case kControlJoinRefused: return IsFromHost(peer) || !peer;
    // Made by the lobby transport itself from the chat server's answer, never from the wire.
    case kControlRoomUnavailable:
    case kControlJoinFailed: return !peer;
    default: return false;
    }
}

// A packet must be readable, of a known type and allowed from its sender, in that order. One that
// fails is logged and dropped before any state changes.
void DPWrapper::HandleControlPacket(CSessionPeer* peer, std::span<const uint8_t> bytes) {
    SControlPacket packet;
    if (!ReadControlPacket(bytes, packet)) {
        SDL_Log("Dropped a control packet of %zu bytes: shorter than its type", bytes.size());
        return;
    }
    if (packet.m_nType < kControlMetadata || packet.m_nType > kControlDestroyPlayer) {
        SDL_Log("UNKNOWN PACKET: %d\n", packet.m_nType);
        return;
    }
    if (!TakesControlType(peer, packet.m_nType)) {
        SDL_Log("Dropped control packet %d: not taken from that peer", packet.m_nType);
        return;
    }
    switch (packet.m_nType) {
    case kControlMetadata:
        // The first metadata fixes the host peer; later ones only refresh the nonce and the player
        // count.
        if (!m_pHostPeer) m_pHostPeer = peer;
        m_hostNonce = packet.m_nonce;
        m_bHostNonceKnown = true;
        UISetSessionNumber(m_nSessionIndex, "players", packet.m_nPlayerCount);
        break;
    case kControlJoinRequest: HandleJoinRequest(peer, packet); break;
    case kControlPlayerInfo: HandlePlayerInfo(peer, packet); break;
    case kControlPlayerUpdate: HandlePlayerUpdate(peer, packet); break;
    case kControlUpdateAcknowledged: m_nOwnId = packet.m_nValue; break;
    case kControlJoinAccepted:
        // The id is stored before the state changes, so whoever sees kJoinJoined also finds a
        // valid own id.
        m_nOwnId = packet.m_nValue;
        m_nJoinState = kJoinJoined;
        break;
    case kControlJoinRefused: m_nJoinState = kJoinRefused; break;
    case kControlRoomUnavailable: m_nJoinState = kJoinRoomUnavailable; break;
    case kControlJoinFailed: m_nJoinState = kJoinFailed; break;
    case kControlDestroyPlayer:
        if (m_bHostMode) {
            // A peer may only take itself out of the session.
            const SSessionPlayer* sender = FindPlayerOfPeer(peer);
            if (!sender || sender->m_nId != packet.m_nValue) {
                SDL_Log("Dropped destroy packet for player %d: not the sending peer's player", packet.m_nValue);
                break;
            }
        }
        DestroyPlayer(packet.m_nValue);
        break;
    default: break;
    }
}

// Checks run from an existing player, through the password, to a free id. Only a failed password
// check counts towards the limit that disconnects the peer; a full session does not.
void DPWrapper::HandleJoinRequest(CSessionPeer* peer, const SControlPacket& packet) {
    if (FindPlayerOfPeer(peer)) {
        SDL_Log("Dropped join request: the peer has joined already");
        return;
    }
    SWipedText password;
    if (!UIGetSessionText(m_nSessionIndex, "password", password.m_text)) return;
    int32_t flags = 0;
    UIGetSessionNumber(m_nSessionIndex, "flags", flags);
    SJoiner& joiner = JoinerOf(peer);
    // Bit value 2 asks for the password check: flags 0x22 needs a proof, 0x20 does not.
    if (flags & 2) {
        SessionProof answer;
        // The text field carries raw proof bytes here, so it is copied whole and not as text that
        // ends at a zero.
        std::copy(packet.m_text.begin(), packet.m_text.end(), answer.begin());
        // A peer without a nonce has nothing its answer could be checked against, so it is refused
        // before the comparison.
        if (!joiner.m_bNonceMade || !CheckSessionPassword(password.m_text, joiner.m_nonce, answer)) {
            RefuseJoin(peer);
            // With a limit of 3, the first two refusals leave the peer connected and the third
            // disconnects it.
            if (++joiner.m_nRefusals >= kMaxRefusals) {
                SDL_Log("Disconnecting a peer after %d refused join requests", kMaxRefusals);
                // This erases the record that joiner refers to, so joiner must not be used from
                // here on.
                ForgetJoiner(peer);
                peer->Disconnect();
            }
            return;
        }
    }
    if (LowestFreeId() == 0) {
        SDL_Log("Join refused: all %d player ids are taken", kMaxPlayers);
        RefuseJoin(peer);
        return;
    }
    AcceptJoin(peer);
}

// The record is made first, so the list and the count sent next include the newcomer. The
// acceptance goes last: by then the client has been sent its own entry. The name stays empty until
// the client's player update.
void DPWrapper::AcceptJoin(CSessionPeer* peer) {
    int32_t id = 0;
    if (CreatePlayer(id, "", peer, 0) != kResultOk) {
        RefuseJoin(peer);
        return;
    }
    SendPlayerList(peer);
    SendMetadata(peer);
    SendControlValue(peer, kControlJoinAccepted, id);
}

// Only sends the answer; counting refusals and disconnecting are left to the caller.
void DPWrapper::RefuseJoin(CSessionPeer* peer) {
    SControlPacket packet;
    packet.m_nType = kControlJoinRefused;
    SendControl(peer, packet);
}

void DPWrapper::SendJoinRequest() {
    // Connect calls this on each poll, so it does nothing until the first metadata has named the
    // host and brought the nonce. The move to kJoinRequested below keeps the request from going
    // out twice.
    if (m_nJoinState != kJoinConnecting || !m_pHostPeer || !m_bHostNonceKnown) return;
    std::string name;
    SWipedText password;
    // If either text is not found, the state stays kJoinConnecting and the next poll tries again.
    if (!UIGetSessionText(m_nSessionIndex, "name", name) || !UIGetSessionText(m_nSessionIndex, "password", password.m_text))
        return;
    SControlPacket packet;
    packet.m_nType = kControlJoinRequest;
    packet.m_nValue = m_nSessionIndex;
    SetControlText(packet.m_name, name.c_str());
    // The password itself is not put in the packet, only a proof made from it and the host's
    // nonce.
    const SessionProof proof = ProveSessionPassword(password.m_text, m_hostNonce);
    std::copy(proof.begin(), proof.end(), packet.m_text.begin());
    SendControl(m_pHostPeer, packet);
    m_nJoinState = kJoinRequested;
}

void DPWrapper::HandlePlayerInfo(CSessionPeer* peer, const SControlPacket& packet) {
    // The range matches the ids LowestFreeId hands out, 1 to 6, which also caps a client's table
    // at six records.
    if (packet.m_nValue < 1 || packet.m_nValue > kMaxPlayers) return;
    SSessionPlayer* player = FindPlayer(packet.m_nValue);
    if (!player) {
        m_players.push_back(SSessionPlayer{});
        // Taken after the push, since growing the vector can move the records.
        player = &m_players.back();
        player->m_nId = packet.m_nValue;
        player->m_nSessionIndex = m_nSessionIndex;
    }
    CopyControlText(packet.m_name, player->m_szName);
    CopyControlText(packet.m_text, player->m_szAddress);
    // On a client this is the host's connection for each player, so SendData to any of them goes
    // through the host.
    player->m_pPeer = peer;
    player->m_nFlags = packet.m_nFlags;
}

void DPWrapper::HandlePlayerUpdate(CSessionPeer* peer, const SControlPacket& packet) {
    // The record is found by the connection and not by the id in the packet, so a peer can change
    // only its own player.
    SSessionPlayer* player = FindPlayerOfPeer(peer);
    if (!player) {
        SDL_Log("Dropped player update: the peer has no player");
        return;
    }
    CopyControlText(packet.m_name, player->m_szName);
    // A client cannot claim to be the host.
    player->m_nFlags = packet.m_nFlags & ~1u;
    SendControlValue(peer, kControlUpdateAcknowledged, player->m_nId);
    // Goes to every player with a peer. Each metadata packet is preceded by the player list, which
    // is how the new name reaches the others.
    SendMetadata(nullptr);
}

// A host adds a record and hands out a new id. A client makes no record: it sends its name and
// flags to the host, updates its own entry if the list has brought one, and returns the id the
// host gave it.
int DPWrapper::CreatePlayer(int32_t& id, const char* name, CSessionPeer* peer, uint32_t flags) {
    if (m_bHostMode) {
        id = LowestFreeId();
        // Id 0 means none: a seventh player gets no record.
        if (id == 0) {
            SDL_Log("No player id left for a new player");
            return kResultFailed;
        }
        SSessionPlayer player;
        player.m_nId = id;
        CopyName(player.m_szName, name);
        player.m_nSessionIndex = m_nSessionIndex;
        player.m_nFlags = flags;
        player.m_pPeer = peer ? peer : m_pHostPeer;
        // Marks a peer that is not the player's own, so that FindPlayerOfPeer skips the record and
        // DestroyPlayer does not disconnect the peer.
        player.m_bSharedHostPeer = peer == nullptr;
        m_players.push_back(player);
        StorePlayerCount();
        // Bit 0 marks the host's own player. Until this is set the local id is -1, and
        // HandleDataPacket queues all accepted data instead of relaying it.
        if (flags & 1) m_nLocalPlayerId = id;
        return kResultOk;
    }
    if (m_pHostPeer) {
        SControlPacket packet;
        packet.m_nType = kControlPlayerUpdate;
        packet.m_nValue = m_nOwnId;
        SetControlText(packet.m_name, name);
        char address[32] = {};
        m_pHostPeer->GetHostAddress(address, sizeof address);
        SetControlText(packet.m_text, address);
        packet.m_nFlags = flags;
        SendControl(m_pHostPeer, packet);
        if (SSessionPlayer* own = FindPlayer(m_nOwnId)) {
            CopyName(own->m_szName, name);
            own->m_nSessionIndex = m_nSessionIndex;
            own->m_nFlags = flags;
            own->m_pPeer = m_pHostPeer;
        }
        id = m_nOwnId;
        m_nLocalPlayerId = m_nOwnId;
        return kResultOk;
    }
    SDL_Log("Invalid create player settings");
    return kResultOk;
}

int DPWrapper::DestroyPlayer(int32_t id) {
    const auto it = std::find_if(m_players.begin(), m_players.end(), [id](const SSessionPlayer& p) { return p.m_nId == id; });
    // An unknown id counts as success, so a disconnect event that follows a removal finds nothing
    // left to do.
    if (it == m_players.end()) return kResultOk;
    // Read before the erase, which makes the iterator invalid.
    CSessionPeer* peer = it->m_pPeer;
    const bool ownPeer = peer && !it->m_bSharedHostPeer;
    m_players.erase(it);
    // Only a host closes the connection. On a client the records point to the one connection to
    // the host, which has to outlive a single player's removal.
    if (m_bHostMode && ownPeer) {
        ForgetJoiner(peer);
        peer->Disconnect();
    }
    StorePlayerCount();
    for (const SSessionPlayer& player : m_players) {
        if (!player.m_pPeer) continue;
        SDL_Log("Send player destory packet\n");
        SendControlValue(player.m_pPeer, kControlDestroyPlayer, id);
    }
    return kResultOk;
}

void DPWrapper::HandleDataPacket(CSessionPeer* peer, uint32_t flags, std::span<const uint8_t> bytes) {
    int32_t from = 0, to = 0;
    std::span<const uint8_t> data;
    if (!ReadDataPacket(bytes, from, to, data)) {
        SDL_Log("Dropped a data packet of %zu bytes: shorter than its header", bytes.size());
        return;
    }
    if (m_bHostMode) {
        const SSessionPlayer* sender = FindPlayerOfPeer(peer);
        // The sender id must be that of the peer's own player, so a client cannot send in another
        // player's name.
        if (!sender || sender->m_nId != from) {
            SDL_Log("Dropped data packet with sender %d: not the sending peer's player", from);
            return;
        }
    } else if (!peer || peer != m_pHostPeer) {
        SDL_Log("Dropped data packet with sender %d: not from the host", from);
        return;
    }
    // With local id 1 on the host, a packet from 2 to 1 is queued here, and one from 2 to 3 is
    // passed on to player 3.
    if (to == m_nLocalPlayerId || m_nLocalPlayerId == -1) {
        // The payload is copied, so the queue does not depend on the life of the event's packet.
        m_receiveQueue.push_back(SReceived{from, to, std::vector<uint8_t>(data.begin(), data.end())});
        return;
    }
    SendData(from, to, flags | CSessionPacket::kReliable, data.data(), data.size());
}

void DPWrapper::SendData(int32_t from, int32_t to, uint32_t flags, const void* data, size_t length) {
    const SSessionPlayer* player = FindPlayer(to);
    if (!player) {
        SDL_Log("ATTEMPT TO SEND TO UNKNOWN ID: %d\n", to);
        return;
    }
    // The host's own record normally has no peer, so data addressed to it here is dropped without
    // a log line.
    if (!player->m_pPeer) return;
    auto packet = std::make_unique<CSessionPacket>();
    packet->m_nFlags = flags;
    packet->m_data = WriteDataPacket(from, to, std::span<const uint8_t>(static_cast<const uint8_t*>(data), length));
    player->m_pPeer->Send(std::move(packet), CSessionEvent::kDataChannel);
}

// length is the buffer's size going in and the payload's size coming out. from and to are written
// only on success.
int DPWrapper::ReceiveData(int32_t& from, int32_t& to, void* buffer, uint32_t& length) {
    if (m_receiveQueue.empty()) {
        length = 0;
        return kResultQueueEmpty;
    }
    SReceived& front = m_receiveQueue.front();
    if (length < front.m_data.size()) {
        // The packet stays at the front: a 40-byte payload with a 16-byte buffer sets length to
        // 40, and a second call with enough room gets it.
        length = static_cast<uint32_t>(front.m_data.size());
        return kResultBufferTooSmall;
    }
    // An empty payload skips the copy, so buffer may then be null, which memcpy does not allow
    // even for zero bytes.
    if (!front.m_data.empty()) std::memcpy(buffer, front.m_data.data(), front.m_data.size());
    length = static_cast<uint32_t>(front.m_data.size());
    from = front.m_nFrom;
    to = front.m_nTo;
    m_receiveQueue.pop_front();
    return kResultOk;
}

// Players without a name are skipped, such as one just accepted whose update has not arrived. The
// callback must not add or remove players, since the walk runs over the live table.
void DPWrapper::EnumeratePlayers(PlayerCallback callback, void* user) const {
    if (!callback) return;
    for (const SSessionPlayer& player : m_players)
        if (player.m_szName[0] != '\0') callback(player.m_nId, 1, player.m_szName, player.m_nFlags, user);
}

void DPWrapper::UpdateRoomFlags(int index, int32_t flags) {
    int32_t stored = 0;
    // Unchanged flags stop here, so the transport is told only when the stored value changes.
    if (UIGetSessionNumber(index, "flags", stored) && stored == flags) return;
    UISetSessionNumber(index, "flags", flags);
    // Bit 0x20 closes the session to joins: 0x22 passes false, 0x02 passes true.
    if (m_pTransport) m_pTransport->SetAllowJoin((flags & 0x20) == 0);
}

void DPWrapper::QuerySessionInfo(int index) {
    if (m_pTransport) m_pTransport->QuerySessionInfo(index);
}

bool DPWrapper::IsActive() const { return m_pTransport && m_pTransport->IsActive(); }

void DPWrapper::ReleaseSessions() {
    UIResetSessionTables();
    DropTransport();
    // DropTransport leaves the queue alone, so data of the old session has to be removed here.
    m_receiveQueue.clear();
    // Without this reset, SelectTransport would take the old kind as still in place, return early
    // and leave no transport.
    m_nTransportKind = kTransportNone;
    m_nJoinState = kJoinIdle;
    m_bHostMode = false;
    m_nSessionIndex = -1;
    // Nothing of the last session's identity carries over into the next.
    m_nOwnId = 0;
    m_nLocalPlayerId = -1;
    m_bHostNonceKnown = false;
}

void DPWrapper::SendControl(CSessionPeer* peer, const SControlPacket& packet) {
    // Lets callers pass a record's peer unchecked; with none, nothing is sent.
    if (!peer) return;
    auto out = std::make_unique<CSessionPacket>();
    out->m_nFlags = CSessionPacket::kReliable;
    out->m_data = WriteControlPacket(packet);
    peer->Send(std::move(out), CSessionEvent::kControlChannel);
}

void DPWrapper::SendControlValue(CSessionPeer* peer, uint16_t type, int32_t value) {
    SControlPacket packet;
    packet.m_nType = type;
    packet.m_nValue = value;
    SendControl(peer, packet);
}

// Sends one packet per player. The receiver adds or updates entries from them but removes none;
// removals travel as kControlDestroyPlayer.
void DPWrapper::SendPlayerList(CSessionPeer* peer) {
    for (const SSessionPlayer& player : m_players) {
        SDL_Log("PLAYER: %d %s\n", player.m_nId, player.m_szName);
        SControlPacket packet;
        packet.m_nType = kControlPlayerInfo;
        packet.m_nValue = player.m_nId;
        SetControlText(packet.m_name, player.m_szName);
        SetControlText(packet.m_text, player.m_szAddress);
        packet.m_nFlags = player.m_nFlags;
        SendControl(peer, packet);
    }
}

// A null peer means every player that has one. The count comes from the session table, where
// StorePlayerCount puts it, and not from m_players.
void DPWrapper::SendMetadata(CSessionPeer* peer) {
    int32_t count = 0;
    UIGetSessionNumber(m_nSessionIndex, "players", count);
    if (peer) {
        SendMetadataTo(peer, count);
        return;
    }
    // Sending may not change the table, but the walk keeps to a copy of the peers all the same.
    std::vector<CSessionPeer*> peers;
    for (const SSessionPlayer& player : m_players)
        if (player.m_pPeer) peers.push_back(player.m_pPeer);
    for (CSessionPeer* each : peers) SendMetadataTo(each, count);
}

void DPWrapper::SendMetadataTo(CSessionPeer* peer, int32_t playerCount) {
    SendPlayerList(peer);
    SControlPacket packet;
    packet.m_nType = kControlMetadata;
    packet.m_nPlayerCount = playerCount;
    // The first metadata for a peer creates its nonce, and later ones repeat it, so an answer to
    // an earlier packet still fits.
    const SJoiner& joiner = JoinerOf(peer);
    if (joiner.m_bNonceMade) packet.m_nonce = joiner.m_nonce;
    SDL_Log("Send metadata packet\n");
    SendControl(peer, packet);
}

// Finds the peer's record or makes one with a fresh nonce. The reference holds only until a record
// is added or erased, as the vector may move its elements.
DPWrapper::SJoiner& DPWrapper::JoinerOf(CSessionPeer* peer) {
    for (SJoiner& joiner : m_joiners)
        if (joiner.m_pPeer == peer) return joiner;
    SJoiner joiner;
    joiner.m_pPeer = peer;
    joiner.m_bNonceMade = MakeSessionNonce(joiner.m_nonce);
    if (!joiner.m_bNonceMade) SDL_Log("No random source for the join nonce: password sessions refuse this peer");
    m_joiners.push_back(joiner);
    return m_joiners.back();
}

void DPWrapper::ForgetJoiner(CSessionPeer* peer) {
    std::erase_if(m_joiners, [peer](const SJoiner& joiner) { return joiner.m_pPeer == peer; });
}

// The pointer holds only until the table next gains or loses a player.
SSessionPlayer* DPWrapper::FindPlayer(int32_t id) {
    for (SSessionPlayer& player : m_players)
        if (player.m_nId == id) return &player;
    return nullptr;
}

SSessionPlayer* DPWrapper::FindPlayerOfPeer(CSessionPeer* peer) {
    // A host's own record can have a null peer, so a search for null would wrongly find the host.
    if (!peer) return nullptr;
    for (SSessionPlayer& player : m_players)
        if (player.m_pPeer == peer && !player.m_bSharedHostPeer) return &player;
    return nullptr;
}

// Gaps are filled first: with 1, 2 and 4 taken the result is 3, and with 1 to 6 taken it is 0.
int32_t DPWrapper::LowestFreeId() const {
    for (int32_t id = 1; id <= kMaxPlayers; ++id)
        if (std::none_of(m_players.begin(), m_players.end(), [id](const SSessionPlayer& p) { return p.m_nId == id; }))
            return id;
    return 0;
}

// Has to follow each change in the table's size, because SendMetadata reads the count back from
// here.
void DPWrapper::StorePlayerCount() { UISetSessionNumber(m_nSessionIndex, "players", static_cast<int32_t>(m_players.size())); }
