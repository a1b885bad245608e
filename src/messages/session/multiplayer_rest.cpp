// The session's rest: a client's request to the host ("R" "r") and the host's rest notice to every
// machine ("R" "A"), so that every machine rests the rest the host started.
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "screens/world/screen_world.h"

namespace {

// Carries party rests and the weather between the host and its clients. A client's request ends in
// RestParty on the host, while the host's notice ends in RestPartyWork on a client. Both rest
// packets go through WriteRestFields and ReadRestPacket, and the notice has one dream byte in
// front. The weather travels only from host to clients, as one packed 16-bit word.
constexpr size_t kRestRequestSize = 10;
// The request's 4 + 1 + 1 + 4 bytes and the dream byte before them.
constexpr size_t kRestNoticeSize = 11;
// The callers pass 10, 1 or a room kind 1-4 times 10; a heal of 0 would never heal the party
// whole and keep the host counting rests.
constexpr int32_t kLeastHeal = 1;
constexpr int32_t kMostHeal = 40;

// The order here fixes the offsets 0, 4, 5 and 6 that ReadRestPacket reads and logs, so change
// both together.
void WriteRestFields(CByteWriter& writer, int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    writer.I32(healPerRest);
    writer.U8(atInn);
    writer.U8(show);
    writer.I32(pricePerRest);
}

}  // namespace

// Checks the exact size, reads every field and then tests the ranges. The caller's structure is
// written only if all of them pass.
bool CMultiplayerMessages::ReadRestPacket(std::span<const uint8_t> packet, bool withDream, SRestFields& out) {
    const char* code = withDream ? "RA" : "Rr";
    const size_t size = withDream ? kRestNoticeSize : kRestRequestSize;
    // Stops at 0 for a packet shorter than the envelope, where a plain subtraction would wrap.
    const size_t length = packet.size() > kEnvelopeSize ? packet.size() - kEnvelopeSize : 0;
    if (packet.size() != kEnvelopeSize + size) {
        EngineLog("rest packet \"%s\": %zu bytes after the envelope, not %zu; dropped", code, length, size);
        return false;
    }
    CByteReader reader(packet.subspan(kEnvelopeSize), code);
    SRestFields fields;
    // Follows the first shared field for the log: heal per rest is at the envelope's end in a
    // request and one byte later in a notice.
    size_t offset = kEnvelopeSize;
    if (withDream) {
        reader.U8(fields.m_nDream);
        ++offset;
    }
    // The results of the reads can be ignored, because the exact size was tested above.
    reader.I32(fields.m_nHealPerRest);
    reader.U8(fields.m_bAtInn);
    reader.U8(fields.m_bShow);
    reader.I32(fields.m_nPricePerRest);
    const auto refuse = [&](const char* field, size_t at) {
        EngineLog("rest packet \"%s\": %s out of range at byte offset %zu; dropped", code, field, at);
        return false;
    };
    // Both limits are allowed: 1 and 40 pass, 0 and 41 are refused.
    if (fields.m_nHealPerRest < kLeastHeal || fields.m_nHealPerRest > kMostHeal) return refuse("heal per rest", offset);
    // The flag bytes must be exactly 0 or 1; another value is refused, not taken as true.
    if (fields.m_bAtInn > 1) return refuse("at an inn", offset + 4);
    if (fields.m_bShow > 1) return refuse("show", offset + 5);
    // A price of 0 passes.
    if (fields.m_nPricePerRest < 0) return refuse("price per rest", offset + 6);
    out = fields;
    return true;
}

// The values go out unchecked; the host tests their ranges on arrival.
bool CMultiplayerMessages::SendRestRequest(int32_t healPerRest, uint8_t atInn, uint8_t show, int32_t pricePerRest) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    CByteWriter writer;
    WriteRestFields(writer, healPerRest, atInn, show, pricePerRest);
    return SendToHost('R', 'r', writer.Data());
}

bool CMultiplayerMessages::OnRestRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || game == nullptr) return false;
    // Player id 0 marks a slot without a player, so such a request has no sender to act for.
    if (network->GetPlayerIdOfSlot(slot) == 0) {
        EngineLog("rest packet \"Rr\" from slot %d, which holds no player; dropped", slot);
        return false;
    }
    SRestFields fields;
    if (!ReadRestPacket(packet, false, fields)) return false;
    // Uses only values that passed the range tests, so a client cannot start a rest with a heal of
    // 0.
    game->RestParty(255, fields.m_nHealPerRest, fields.m_bAtInn, fields.m_bShow, fields.m_nPricePerRest);
    return true;
}

bool CMultiplayerMessages::SendRest(uint8_t dream, int32_t healPerRest, uint8_t atInn, uint8_t show,
                                    int32_t pricePerRest) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    writer.U8(dream);
    WriteRestFields(writer, healPerRest, atInn, show, pricePerRest);
    return SendToAll('R', 'A', writer.Data());
}

bool CMultiplayerMessages::OnRest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || game == nullptr) return false;
    // Only the host starts a rest.
    if (!IsFromHost(slot)) {
        EngineLog("rest packet \"RA\" from slot %d, not the host's; dropped", slot);
        return false;
    }
    SRestFields fields;
    if (!ReadRestPacket(packet, true, fields)) return false;
    // Raised only around this call, so that code running inside it can tell the host's rest from a
    // local one. Any exit added between the two assignments must lower it as well.
    m_bRestFromHost = true;
    game->RestPartyWork(fields.m_nDream, fields.m_nHealPerRest, fields.m_bAtInn, fields.m_bShow, fields.m_nPricePerRest);
    m_bRestFromHost = false;
    return true;
}

// ---- the weather ----

bool CMultiplayerMessages::SendWeather(uint16_t word) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    // The word is sent as it is; the client unpacks it in ApplyPackedState.
    writer.U16(word);
    return SendToAll('W', 'w', writer.Data());
}

bool CMultiplayerMessages::OnWeather(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || !IsFromHost(slot)) return false;
    CByteReader reader(packet, "Ww");
    uint16_t word = 0;
    if (!reader.Skip(kEnvelopeSize) || !reader.U16(word)) {
        EngineLog("Ww from the host: %s", reader.Error().c_str());
        return false;
    }
    // The payload is exactly two bytes, and a longer one is dropped whole before any weather
    // changes.
    if (reader.Remaining() != 0) {
        EngineLog("Ww from the host: %zu bytes after the word at byte %zu", reader.Remaining(), reader.Offset());
        return false;
    }
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    CVelGame* game = g_pVastelHollin->GetGame();
    if (world == nullptr || game == nullptr) return false;
    // The state is applied to the area this client has in view, since the packet names none.
    world->m_weather.ApplyPackedState(game->GetVisibleArea(), word);
    return true;
}
