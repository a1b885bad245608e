#include "net/multiplayer_network.h"

#include <cstring>

#include "core/app/hollin.h"
#include "net/dp_wrapper.h"

bool g_bForceLocalIP = false;

namespace {

bool SameName(const CTextString& a, const CTextString& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

bool StartsWith(const std::vector<uint8_t>& data, uint8_t major, uint8_t minor) {
    return data.size() >= 3 && data[0] == 0xFF && data[1] == major && data[2] == minor;
}

}  // namespace

CMultiplayerNetwork::CMultiplayerNetwork() {
    for (int slot = 0; slot < kPlayerSlots; ++slot) m_queues[slot].Reset(slot);
    m_systemQueue.Reset(-1);
}

CMultiplayerNetwork::~CMultiplayerNetwork() = default;

void CMultiplayerNetwork::Update() {
    if (m_pPacketLayer == nullptr) return;
    while (m_pPacketLayer->Service()) {
    }
    if (!IsSessionActive()) {
        m_bSessionActive = m_pPacketLayer->IsActive() ? 1 : 0;
        return;
    }
    SendAllPending();
    ReceivePackets();
}

void CMultiplayerNetwork::SendAllPending() {
    if (m_pPacketLayer == nullptr || !IsSessionActive()) return;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (m_playerIds[slot] == 0) continue;
        CPlayerMessageQueue& queue = m_queues[slot];
        while (!queue.m_outgoing.empty()) {
            CMessageRecord record = std::move(queue.m_outgoing.front());
            queue.m_outgoing.pop_front();
            if (slot == m_nOwnSlot) {
                queue.m_incoming.push_back(std::move(record));
                continue;
            }
            m_pPacketLayer->SendData(m_nOwnPlayerId, GetPlayerIdOfSlot(slot), record.m_nFlags, record.m_data.data(),
                                     record.m_data.size());
        }
    }
}

void CMultiplayerNetwork::ReceivePackets() {
    if (m_pPacketLayer == nullptr) return;
    std::vector<uint8_t> buffer(128);
    for (;;) {
        int32_t from = 0, to = 0;
        uint32_t length = uint32_t(buffer.size());
        int result = m_pPacketLayer->ReceiveData(from, to, buffer.data(), length);
        if (result == DPWrapper::kResultBufferTooSmall) {
            buffer.resize(length);
            continue;
        }
        if (result != DPWrapper::kResultOk) return;
        ReceivePacket(from, std::span<const uint8_t>(buffer.data(), length));
    }
}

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

void CMultiplayerNetwork::Disconnect(bool forced) {
    if (!forced) {
        if (g_pHollin != nullptr) g_pHollin->OnLeaveRequested();
        if (!IsSessionActive()) return;
    }
    CloseSession();
}

void CMultiplayerNetwork::CloseSession() {
    if (!IsSessionActive()) return;
    if (g_pHollin != nullptr) g_pHollin->OnSessionClosed();
    ResetAllQueues();
    m_bSessionActive = 0;
    m_bHosting = 0;
    m_nOwnPlayerId = 0;
    m_nOwnSlot = -1;
    m_nHostSlot = -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        m_playerIds[slot] = 0;
        m_playerNames[slot].Empty();
        m_playerConnected[slot] = 0;
    }
}

bool CMultiplayerNetwork::SendData(const CTextString& toName, uint32_t flags, std::span<const uint8_t> data) {
    const bool unconnected = (flags & kSendToUnconnected) != 0;
    if ((flags & kSendToAll) == 0) {
        const int slot = GetSlotOfPlayerName(toName, unconnected);
        if (slot == -1 || m_playerIds[slot] == m_nOwnPlayerId) return false;
        m_queues[slot].AddOutgoing(m_nOwnPlayerId, m_playerIds[slot], flags, data);
        return true;
    }
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] != 0 && m_playerIds[slot] != m_nOwnPlayerId &&
            (unconnected || m_playerConnected[slot] != 0))
            m_queues[slot].AddOutgoing(m_nOwnPlayerId, m_playerIds[slot], flags, data);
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

bool CMultiplayerNetwork::TakeMessage(const CTextString& name, uint8_t major, uint8_t minor,
                                      std::vector<uint8_t>& out) {
    const int slot = GetSlotOfPlayerName(name, false);
    if (slot == -1) return false;
    auto& incoming = m_queues[slot].m_incoming;
    for (auto it = incoming.begin(); it != incoming.end(); ++it)
        if (StartsWith(it->m_data, major, minor)) {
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

bool CMultiplayerNetwork::TakeAnyMessage(int& slot, int& hostSlot, int32_t& sender, std::vector<uint8_t>& out) {
    hostSlot = m_nHostSlot;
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

void CMultiplayerNetwork::ResetAllQueues() {
    for (int slot = 0; slot < kPlayerSlots; ++slot) m_queues[slot].Reset(slot);
    m_systemQueue.Reset(-1);
}

CMultiplayerNetwork* GetApplicationNetwork() { return g_pHollin != nullptr ? &g_pHollin->GetNetwork() : nullptr; }
