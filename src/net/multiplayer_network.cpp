#include "net/multiplayer_network.h"

#include <SDL_hints.h>
#include <SDL_log.h>
#include <SDL_timer.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/app/vastel_hollin.h"
#include "net/session_transport.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/session_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

bool g_bForceLocalIP = false;

namespace {

// Keeps the device awake while a session runs.
constexpr const char kIdleTimerHint[] = "SDL_IOS_IDLE_TIMER_DISABLED";
// Each text of the kick notice follows one length byte.
constexpr size_t kNoticeTextLimit = 255;
constexpr size_t kPlayerNameLimit = 255;
constexpr size_t kFirstPacketBuffer = 128;

bool SameName(const CTextString& a, const CTextString& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

bool StartsWith(const std::vector<uint8_t>& data, uint8_t major, uint8_t minor) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == major && data[2] == minor;
}

bool AcceptsHandOver(std::span<const uint8_t> data) { return g_pHollin != nullptr && g_pHollin->IsHandOverMessage(data); }

void AppendNoticeText(std::vector<uint8_t>& out, const CTextString& text) {
    const size_t length = std::min<size_t>(std::strlen(text.c_str()), kNoticeTextLimit);
    out.push_back(uint8_t(length));
    out.insert(out.end(), text.c_str(), text.c_str() + length);
}

}  // namespace

CMultiplayerNetwork::CMultiplayerNetwork() {
    const uint32_t now = SDL_GetTicks();
    for (int slot = 0; slot < kPlayerSlots; ++slot) m_queues[slot].Initialize(slot, now);
    m_systemQueue.Initialize(-1, now);
}

CMultiplayerNetwork::~CMultiplayerNetwork() {
    if (IsSessionActive()) CloseSession();
    const uint32_t now = SDL_GetTicks();
    for (CPlayerMessageQueue& queue : m_queues) queue.Initialize(queue.m_nSlot, now);
    m_systemQueue.Initialize(-1, now);
}

// ---- providers and sessions ----

void CMultiplayerNetwork::EnumerateProviders() {
    for (SServiceProvider& provider : m_providers) provider = SServiceProvider{};
    m_nProviderCount = 0;
    m_packetLayer.EnumerateProviders(
        [](int type, const char*, const char*, void* user) {
            auto* self = static_cast<CMultiplayerNetwork*>(user);
            if (self->m_nProviderCount >= kMaxProviders) return;
            SServiceProvider& provider = self->m_providers[self->m_nProviderCount++];
            provider.m_nType = type;
            provider.m_sName = type == kProviderDirect ? "TCP/IP" : type == kProviderLobby ? "QUILLFEN" : "";
        },
        this);
    m_bProvidersEnumerated = 1;
}

bool CMultiplayerNetwork::SelectBackend(int index) {
    if (!m_bProvidersEnumerated || index < 0 || index >= m_nProviderCount) return false;
    m_nSelectedProvider = index;
    m_bProviderSelected = 1;
    const int32_t type = m_providers[index].m_nType;
    UIRunScriptText(("mp_backend_type = " + std::to_string(type)).c_str());
    m_packetLayer.SelectTransport(type);
    return true;
}

bool CMultiplayerNetwork::GetProviderType(int index, int& code) const {
    code = 0;
    if (index < 0 || index >= m_nProviderCount) return false;
    switch (m_providers[index].m_nType) {
    case 1: code = 8; return true;
    case 2: code = 1; return true;
    case 3: code = 2; return true;
    default: return false;
    }
}

bool CMultiplayerNetwork::OpenSession(bool asHost) {
    const int result = m_packetLayer.Open(m_nSelectedSession, m_sGameType.c_str(), asHost ? 2 : 1);
    m_bSessionOpened = result == DPWrapper::kResultOk ? 1 : 0;
    return m_bSessionOpened == 1;
}

bool CMultiplayerNetwork::SelectSessionPassword(int index) {
    std::string password;
    if (!UIGetSessionText(index, "password", password)) return false;
    m_nSelectedSession = index;
    m_bSessionSelected = 1;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->m_sSessionPassword = password.c_str();
    return true;
}

void CMultiplayerNetwork::SelectSession(int index) {
    SelectSessionPassword(index);
    m_packetLayer.QuerySessionInfo(index);
}

