// What a creature's travel asks the host in a session: a transfer to another area, the party's
// travel through a region, and the world map opened for everybody.
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "world/objects/game_trigger.h"

namespace {

// What RequestAreaTransfer returns when it transferred nothing: outside a session, on a client or
// without a game.
constexpr int kGoOn = 3;
constexpr uint32_t kInterfaceHeld = 0x1016E;

// Writes host only when it returns true. Callers therefore test the result first and let the short
// circuit keep them from reading host without a session.
bool SessionRuns(bool& host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return false;
    host = network->IsHost();
    return true;
}

// The host refuses while its interface is held or its own player is in a store or resting.
bool HostMayCarryOut(const CVelGame& game) {
    if (game.GetInterfaceState() == kInterfaceHeld) return false;
    // No null test here: both callers come only after SessionRuns returned true, which needs a
    // network.
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // Finds the slot of the host's own player; the second bound keeps the index into
    // m_aPlayerModes below 6 whatever kPlayerSlots is. If no slot matches, the modes have no say
    // and the answer is true.
    for (int slot = 0; slot < CMultiplayerNetwork::kPlayerSlots && slot < 6; ++slot)
        if (network->GetPlayerIdOfSlot(slot) == network->m_nOwnPlayerId) {
            const int32_t mode = game.m_aPlayerModes[slot];
            return mode != 386 && mode != 1282;
        }
    return true;
}

}  // namespace

int CMultiplayerMessages::RequestAreaTransfer(int32_t creatureId, int32_t x, int32_t y, int16_t facing,
                                              const CTextString& area, const CTextString& loadingScreen) {
    bool host = false;
    CVelGame* game = Game();
    if (!SessionRuns(host) || !host || game == nullptr) return kGoOn;
    game->TransferCreatureToArea(creatureId, x, y, facing, CResourceName(area), loadingScreen);
    return 1;
}

// Meant to be called repeatedly on a client. The first call sends the request and returns 2, later
// calls return 2 while no answer is there, and the call that finds one returns it and clears the
// state. The host decides at once: 1 when it carried the travel out, 0 when it refused. A request
// that could not be written or sent also gives 0.
int CMultiplayerMessages::RequestRegionTravel(int32_t creatureId, int32_t regionId, const CResourceName& destination) {
    bool host = false;
    CVelGame* game = Game();
    if (!SessionRuns(host) || game == nullptr) return 0;
    if (host) {
        if (!HostMayCarryOut(*game)) return 0;
        game->TransferPartyThroughRegion(creatureId, regionId, CTextString(std::string(destination.View()).c_str()));
        return 1;
    }
    if (m_bRegionTravelAsked == 0) {
        CByteWriter writer;
        if (!WriteTargetReference(writer, creatureId) || !WriteTargetReference(writer, regionId)) return 0;
        WriteResourceNameText(writer, destination);
        if (!SendToHost('x', 'r', writer.Data())) return 0;
        // Set only after the send succeeded, so after a failed one the next call asks again
        // instead of waiting for an answer nobody will give.
        m_bRegionTravelAsked = 1;
        // -1 means no answer yet. An answer is one byte, 0 to 255, so it can't be mistaken for
        // this.
        m_nRegionTravelAnswer = -1;
        return 2;
    }
    // An answer already stored by OnRegionTravelAnswer is used directly; otherwise the queue is
    // searched for one. A packet that handler rejects leaves the request open.
    if (m_nRegionTravelAnswer < 0) {
        std::vector<uint8_t> packet;
        int slot = -1;
        if (!TakeQueuedPacket('x', 'R', packet, slot) || !OnRegionTravelAnswer(slot, packet)) return 2;
    }
    const int answer = m_nRegionTravelAnswer;
    // Both fields are reset together, so the next call starts a new request rather than returning
    // this answer again.
    m_bRegionTravelAsked = 0;
    m_nRegionTravelAnswer = -1;
    return answer;
}

// Returns true for every well-formed request, also a refused one; the verdict travels in the
// answer byte, not in the result.
bool CMultiplayerMessages::OnRegionTravelRequest(int slot, std::span<const uint8_t> packet) {
    bool host = false;
    CVelGame* game = Game();
    if (!SessionRuns(host) || !host || game == nullptr) return false;
    CByteReader reader(packet, "xr");
    int32_t creature = -1, region = -1;
    CResourceName destination;
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, creature) || !ReadTargetReference(reader, region) ||
        !ReadResourceNameText(reader, destination) || reader.Remaining() != 0) {
        EngineLog("region travel request: %s", reader.Failed() ? reader.Error().c_str() : "malformed");
        return false;
    }
    // Only a travel region of a creature the sender owns is carried out.
    CGameEntity* user = FindObjectById(creature);
    CGameEntity* object = FindObjectById(region);
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // The order matters: both objects must exist and the type must be a trigger before the cast is
    // made. The destination must match the trigger's own, so a client can't name another area.
    const bool valid = user != nullptr && object != nullptr && object->GetObjectType() == ObjectKind::kTrigger &&
                       static_cast<CGameTrigger*>(object)->m_destinationArea == destination &&
                       user->m_ownerPlayerId == network->GetPlayerIdOfSlot(slot);
    const uint8_t answer = valid && HostMayCarryOut(*game) ? 1 : 0;
    const uint8_t payload[] = {answer};
    // Sent for a refusal as well, because the client goes on returning 2 until some answer
    // arrives.
    SendToPlayer(network->GetPlayerName(slot), 'x', 'R', payload);
    if (answer == 1) game->TransferPartyThroughRegion(creature, region, CTextString(std::string(destination.View()).c_str()));
    return true;
}

// Taken only on a client, from the host, and while a request is open, so a stray answer can't
// decide a later request.
bool CMultiplayerMessages::OnRegionTravelAnswer(int slot, std::span<const uint8_t> packet) {
    bool host = false;
    if (!SessionRuns(host) || host || !IsFromHost(slot) || m_bRegionTravelAsked == 0) return false;
    // Three envelope bytes and the one answer byte, which is why the answer is packet[3].
    if (packet.size() != 4) {
        EngineLog("region travel answer from the host: %zu bytes, not 4", packet.size());
        return false;
    }
    m_nRegionTravelAnswer = packet[3];
    return true;
}

// Client only. The payload is the four bytes OnWorldMapRequest insists on.
bool CMultiplayerMessages::SendPacketmr(int32_t entry) {
    bool host = false;
    if (!SessionRuns(host) || host) return false;
    CByteWriter writer;
    writer.I32(entry);
    return SendToHost('m', 'r', writer.Data());
}
