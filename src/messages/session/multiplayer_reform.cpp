// Re-forming the party in a session: a client's request and the host's opening of the panel.
#include "core/app/vastel_hollin.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "screens/world/screen_world.h"

namespace {

// Who may re-form the party.
constexpr int kReformPermission = 6;

CScreenWorld* ReformWorld() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

bool InReformSession(bool host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

}  // namespace

bool CMultiplayerMessages::SendReformPartyRequest() {
    if (!InReformSession(false)) return false;
    return SendToHost('q', 'r', {});
}

bool CMultiplayerMessages::OnReformPartyRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CScreenWorld* world = ReformWorld();
    CVelGame* game = Game();
    if (!InReformSession(true) || world == nullptr || game == nullptr || packet.size() < kEnvelopeSize) return false;
    if (slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots || slot == network->m_nOwnSlot ||
        network->GetPlayerIdOfSlot(slot) == 0) {
        EngineLog("party reform \"qr\" from slot %d dropped: no such player", slot);
        return false;
    }
    // The client's button asked only when it thought it may; the host decides by the sender's slot.
    if (!game->m_multiplayerSettings.GetPermission(slot, kReformPermission)) {
        EngineLog("party reform \"qr\" from slot %d refused: the player may not re-form the party", slot);
        return false;
    }
    const int32_t state = game->m_nInterfaceState;
    const bool blocked = state == CScreenWorld::kStateDialog || state == CScreenWorld::kStateDialogB ||
                         game->m_multiplayerSettings.m_bDialogLock != 0 || world->m_bHardPaused != 0 ||
                         world->m_bPickPartyOpen != 0;
    // A blocked request waits for the host's pending operations, which open it once nothing holds.
    if (blocked) world->SetPendingPickParty();
    else world->StartPickPartySynchronised();
    return true;
}

bool CMultiplayerMessages::SendReformParty() {
    if (!InReformSession(true)) return false;
    const uint8_t payload[] = {1};
    return SendToAll('q', 's', payload);
}

bool CMultiplayerMessages::OnReformParty(int slot, std::span<const uint8_t> packet) {
    CScreenWorld* world = ReformWorld();
    if (!InReformSession(false) || world == nullptr) return false;
    if (!IsFromHost(slot) || packet.size() != kEnvelopeSize + 1) {
        EngineLog("party reform \"qs\" of %zu bytes from slot %d dropped", packet.size(), slot);
        return false;
    }
    // The client's side of the host's opening: it sends nothing on.
    world->StartPickPartySynchronised();
    return true;
}