bool CMultiplayerNetwork::IsPasswordRequired() const {
    int32_t flags = 0;
    return UIGetSessionNumber(m_nSelectedSession, "flags", flags) && (flags & kSessionFlagPassword) != 0;
}

void CMultiplayerNetwork::ForgetSession() {
    m_bSessionSelected = 0;
    m_nSelectedSession = -1;
}

void CMultiplayerNetwork::ReleaseSessions() {
    m_nSelectedProvider = -1;
    m_packetLayer.ReleaseSessions();
}

bool CMultiplayerNetwork::IsLoggedIn() const {
    CSessionTransport* transport = m_packetLayer.GetTransport();
    return transport != nullptr && transport->IsLoggedIn();
}

int32_t CMultiplayerNetwork::RoomFlags() const {
    return m_nSessionFlags | (m_bListenToJoin ? 0 : kSessionFlagsJoiningClosed);
}

bool CMultiplayerNetwork::UpdateLobbyRoom() {
    if (!IsSessionActive() || !IsHost()) return false;
    m_packetLayer.UpdateRoomFlags(m_nSelectedSession, RoomFlags());
    return true;
}

void CMultiplayerNetwork::SetMaxPlayers(int count) {
    if (count <= kPlayerSlots) m_nPlayerLimit = count;
}

void CMultiplayerNetwork::SetSessionFlag(int on) {
    m_nSessionFlags = on == 1 ? kSessionFlagHosted : 0;
    m_bSessionFlagsSet = 1;
}

void CMultiplayerNetwork::SetSessionName(const CTextString& name) {
    m_sSessionName = name;
    m_bSessionNameSet = 1;
}

void CMultiplayerNetwork::SetPlayerName(const CTextString& name) {
    m_sOwnPlayerName = name;
    m_bPlayerNameSet = 1;
}

// ---- hosting and joining ----

bool CMultiplayerNetwork::HostSession() {
    if (!m_bSessionOpened || IsSessionActive() || !m_bSessionNameSet) return false;
    const int index = UIGetSessionCount() + 1;
    m_nSelectedSession = index;
    // The room-flag updates of every later frame start from the session flags: the password mark
    // is kept there too, or the first update would switch the host's password check off.
    if (!m_sSessionPassword.IsEmpty()) m_nSessionFlags |= kSessionFlagPassword;
    UINewSessionEntry(index);
    UISetSessionNumber(index, "flags", m_nSessionFlags);
    UISetSessionNumber(index, "max_players", m_nPlayerLimit);
    UISetSessionText(index, "name", m_sSessionName.c_str());
    UISetSessionText(index, "password", m_sSessionPassword.c_str());
    UISetSessionText(index, "description", m_sSessionDescription.c_str());
    UISetSessionNumber(index, "port", kDirectPort);
    int result = DPWrapper::kResultPending;
    while (result == DPWrapper::kResultPending)
        result = m_packetLayer.Connect(index, 2, m_sOwnPlayerName.c_str());
    if (result != DPWrapper::kResultOk) return false;
    // The direct transport hosts at once: a port it could not take leaves nobody able to join.
    if (m_packetLayer.GetTransportKind() == DPWrapper::kTransportDirect && !m_packetLayer.IsActive()) {
        SDL_Log("The session could not be hosted");
        return false;
    }
    m_bSessionActive = 1;
    m_bHosting = 1;
    m_bListenToJoin = 1;
    ClearSlots();
    return true;
}

bool CMultiplayerNetwork::JoinSelectedSession(int& code) {
    if (!m_bSessionSelected || m_nSelectedSession == -1) {
        code = kJoinFailed;
        return false;
    }
    const int result = m_packetLayer.Connect(m_nSelectedSession, 1, m_sOwnPlayerName.c_str());
    if (result == DPWrapper::kResultPending) {
        code = kJoinPending;
        return false;
    }
    std::string name;
    UIGetSessionText(m_nSelectedSession, "name", name);
    m_sSessionName = name.c_str();
    m_bSessionNameSet = 1;
    switch (result) {
    case DPWrapper::kResultOk:
        m_bSessionActive = 1;
        m_bHosting = 0;
        ClearSlots();
        return true;
    case DPWrapper::kResultRoomUnavailable: code = kJoinRoomUnavailable; return false;
    case DPWrapper::kResultWrongPassword: code = kJoinWrongPassword; return false;
    default: code = kJoinFailed; return false;
    }
}

