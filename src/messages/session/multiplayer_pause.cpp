// The pause state the host gives the session, and a client's request to pause or go on.
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "screens/world/screen_world.h"

namespace {

constexpr size_t kPauseStateSize = 9;
constexpr size_t kPauseRequestSize = 2;
constexpr int kPausePermission = 4;

// The bytes after the packet's mark and letters, which the packet's rules count.
size_t PayloadSize(std::span<const uint8_t> packet) {
    return packet.size() > CMultiplayerMessages::kEnvelopeSize ? packet.size() - CMultiplayerMessages::kEnvelopeSize : 0;
}

CScreenWorld* PauseWorld() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

}  // namespace

bool CMultiplayerMessages::SendPauseState(uint8_t hardPaused, uint8_t paused, int32_t playerId, uint8_t reason,
                                          uint8_t toggle, uint8_t hostLock) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    writer.U8(hardPaused);
    writer.U8(paused);
    writer.I32(playerId != 0 ? playerId : network->m_nOwnPlayerId);
    writer.U8(reason);
    writer.U8(toggle);
    writer.U8(hostLock);
    return SendToAll('Q', 'A', writer.Data());
}

bool CMultiplayerMessages::ReceivePauseState(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CScreenWorld* world = PauseWorld();
    CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || world == nullptr || game == nullptr)
        return false;
    // Only the host decides the pause; its state is whole or it is nothing.
    if (!IsFromHost(slot) || packet.size() < kEnvelopeSize + kPauseStateSize) {
        EngineLog("pause state \"QA\" of %zu bytes from slot %d dropped", PayloadSize(packet), slot);
        return false;
    }
    CByteReader reader(packet.subspan(kEnvelopeSize), "pause state");
    uint8_t hardPaused = 0, paused = 0, reason = 0, toggle = 0, hostLock = 0;
    int32_t playerId = 0;
    reader.U8(hardPaused);
    reader.U8(paused);
    reader.I32(playerId);
    reader.U8(reason);
    reader.U8(toggle);
    reader.U8(hostLock);
    const uint8_t wanted = paused != 0 ? 1 : 0;
    world->m_bHardPaused = hardPaused != 0 ? 1 : 0;
    // A lock holds a pause; on a running game it means nothing.
    world->m_bHostLock = wanted ? hostLock : 0;
    if (toggle != 0) {
        // Toggle to the host's state even when this machine already stands there; a refused
        // toggle leaves the flag as it found it, so that it always matches the clock.
        const uint8_t before = game->m_bPaused;
        if ((game->m_bPaused != 0) == (wanted != 0)) game->m_bPaused = wanted ? 0 : 1;
        if (!world->TogglePauseGame(reason, false, playerId, true, world->m_bHostLock)) game->m_bPaused = before;
    } else if ((game->m_bPaused != 0) != (wanted != 0)) {
        world->TogglePauseGame(reason, false, playerId, true, world->m_bHostLock);
    }
    return true;
}

bool CMultiplayerMessages::SendPauseRequest(uint8_t reason, uint8_t paused) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    const uint8_t payload[] = {reason, paused};
    return SendToHost('Q', 'R', payload);
}

bool CMultiplayerMessages::OnPauseRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CScreenWorld* world = PauseWorld();
    CVelGame* game = Game();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || world == nullptr || game == nullptr)
        return false;
    const int32_t sender = network->GetPlayerIdOfSlot(slot);
    if (sender == 0 || slot == network->m_nOwnSlot || packet.size() != kEnvelopeSize + kPauseRequestSize) {
        EngineLog("pause request \"QR\" of %zu bytes from slot %d dropped", PayloadSize(packet), slot);
        return false;
    }
    // The client asked only when it thought it may; the host decides by the sender's own slot.
    if (!game->m_multiplayerSettings.GetPermission(slot, kPausePermission)) return false;
    const uint8_t reason = packet[kEnvelopeSize];
    const bool wanted = packet[kEnvelopeSize + 1] != 0;
    // A request overtaken by another change asks for what already stands.
    if ((game->m_bPaused != 0) == wanted) return true;
    // The host's own lock holds against every client: their check is only a courtesy.
    if (!wanted && world->m_bHostLock) return false;
    return world->TogglePauseGame(reason, true, sender, true, 0);
}
