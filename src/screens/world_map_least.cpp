// The world map's opening as travel needs it until the screen's own arrives.
#include "core/types/byte_writer.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world_map.h"

// Keeps the middle of the three arguments as the opened entry and ignores the others, and
// separately lets a session host send a small message to all.
void CScreenWorldMap::StartWorldMap(int32_t, int32_t entry, int32_t) { m_nOpenedEntry = entry; }

// Sends nine payload bytes, and returns false unless this machine hosts an active session.
bool CMultiplayerMessages::SendPacketms(uint8_t open, int32_t playerId, int32_t value) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    writer.U8(open);
    writer.U32(uint32_t(playerId));
    writer.I32(value);
    return SendToAll('m', 's', writer.Data());
}