bool CMultiplayerNetwork::CreatePlayer(int& code) {
    if (!IsSessionActive() || !m_bPlayerNameSet) {
        m_bOwnPlayerCreated = 0;
        return false;
    }
    if (FindSlotByName(m_sOwnPlayerName) != -1) {
        code = kCreateNameInUse;
        return false;
    }
    const std::string name(m_sOwnPlayerName.c_str(), std::min(std::strlen(m_sOwnPlayerName.c_str()), kPlayerNameLimit));
    int32_t id = 0;
    const int result = m_packetLayer.CreatePlayer(id, name.c_str(), nullptr, IsHost() ? 1 : 0);
    if (result == DPWrapper::kResultFailed || result == DPWrapper::kResultNoTransport) {
        code = kCreateRefused;
        return false;
    }
    // Id 0 marks an empty slot: a packet layer that gave none made no player.
    if (result != DPWrapper::kResultOk || id == 0) {
        code = kCreateFailed;
        return false;
    }
    m_bOwnPlayerCreated = 1;
    m_nOwnPlayerId = id;
    AddPlayer(id, m_sOwnPlayerName, IsHost(), true);
    code = kCreateOk;
    return true;
}

void CMultiplayerNetwork::Disconnect(bool forced) {
    if (!forced) {
        if (g_pHollin != nullptr) g_pHollin->OnLeaveRequested();
        if (!IsSessionActive()) return;
    }
    CloseSession();
}

void CMultiplayerNetwork::CloseSession() {
    if (IsSessionActive() || m_bSessionOpened) {
        if (g_pHollin != nullptr) g_pHollin->OnSessionClosed();
        if (m_bOwnPlayerCreated) {
            m_packetLayer.DestroyPlayer(m_nOwnPlayerId);
            m_bOwnPlayerCreated = 0;
        }
        ResetAllQueues();
        m_packetLayer.Close();
        m_bSessionOpened = 0;
        m_bProviderSelected = 0;
        m_nSelectedProvider = -1;
        m_bSessionSelected = 0;
        m_nSelectedSession = -1;
        m_bSessionNameSet = 0;
        m_sSessionName.Empty();
        m_sSessionDescription.Empty();
        m_bHasPassword = 0;
        m_sSessionPassword.Empty();
        m_bListenToJoin = 0;
        m_bSessionActive = 0;
        m_bHosting = 0;
        m_nPlayerLimit = kPlayerSlots;
        m_nSessionFlags = 0;
        m_bSessionFlagsSet = 0;
        m_nOwnPlayerId = 0;
        m_nOwnSlot = -1;
        m_nHostSlot = -1;
        m_nPlayerCount = 0;
        const uint32_t now = SDL_GetTicks();
        for (int n = 1; n <= kPlayerSlots; ++n) {
            ClearSlot(n - 1, now);
            UICallScriptFunction("clearCharacterSlot", {n, false});
            UICallScriptFunction("clearPlayerSlot", {n, false});
        }
        m_systemQueue.Initialize(-1, now);
    }
    SDL_SetHint(kIdleTimerHint, "0");
}

bool CMultiplayerNetwork::KickPlayer(int32_t playerId, bool forced) {
    const CTextString name = CopyPlayerName(GetSlotOfPlayer(playerId, true));
    if (!RemovePlayer(playerId, forced)) return false;
    std::vector<uint8_t> notice;
    AppendNoticeText(notice, name);
    AppendNoticeText(notice, m_noticeTexts[1]);
    m_systemQueue.AddIncoming(kSystemSender, m_nOwnPlayerId, notice);
    m_packetLayer.DestroyPlayer(playerId);
    return true;
}

// ---- players and slots ----

bool CMultiplayerNetwork::AddPlayer(int32_t playerId, const CTextString& name, bool isHost, bool connected) {
    if (playerId == 0) return false;
    int free = -1;
    int seated = -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (m_playerIds[slot] == 0) {
            if (free == -1) free = slot;
            continue;
        }
        if (m_playerIds[slot] == m_nOwnPlayerId) m_nOwnSlot = slot;
        if (m_playerIds[slot] == playerId) seated = slot;
    }
    if (seated != -1) {
        m_playerSeen[seated] = 1;
        if (isHost) m_nHostSlot = seated;
        return false;
    }
    if (free == -1) return false;
    m_playerIds[free] = playerId;
    m_playerNames[free] = name;
    m_playerConnected[free] = connected ? 1 : 0;
    m_playerSeen[free] = 1;
    if (isHost) m_nHostSlot = free;
    if (playerId == m_nOwnPlayerId) m_nOwnSlot = free;
    ++m_nPlayerCount;
    m_queues[free].Initialize(free, SDL_GetTicks());
    m_queues[free].m_bInUse = 1;
    if (g_pHollin != nullptr) g_pHollin->OnPlayerAdded(playerId, name);
    return true;
}

