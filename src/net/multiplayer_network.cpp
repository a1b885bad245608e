#include "net/multiplayer_network.h"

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
