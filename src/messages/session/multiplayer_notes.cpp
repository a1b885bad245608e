// Map notes through the host: a client's note goes to the host, which gives it its text reference
// and tells every player.
#include <cstring>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/names/resource_name.h"
#include "world/area/game_area.h"

namespace {

// True only when a network exists, its session is active and this machine's role equals the
// argument. Without a session both NoteSession(true) and NoteSession(false) are false, so one is
// not the negation of the other.
bool NoteSession(bool host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

// Explicit ASCII ranges keep the answer independent of the locale. Dots, slashes, spaces and zero
// bytes fail.
bool PlainNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '#';
}

// Logs the packet's code and the offset of the field that does not fit.
bool DropNote(const char* code, size_t offset, const char* why) {
    // The result is false in every case, so ReadNotePacket can log and reject in a single return
    // statement.
    EngineLog("note packet \"%s\" dropped at byte %zu: %s", code, offset, why);
    return false;
}

// The casts keep the low 16 bits of each coordinate: 65536 would travel as 0 and -1 as 65535. Null
// text becomes an empty string.
std::vector<uint8_t> NotePayload(const CResourceName& area, int32_t x, int32_t y, const char* text,
                                 int32_t textReference, uint32_t flags) {
    CMultiplayerMessages::SNotePacket note;
    note.m_area = area;
    note.m_nX = uint16_t(x);
    note.m_nY = uint16_t(y);
    note.m_text = text != nullptr ? text : "";
    note.m_nTextReference = textReference;
    note.m_nFlags = flags;
    return CMultiplayerMessages::WriteNotePayload(note);
}

// Null means no application object, no game or no such area. Otherwise the pointer leads into the
// area object itself, so the handlers use it at once and don't keep it.
CAreaNoteList* NotesOfArea(const CResourceName& area) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameArea* loaded = game != nullptr ? game->GetAreaByResRef(area.GetText()) : nullptr;
    return loaded != nullptr ? &loaded->m_notes : nullptr;
}

}  // namespace

// Field order and widths must match ReadNotePacket exactly. A 5-letter area name with a 3-byte
// text gives 1 + 5 + 2 + 2 + 4 + 3 + 4 + 4 = 25 bytes, envelope not included.
std::vector<uint8_t> CMultiplayerMessages::WriteNotePayload(const SNotePacket& note) {
    const std::string_view name = note.m_area.View();
    // Longer text is cut here without notice, because the reader rejects a whole packet whose text
    // exceeds kMaxNoteText. The cut counts bytes, not characters.
    const std::string_view body = std::string_view(note.m_text).substr(0, kMaxNoteText);
    CByteWriter w;
    w.U8(uint8_t(name.size()));
    w.Bytes(name.data(), name.size());
    w.U16(note.m_nX);
    w.U16(note.m_nY);
    w.I32(int32_t(body.size()));
    w.Bytes(body.data(), body.size());
    w.U32(note.m_nFlags);
    w.I32(note.m_nTextReference);
    return w.Data();
}

// Succeeds only if every field fits and nothing is left over. On failure out may already hold some
// fields, so callers must use it only after true.
bool CMultiplayerMessages::ReadNotePacket(std::span<const uint8_t> packet, const char* code, SNotePacket& out) {
    if (packet.size() < kEnvelopeSize) return DropNote(code, 0, "no envelope");
    // The size check above has to come first: subspan with an offset beyond the end is undefined.
    CByteReader r(packet.subspan(kEnvelopeSize), code);
    // Offsets count from the packet's first byte, envelope included.
    auto at = [&](size_t offset) { return kEnvelopeSize + offset; };
    uint8_t nameLength = 0;
    if (!r.U8(nameLength)) return DropNote(code, at(0), "no area name");
    // The limit of 8 keeps the read inside name[9] and leaves its last byte zero.
    if (nameLength == 0 || nameLength > 8) return DropNote(code, at(0), "area name length");
    char name[9] = {};
    if (!r.Bytes(name, nameLength)) return DropNote(code, at(1), "area name past the end");
    // The length byte comes first, so a bad character at index 2 is reported at payload offset 3.
    for (int i = 0; i < nameLength; ++i)
        if (!PlainNameChar(name[i])) return DropNote(code, at(size_t(1 + i)), "area name is no resource name");
    int32_t textLength = 0;
    if (!r.U16(out.m_nX) || !r.U16(out.m_nY)) return DropNote(code, at(r.Offset()), "short point");
    if (!r.I32(textLength)) return DropNote(code, at(r.Offset()), "no text length");
    // The sign is tested before the cast, which would turn -1 into a huge size, and the limit
    // holds before the string is sized from it. Offset() is already past the field, hence the 4:
    // after a 5-letter name the length starts at payload offset 10 and Offset() gives 14.
    if (textLength < 0 || size_t(textLength) > kMaxNoteText) return DropNote(code, at(r.Offset() - 4), "text length");
    const size_t textAt = r.Offset();
    out.m_text.assign(size_t(textLength), '\0');
    if (!r.Bytes(out.m_text.data(), size_t(textLength))) return DropNote(code, at(textAt), "text past the end");
    // The handlers pass the text on through c_str(), where a zero byte would end it early.
    if (std::memchr(out.m_text.data(), 0, out.m_text.size()) != nullptr) return DropNote(code, at(textAt), "zero in the text");
    if (!r.U32(out.m_nFlags) || !r.I32(out.m_nTextReference)) return DropNote(code, at(r.Offset()), "short note word or reference");
    if (r.Remaining() != 0) return DropNote(code, at(r.Offset()), "bytes after the reference");
    // The area is set last, from a name whose length and characters have passed.
    out.m_area = CResourceName(std::string_view(name, nameLength));
    return true;
}