bool CMultiplayerNetwork::RemovePlayer(int32_t playerId, bool forced) {
    const int slot = GetSlotOfPlayer(playerId, true);
    if (slot == -1) return false;
    if (slot == m_nHostSlot) {
        if (!forced && g_pHollin != nullptr) g_pHollin->OnLeaveRequested();
        if (IsSessionActive()) CloseSession();
        return true;
    }
    if (g_pHollin != nullptr) g_pHollin->OnPlayerRemoved(playerId, m_playerNames[slot]);
    const uint32_t now = SDL_GetTicks();
    HandOverSlot(slot, now);
    m_playerIds[slot] = 0;
    m_playerNames[slot].Empty();
    m_playerSeen[slot] = 0;
    m_playerConnected[slot] = 0;
    m_queues[slot].m_bInUse = 0;
    if (slot == m_nOwnSlot) m_nOwnSlot = -1;
    --m_nPlayerCount;
    return true;
}

bool CMultiplayerNetwork::ConnectPendingPlayers() {
    bool changed = false;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (m_playerIds[slot] == 0 || m_playerConnected[slot] != 0) continue;
        m_playerConnected[slot] = 1;
        changed = true;
        if (g_pHollin != nullptr) g_pHollin->OnPlayerConnected(m_playerIds[slot]);
    }
    return changed;
}

void CMultiplayerNetwork::RefreshPlayers(bool keep) {
    if (!IsSessionActive()) return;
    if (!keep) ResetAllQueues();
    for (uint8_t& seen : m_playerSeen) seen = 0;
    m_packetLayer.EnumeratePlayers(
        [](int32_t id, int, const char* name, uint32_t flags, void* user) {
            static_cast<CMultiplayerNetwork*>(user)->AddPlayer(id, CTextString(name), (flags & 1) != 0, false);
        },
        this);
    if (!keep) return;
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] != 0 && m_playerSeen[slot] == 0) RemovePlayer(m_playerIds[slot], false);
}

void CMultiplayerNetwork::RefreshSessionInfo(bool onFrame) {
    if (!IsSessionActive()) return;
    int32_t players = 0, maxPlayers = 0;
    // An entry without its player count tells nothing about who is there.
    const bool listed = UIGetSessionNumber(m_nSelectedSession, "players", players);
    UIGetSessionNumber(m_nSelectedSession, "max_players", maxPlayers);
    if (onFrame && listed) {
        const int32_t most = MaxPlayerCount();
        const bool settled = players == most ? maxPlayers == most : maxPlayers == players + 1;
        if (!settled) {
            const int32_t limit = std::min(most, players + 1);
            if (limit <= kPlayerSlots) m_nPlayerLimit = limit;
            if (IsHost()) m_packetLayer.UpdateRoomFlags(m_nSelectedSession, RoomFlags());
        }
        if (players != m_nPlayerCount) RefreshPlayers(true);
    }
    if (IsSessionActive() && !IsHost() && !m_packetLayer.IsActive()) CloseSession();
}

void CMultiplayerNetwork::ClearSlot(int slot, uint32_t now) {
    m_playerIds[slot] = 0;
    m_playerNames[slot].Empty();
    m_playerSeen[slot] = 0;
    m_playerConnected[slot] = 0;
    m_queues[slot].Initialize(slot, now);
    m_queues[slot].m_bInUse = 0;
}

void CMultiplayerNetwork::ClearSlots() {
    m_nOwnSlot = -1;
    m_nHostSlot = -1;
    m_nPlayerCount = 0;
    const uint32_t now = SDL_GetTicks();
    for (int slot = 0; slot < kPlayerSlots; ++slot) ClearSlot(slot, now);
    m_systemQueue.Initialize(-1, now);
    if (g_pHollin != nullptr) g_pHollin->OnPlayerSlotsCleared(m_noticeTexts[0], m_noticeTexts[1], m_noticeTexts[2]);
    SDL_SetHint(kIdleTimerHint, "1");
}

