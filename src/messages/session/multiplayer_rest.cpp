// The host's rest notice: every machine of the session rests the rest the host started.
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"

namespace {

constexpr size_t kRestNoticeSize = 11;

}  // namespace

bool CMultiplayerMessages::SendRest(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show,
                                          int32_t pricePerRest) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    writer.U8(dream);
    writer.I32(healPerRest);
    writer.U8(atInn);
    writer.U8(show);
    writer.I32(pricePerRest);
    return SendToAll('r', 'A', writer.Data());
}

bool CMultiplayerMessages::OnRest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || game == nullptr) return false;
    // Only the host starts a rest, and only a whole notice says which.
    if (!IsFromHost(slot) || packet.size() != kEnvelopeSize + kRestNoticeSize) {
        EngineLog("rest \"rA\" of %zu bytes from slot %d dropped",
                  packet.size() > kEnvelopeSize ? packet.size() - kEnvelopeSize : size_t(0), slot);
        return false;
    }
    CByteReader reader(packet.subspan(kEnvelopeSize), "rest notice");
    uint8_t dream = 0, atInn = 0, show = 0;
    int32_t heal = 0, price = 0;
    reader.U8(dream);
    reader.I32(heal);
    reader.U8(atInn);
    reader.U8(show);
    reader.I32(price);
    m_bRestFromHost = true;
    game->RestParty(dream, heal, atInn, show, price);
    m_bRestFromHost = false;
    return true;
}
