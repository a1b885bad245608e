// Biographies in a session: the host applies a change and announces it ('b' 'C'), a client asks
// the host ('b' 'c') and takes the change when the host's announcement comes back.
#include <cstring>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"

namespace {

// The role is part of the test: true asks for a running session hosted here, false for a running
// session in which this machine is a client. Outside a session both give false.
bool BiographySession(bool host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

}  // namespace

// The text goes without a closing zero, so its length field is what bounds it: five characters
// give 1 + 4 + 5 = 10 bytes, an empty text 5.
std::vector<uint8_t> CMultiplayerMessages::WriteBiographyPayload(uint8_t slot, const CTextString& text) {
    CByteWriter writer;
    writer.U8(slot);
    writer.I32(int32_t(text.GetLength()));
    writer.Bytes(text.c_str(), size_t(text.GetLength()));
    return writer.Data();
}

bool CMultiplayerMessages::ReadBiographyPacket(std::span<const uint8_t> packet, uint8_t& slot, CTextString& text) {
    // The two letters serve the log line alone; a packet too short to hold them gives zero
    // characters here.
    const std::string code{char(packet.size() > 1 ? packet[1] : 0), char(packet.size() > 2 ? packet[2] : 0)};
    // subspan past the end is undefined, so a packet shorter than the envelope becomes an empty
    // reader, whose first read fails and is logged.
    CByteReader reader(packet.size() > kEnvelopeSize ? packet.subspan(kEnvelopeSize) : std::span<const uint8_t>(),
                       "biography packet");
    int32_t length = 0;
    std::span<const uint8_t> bytes;
    bool ok = reader.U8(slot) && reader.I32(length);
    // The text must fill the packet exactly: of 10 payload bytes the slot and length take 5, so
    // only a length of 5 passes. The negative test comes first because the cast would turn a
    // negative length into a huge one.
    if (ok && (length < 0 || size_t(length) != reader.Remaining()))
        ok = reader.Fail("text length not the rest of the packet");
    ok = ok && reader.View(size_t(length), bytes);
    // The text is rebuilt below from a C string, which would silently end at a zero byte.
    if (ok && std::memchr(bytes.data(), 0, bytes.size()) != nullptr) ok = reader.Fail("zero byte in the text");
    if (!ok) {
        // The reader began after the envelope, so its size is added to give an offset from the
        // packet's start.
        EngineLog("biography packet \"%s\" dropped at offset %zu: %s", code.c_str(), kEnvelopeSize + reader.Offset(),
                  reader.Error().c_str());
        return false;
    }
    text = CTextString(std::string(bytes.begin(), bytes.end()).c_str());
    return true;
}

bool CMultiplayerMessages::SendBiography(uint8_t slot, const CTextString& text) {
    if (!BiographySession(true)) return false;
    return SendToAll('b', 'C', WriteBiographyPayload(slot, text));
}

bool CMultiplayerMessages::RequestBiography(uint8_t slot, const CTextString& text) {
    if (!BiographySession(false)) return false;
    return SendToHost('b', 'c', WriteBiographyPayload(slot, text));
}

bool CMultiplayerMessages::OnBiography(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || game == nullptr) return false;
    if (network->IsHost() || !IsFromHost(slot)) {
        EngineLog("biography packet \"bC\" from slot %d, not the host's, dropped", slot);
        return false;
    }
    uint8_t characterSlot = 0;
    CTextString text;
    if (!ReadBiographyPacket(packet, characterSlot, text)) return false;
    // Raised for this one call and not in OnBiographyRequest, which marks the change as the host's
    // announcement; it must be lowered again before returning.
    m_bApplyingHostMessage = true;
    game->SetCharacterBiography(characterSlot, text);
    m_bApplyingHostMessage = false;
    return true;
}

bool CMultiplayerMessages::OnBiographyRequest(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (!BiographySession(true) || game == nullptr) return false;
    uint8_t characterSlot = 0;
    CTextString text;
    if (!ReadBiographyPacket(packet, characterSlot, text)) return false;
    (void)slot;
    game->SetCharacterBiography(characterSlot, text);
    // True says that the packet was well formed and its text was handed to the game.
    return true;
}