void CMultiplayerNetwork::HandOverSlot(int slot, uint32_t now) {
    CPlayerMessageQueue* host = nullptr;
    int32_t hostId = 0;
    if (m_nHostSlot >= 0 && m_nHostSlot < kPlayerSlots && m_playerIds[m_nHostSlot] != 0) {
        host = &m_queues[m_nHostSlot];
        hostId = m_playerIds[m_nHostSlot];
    }
    m_queues[slot].HandOverToHost(host, m_nOwnPlayerId, hostId, AcceptsHandOver, now);
}

void CMultiplayerNetwork::ResetAllQueues() {
    const uint32_t now = SDL_GetTicks();
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        m_queues[slot].SendPending(m_packetLayer, slot == m_nOwnSlot, m_nOwnPlayerId, m_playerIds[slot], now);
        HandOverSlot(slot, now);
        m_playerIds[slot] = 0;
        m_playerNames[slot].Empty();
        m_playerSeen[slot] = 0;
        m_playerConnected[slot] = 0;
        m_queues[slot].m_bInUse = 0;
    }
    m_nPlayerCount = 0;
}

int32_t CMultiplayerNetwork::MaxPlayerCount() { return g_pHollin != nullptr ? g_pHollin->m_launch.m_nMaxPlayers : kPlayerSlots; }

// ---- queries ----

int CMultiplayerNetwork::GetSlotOfPlayer(int32_t playerId, bool includeUnconnected) const {
    if (playerId == 0) return -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] == playerId && (includeUnconnected || m_playerConnected[slot] != 0)) return slot;
    return -1;
}

int CMultiplayerNetwork::GetSlotOfPlayerName(const CTextString& name, bool includeUnconnected) const {
    if (name.IsEmpty()) return -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] != 0 && (includeUnconnected || m_playerConnected[slot] != 0) &&
            SameName(m_playerNames[slot], name))
            return slot;
    return -1;
}

int32_t CMultiplayerNetwork::FindPlayerByName(const CTextString& name, bool includeUnconnected) const {
    const int slot = GetSlotOfPlayerName(name, includeUnconnected);
    return slot != -1 ? m_playerIds[slot] : 0;
}

int32_t CMultiplayerNetwork::GetPlayerIdOfSlot(int slot) const {
    if (slot < 0 || slot >= kPlayerSlots || m_playerConnected[slot] == 0) return 0;
    return m_playerIds[slot];
}

CTextString CMultiplayerNetwork::GetPlayerName(int slot) const {
    if (slot < 0 || slot >= kPlayerSlots || m_playerConnected[slot] == 0) return CTextString();
    return m_playerNames[slot];
}

CTextString CMultiplayerNetwork::CopyPlayerName(int slot) const {
    if (slot < 0 || slot >= kPlayerSlots) return CTextString();
    return m_playerNames[slot];
}

int32_t CMultiplayerNetwork::GetSlotPlayerId(int slot) const {
    if (slot < 0 || slot >= kPlayerSlots) return 0;
    return m_playerIds[slot];
}

// ---- messages ----

void CMultiplayerNetwork::QueueForPlayer(int slot, uint32_t flags, std::span<const uint8_t> data) {
    m_queues[slot].AddOutgoing(m_nOwnPlayerId, m_playerIds[slot], flags, data);
}

bool CMultiplayerNetwork::SendData(const CTextString& toName, uint32_t flags, std::span<const uint8_t> data) {
    const bool unconnected = (flags & kSendToUnconnected) != 0;
    if ((flags & kSendToAll) == 0) {
        const int slot = GetSlotOfPlayerName(toName, unconnected);
        if (slot == -1 || m_playerIds[slot] == m_nOwnPlayerId) return false;
        QueueForPlayer(slot, flags, data);
        return true;
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] != 0 && m_playerIds[slot] != m_nOwnPlayerId &&
            (unconnected || m_playerConnected[slot] != 0))
            QueueForPlayer(slot, flags, data);
    return true;
}

