// The travel prompt: where a player's party is going, announced to the host.

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "screens/world/screen_world.h"

namespace {

// A peer's text is shown, never used as a name: the short-text length byte bounds it.

void ShowPrompt(int32_t x, int32_t y, int16_t kind, const CTextString& first, const CTextString& second) {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr) world->SetTransitionPrompt(x, y, kind, first, second);
}

}  // namespace

// On the host the prompt goes straight to its own world screen and no packet is sent; true comes
// back even if there was no screen to show it on. A client sends x, y, kind and the two short
// texts in exactly the order OnTransitionPrompt reads them, so a change here needs the same change
// there.
bool CMultiplayerMessages::SendPacketXP(int32_t x, int32_t y, int16_t kind, const CTextString& first,
                                        const CTextString& second) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return false;
    if (network->IsHost()) {
        ShowPrompt(x, y, kind, first, second);
        return true;
    }
    CByteWriter writer;
    writer.I32(x);
    writer.I32(y);
    writer.I16(kind);
    WriteShortText(writer, first);
    WriteShortText(writer, second);
    return SendToHost('X', 'P', writer.Data());
}

// Runs on the host only. Nothing is shown until the whole packet has been read, so a bad one
// leaves the present prompt alone.
bool CMultiplayerMessages::OnTransitionPrompt(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || slot < 0) return false;
    CByteReader reader(packet, "XP");
    int32_t x = 0, y = 0;
    int16_t kind = 0;
    CTextString first, second;
    // The first failed read ends the chain. Bytes left after the second text refuse the packet
    // too; the reader has not failed then, so the log falls back to "malformed".
    if (!reader.Skip(kEnvelopeSize) || !reader.I32(x) || !reader.I32(y) || !reader.I16(kind) ||
        !ReadShortText(reader, first) || !ReadShortText(reader, second) || reader.Remaining() != 0) {
        EngineLog("travel prompt from a player: %s", reader.Failed() ? reader.Error().c_str() : "malformed");
        return false;
    }
    ShowPrompt(x, y, kind, first, second);
    return true;
}
