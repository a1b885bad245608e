#include "net/multiplayer_network.h"

#include "core/app/hollin.h"

bool g_bForceLocalIP = false;

CMultiplayerNetwork::CMultiplayerNetwork() = default;
CMultiplayerNetwork::~CMultiplayerNetwork() = default;

// Outside a session there are no transports to service.
void CMultiplayerNetwork::Update() {}

int CMultiplayerNetwork::GetSlotOfPlayer(int32_t playerId, bool includeUnconnected) const {
    if (playerId == 0) return -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot)
        if (m_playerIds[slot] == playerId && (includeUnconnected || m_playerConnected[slot] != 0)) return slot;
    return -1;
}

int32_t CMultiplayerNetwork::GetPlayerIdOfSlot(int slot) const {
    if (slot < 0 || slot >= kPlayerSlots || m_playerConnected[slot] == 0) return 0;
    return m_playerIds[slot];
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
    m_bSessionActive = 0;
    m_bHosting = 0;
    m_nOwnPlayerId = 0;
    m_nHostSlot = -1;
    for (int slot = 0; slot < kPlayerSlots; ++slot) {
        m_playerIds[slot] = 0;
        m_playerConnected[slot] = 0;
    }
}

CMultiplayerNetwork* GetApplicationNetwork() { return g_pHollin != nullptr ? &g_pHollin->GetNetwork() : nullptr; }