bool CMultiplayerNetwork::SendEngineMessage(const CTextString& toName, uint32_t flags, uint8_t major, uint8_t minor,
                                            std::span<const uint8_t> payload) {
    std::vector<uint8_t> packet;
    packet.reserve(3 + payload.size());
    packet.push_back(0xFF);
    packet.push_back(major);
    packet.push_back(minor);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return SendData(toName, flags | kSendReliable, packet);
}

bool CMultiplayerNetwork::HasMessage(const CTextString& name, uint8_t major, uint8_t minor) const {
    const int slot = GetSlotOfPlayerName(name, false);
    if (slot == -1) return false;
    for (const CMessageRecord& record : m_queues[slot].m_incoming)
        if (StartsWith(record.m_data, major, minor)) return true;
    return false;
}

bool CMultiplayerNetwork::TakeMessage(const CTextString& name, uint8_t major, uint8_t minor, int32_t& sender,
                                      std::vector<uint8_t>& out) {
    const int slot = GetSlotOfPlayerName(name, false);
    if (slot == -1) return false;
    auto& incoming = m_queues[slot].m_incoming;
    for (auto it = incoming.begin(); it != incoming.end(); ++it)
        if (StartsWith(it->m_data, major, minor)) {
            sender = it->m_nSender;
            out = std::move(it->m_data);
            incoming.erase(it);
            return true;
        }
    return false;
}

bool CMultiplayerNetwork::HasAnyMessage() const {
    if (!IsSessionActive()) return false;
    if (m_systemQueue.HasIncoming()) return true;
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] != 0 && m_queues[slot].HasIncoming()) return true;
    return false;
}

bool CMultiplayerNetwork::TakeAnyMessage(int& slot, int& ownSlot, int32_t& sender, std::vector<uint8_t>& out) {
    ownSlot = m_nOwnSlot;
    auto take = [&](CPlayerMessageQueue& queue, int from) {
        CMessageRecord& record = queue.m_incoming.front();
        slot = from;
        sender = record.m_nSender;
        out = std::move(record.m_data);
        queue.m_incoming.pop_front();
        return true;
    };
    if (m_systemQueue.HasIncoming()) return take(m_systemQueue, -1);
    for (int s = 0; s < kPlayerSlots; ++s)
        if (m_playerIds[s] != 0 && m_queues[s].HasIncoming()) return take(m_queues[s], s);
    return false;
}

bool CMultiplayerNetwork::ReceivePacket(int32_t sender, std::span<const uint8_t> data) {
    if (sender == kSystemSender) return false;
    const int slot = GetSlotOfPlayer(sender, true);
    if (slot == -1) return false;
    m_queues[slot].AddIncoming(sender, m_nOwnPlayerId, data);
    return true;
}

// ---- per frame ----

void CMultiplayerNetwork::Update() {
    while (m_packetLayer.Service()) {
    }
    if (!IsSessionActive()) {
        m_bSessionActive = m_packetLayer.IsActive() ? 1 : 0;
        return;
    }
    SendAllPending();
    ReceivePackets();
    RefreshSessionInfo(true);
}

void CMultiplayerNetwork::SendAllPending() {
    if (!IsSessionActive()) return;
    const uint32_t now = SDL_GetTicks();
    // A record queued for a player not connected yet (flag 0x800) goes to that player's id: the
    // packet layer knows it, and id 0 would drop the record.
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] != 0)
            m_queues[slot].SendPending(m_packetLayer, slot == m_nOwnSlot, m_nOwnPlayerId, m_playerIds[slot], now);
}

void CMultiplayerNetwork::ReceivePackets() {
    std::vector<uint8_t> buffer(kFirstPacketBuffer);
    for (;;) {
        int32_t from = 0, to = 0;
        uint32_t length = uint32_t(buffer.size());
        const int result = m_packetLayer.ReceiveData(from, to, buffer.data(), length);
        if (result == DPWrapper::kResultBufferTooSmall) {
            buffer.resize(length);
            continue;
        }
        if (result != DPWrapper::kResultOk) return;
        ReceivePacket(from, std::span<const uint8_t>(buffer.data(), length));
    }
}

CMultiplayerNetwork* GetApplicationNetwork() { return g_pHollin != nullptr ? &g_pHollin->GetNetwork() : nullptr; }

bool IsApplicationSessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

bool IsApplicationClient() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && !network->IsHost();
}

bool IsApplicationSessionHost() { return IsApplicationSessionActive() && GetApplicationNetwork()->IsHost(); }
