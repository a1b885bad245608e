// The chat lines of a session: the only packets without the envelope, two short texts (the
// sender's label and the line), into every machine's chat history.
#include <string>

#include "core/app/chat_history.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"

namespace {

// At most the chat field's bytes, ending on a whole UTF-8 character: the length byte never reads
// as the envelope's 0xFF.
std::string_view Cut(std::string_view text) {
    if (text.size() <= CMultiplayerMessages::kMaxChatField) return text;
    // If the byte at the cut is a continuation byte (10xxxxxx), the cut would split a character,
    // so it moves back to the lead byte and drops that character whole. A limit that falls on the
    // second byte of a two-byte character moves back by one.
    size_t cut = CMultiplayerMessages::kMaxChatField;
    while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

void AddToHistory(const std::string& label, const std::string& text) {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetChatHistory().AddLine(label.c_str(), text.c_str());
}

}  // namespace

bool CMultiplayerMessages::SendChatLine(std::string_view line, bool noLabel) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    // The receiver drops a text with a zero byte, and c_str() would end the history line there.
    if (line.find('\0') != std::string_view::npos) {
        EngineLog("chat: a line with a zero byte is not sent");
        return false;
    }
    if (network == nullptr || !network->IsSessionActive()) {
        AddToHistory("", "You talking to me?");
        return false;
    }
    const std::string own(network->m_sOwnPlayerName.c_str());
    std::string label, text, to;
    uint32_t flags = CMultiplayerNetwork::kSendReliable;
    // Text before the first colon makes the line private only if it names a player. "Mage: hi"
    // goes to Mage as " hi", space kept; "10:30 now" goes whole to everyone unless a player is
    // called "10".
    const size_t colon = line.find(':');
    const std::string before(line.substr(0, colon == std::string_view::npos ? 0 : colon));
    if (colon != std::string_view::npos && network->GetSlotOfPlayerName(CTextString(before.c_str()), false) >= 0) {
        to = before;
        label = "^0xFFFFFFFF[" + own + "->" + before + "]^-";
        text = line.substr(colon + 1);
    } else {
        flags |= CMultiplayerNetwork::kSendToAll | CMultiplayerNetwork::kSendToUnconnected;
        label = noLabel ? "" : own;
        text = line;
    }
    // Both texts are cut before the history call, so this machine shows the same line it sends.
    label = Cut(label);
    text = Cut(text);
    AddToHistory(label, text);
    CByteWriter writer;
    // One length byte precedes each text: label "Elf" and line "hi" make the seven bytes 3, E, l,
    // f, 2, h, i.
    writer.U8(uint8_t(label.size()));
    writer.Bytes(label.data(), label.size());
    writer.U8(uint8_t(text.size()));
    writer.Bytes(text.data(), text.size());
    return network->SendData(CTextString(to.c_str()), flags, writer.Data());
}

bool CMultiplayerMessages::ReadChatPacket(std::span<const uint8_t> packet, std::string& label, std::string& text) {
    // Returns the offset just after the field. A good field ends at 1 or later, so 0 is free to
    // mean failure. Testing the offset against the size first keeps the subtraction from wrapping.
    const auto field = [&](size_t at, std::string& out) -> size_t {
        if (at >= packet.size() || packet.size() - at - 1 < packet[at]) {
            EngineLog("chat: the length at byte offset %zu runs past the %zu bytes; dropped", at, packet.size());
            return 0;
        }
        out.assign(reinterpret_cast<const char*>(packet.data()) + at + 1, packet[at]);
        if (out.find('\0') != std::string::npos) {
            EngineLog("chat: a zero byte in the text at byte offset %zu; dropped", at + 1);
            return 0;
        }
        return at + 1 + packet[at];
    };
    // The line must bring its own length byte even when empty; a packet that ends after the label
    // fails in the second call.
    const size_t second = field(0, label);
    if (second == 0) return false;
    const size_t end = field(second, text);
    if (end == 0) return false;
    if (end != packet.size()) {
        EngineLog("chat: %zu bytes after the line at byte offset %zu; dropped", packet.size() - end, end);
        return false;
    }
    return true;
}

void CMultiplayerMessages::OnChatLine(int slot, std::span<const uint8_t> packet) {
    std::string label, text;
    // The label may already be filled when the line fails, so neither text is used on false.
    if (!ReadChatPacket(packet, label, text)) {
        EngineLog("chat from slot %d: dropped", slot);
        return;
    }
    AddToHistory(label, text);
}