// Goes out only from the host; elsewhere it returns false before a payload is built. Clients read
// this code in OnAreaNoteAdded.
bool CMultiplayerMessages::BroadcastNoteAdd(const CResourceName& area, int32_t x, int32_t y, const char* text,
                                            int32_t textReference, uint32_t flags) {
    return NoteSession(true) && SendToAll('A', '2', NotePayload(area, x, y, text, textReference, flags));
}

bool CMultiplayerMessages::BroadcastNoteChange(const CResourceName& area, int32_t x, int32_t y, const char* text,
                                               int32_t textReference, uint32_t flags) {
    return NoteSession(true) && SendToAll('A', 'a', NotePayload(area, x, y, text, textReference, flags));
}

// The client's counterpart of BroadcastNoteAdd, with the same payload layout. The host reads it in
// OnAreaNoteRequest and ignores the reference sent.
bool CMultiplayerMessages::SendNoteAddToHost(const CResourceName& area, int32_t x, int32_t y, const char* text,
                                             int32_t textReference, uint32_t flags) {
    return NoteSession(false) && SendToHost('A', '1', NotePayload(area, x, y, text, textReference, flags));
}

bool CMultiplayerMessages::SendNoteChangeToHost(const CResourceName& area, int32_t x, int32_t y, const char* text,
                                                int32_t textReference, uint32_t flags) {
    return NoteSession(false) && SendToHost('A', 'n', NotePayload(area, x, y, text, textReference, flags));
}

// Runs on clients and accepts the packet only from the host's slot. If the area isn't found the
// note is dropped, not kept for later.
bool CMultiplayerMessages::OnAreaNoteAdded(int slot, std::span<const uint8_t> packet) {
    SNotePacket note;
    if (!NoteSession(false) || !IsFromHost(slot) || !ReadNotePacket(packet, "A2", note)) return false;
    CAreaNoteList* notes = NotesOfArea(note.m_area);
    if (notes == nullptr) return false;
    // The host's reference is passed on as received, unlike in the request handlers, which pass
    // -1.
    notes->StoreNote(note.m_area, note.m_nX, note.m_nY, note.m_text.c_str(), note.m_nFlags, note.m_nTextReference, true);
    return true;
}

bool CMultiplayerMessages::OnAreaNoteChanged(int slot, std::span<const uint8_t> packet) {
    SNotePacket note;
    if (!NoteSession(false) || !IsFromHost(slot) || !ReadNotePacket(packet, "Aa", note)) return false;
    CAreaNoteList* notes = NotesOfArea(note.m_area);
    if (notes == nullptr) return false;
    notes->SetNote(note.m_area, note.m_nX, note.m_nY, note.m_text.c_str(), note.m_nFlags, note.m_nTextReference, true);
    return true;
}

// Runs on the host. True means the note was handed to the area's list; the outcome of StoreNote
// isn't examined.
bool CMultiplayerMessages::OnAreaNoteRequest(int slot, std::span<const uint8_t> packet) {
    SNotePacket note;
    if (!NoteSession(true) || !ReadNotePacket(packet, "A1", note)) return false;
    CAreaNoteList* notes = NotesOfArea(note.m_area);
    if (notes == nullptr) return false;
    // The host gives the note its own reference: a client's number means nothing here.
    notes->StoreNote(note.m_area, note.m_nX, note.m_nY, note.m_text.c_str(), note.m_nFlags, -1, false);
    return true;
}

// Same path as OnAreaNoteRequest, but it ends in SetNote instead of StoreNote.
bool CMultiplayerMessages::OnAreaNoteChangeRequest(int slot, std::span<const uint8_t> packet) {
    SNotePacket note;
    if (!NoteSession(true) || !ReadNotePacket(packet, "An", note)) return false;
    CAreaNoteList* notes = NotesOfArea(note.m_area);
    if (notes == nullptr) return false;
    // A client names no reference of the host's: the note at the point keeps its own.
    notes->SetNote(note.m_area, note.m_nX, note.m_nY, note.m_text.c_str(), note.m_nFlags, -1, false);
    return true;
}
