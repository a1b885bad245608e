// The journal's packets: the host applies every change and announces it, a client asks the host;
// announcements are applied with the journal guard set, so that the journal sends nothing back.
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "game/progress/quest_log.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/text/string_table.h"

namespace {

// One struct carries the fields of four packet layouts; a layout uses some of them and the rest
// keep their defaults. The declaration order matters, because the senders fill the struct by
// position, as in {{}, text, chapter, time, -1, kind}: a field inserted in the middle would shift
// the values after it.
struct SJournalRecord {
    CTextString m_text;
    int32_t m_nReference = -1;
    int32_t m_nChapter = 0;
    int32_t m_nTime = 0;
    int32_t m_nPosition = -1;
    uint16_t m_nKind = 0;
    uint16_t m_nVisibility = 0;
    uint8_t m_nMask = 0;
};

// Sizes after the envelope, which ReadJournalRecord requires exactly: kEntry 4+4+4+2 = 14 bytes,
// kReference 4, kChange 13 plus the text, kNote 23 plus the text. The 4-byte text length is
// counted in the 13 and the 23.
enum class EJournalLayout { kEntry, kReference, kChange, kNote };

// Tells whether this machine plays the given role in an active session. Without a network or an
// active session it is false for both roles, so the senders below send nothing and the handlers
// refuse.
bool JournalSession(bool host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

void WriteLongText(CByteWriter& writer, const CTextString& text) {
    // The length goes first and no terminating zero follows the bytes, so the reader depends on
    // the count.
    writer.I32(int32_t(text.GetLength()));
    writer.Bytes(text.c_str(), size_t(text.GetLength()));
}

// The packet carries no field tags, so the order of the writes must mirror the reads in
// ReadJournalRecord, layout by layout. A change to one needs the same change in the other.
std::vector<uint8_t> WriteJournalRecord(EJournalLayout layout, const SJournalRecord& r) {
    CByteWriter writer;
    switch (layout) {
    case EJournalLayout::kEntry:
        writer.I32(r.m_nReference);
        writer.I32(r.m_nChapter);
        writer.I32(r.m_nTime);
        writer.U16(r.m_nKind);
        break;
    case EJournalLayout::kReference: writer.I32(r.m_nReference); break;
    case EJournalLayout::kChange:
        WriteLongText(writer, r.m_text);
        writer.U8(r.m_nMask);
        writer.I32(r.m_nChapter);
        writer.I32(r.m_nReference);
        break;
    case EJournalLayout::kNote:
        WriteLongText(writer, r.m_text);
        // A note's kind takes one byte where an entry's takes two. The note senders accept it as
        // uint8_t, so the cast drops nothing.
        writer.U8(uint8_t(r.m_nKind));
        writer.I32(r.m_nChapter);
        writer.I32(r.m_nTime);
        writer.I32(r.m_nPosition);
        writer.U16(r.m_nVisibility);
        writer.I32(r.m_nReference);
        break;
    }
    return writer.Data();
}

// The payload after the envelope, exactly as long as its layout says; a peer's text length is
// checked against what arrived before a byte of it is taken.
bool ReadJournalRecord(EJournalLayout layout, std::span<const uint8_t> packet, SJournalRecord& r) {
    // Needed for the log line alone. A packet too short to hold the letters gives zero characters
    // instead of a read past its end.
    const std::string code{char(packet.size() > 1 ? packet[1] : 0), char(packet.size() > 2 ? packet[2] : 0)};
    // A span must not be cut beyond its end, so a packet with nothing after the envelope yields an
    // empty span and its first read fails like any other short read.
    CByteReader reader(packet.size() > CMultiplayerMessages::kEnvelopeSize
                           ? packet.subspan(CMultiplayerMessages::kEnvelopeSize)
                           : std::span<const uint8_t>(),
                       "journal packet");
    auto longText = [&](CTextString& out) {
        int32_t length = 0;
        if (!reader.I32(length)) return false;
        // A length equal to all that remains passes here, but the record is still refused later,
        // since both layouts with text need fixed fields after it.
        if (length < 0 || size_t(length) > reader.Remaining()) return reader.Fail("text longer than the packet");
        std::span<const uint8_t> bytes;
        if (!reader.View(size_t(length), bytes)) return false;
        // The text is rebuilt from a C string and so ends at its first zero byte: the five bytes
        // a, b, 0, c, d are kept as "ab".
        out = CTextString(std::string(bytes.begin(), bytes.end()).c_str());
        return true;
    };
    bool ok = false;
    uint8_t byte = 0;
    switch (layout) {
    case EJournalLayout::kEntry:
        // The chain stops at the first failed read and leaves r with a mix of packet values and
        // defaults, so r may be used only after a true result.
        ok = reader.I32(r.m_nReference) && reader.I32(r.m_nChapter) && reader.I32(r.m_nTime) && reader.U16(r.m_nKind);
        break;
    case EJournalLayout::kReference: ok = reader.I32(r.m_nReference); break;
    case EJournalLayout::kChange:
        ok = longText(r.m_text) && reader.U8(r.m_nMask) && reader.I32(r.m_nChapter) && reader.I32(r.m_nReference);
        break;
    case EJournalLayout::kNote:
        ok = longText(r.m_text) && reader.U8(byte) && reader.I32(r.m_nChapter) && reader.I32(r.m_nTime) &&
             reader.I32(r.m_nPosition) && reader.U16(r.m_nVisibility) && reader.I32(r.m_nReference);
        r.m_nKind = byte;
        break;
    }
    // Tested only after a good read, so that the error text of an earlier failure is not replaced.
    if (ok && reader.Remaining() != 0) ok = reader.Fail("bytes past the record");
    if (!ok)
        EngineLog("journal packet \"%s\" refused at offset %zu: %s", code.c_str(),
                  CMultiplayerMessages::kEnvelopeSize + reader.Offset(), reader.Error().c_str());
    return ok;
}

// An announcement is the host's, a request reaches the host; the record must be whole.
bool TakeJournalPacket(int slot, std::span<const uint8_t> packet, bool request, EJournalLayout layout,
                       SJournalRecord& r) {
    // The request flag also names the role needed here: true wants this machine to be the host,
    // false wants a client.
    if (!JournalSession(request)) return false;
    if (!request && !CMultiplayerMessages::IsFromHost(slot)) return false;
    // Because of this test the handlers can use Journal() and g_pVastelHollin without null checks
    // of their own.
    if (g_pVastelHollin == nullptr || g_pVastelHollin->GetGame() == nullptr) return false;
    return ReadJournalRecord(layout, packet, r);
}

// Dereferences both pointers unchecked, so it is to be called only after TakeJournalPacket has
// returned true.
CQuestLog& Journal() { return g_pVastelHollin->GetGame()->m_questLog; }

// The change applied under the journal guard: the journal neither sends it nor asks for it.
template <typename Change>
void ApplyGuarded(bool& guard, Change change) {
    // The flag is cleared afterwards, not put back to its earlier value, so a nested call would
    // end the outer guard too soon.
    guard = true;
    change(Journal());
    guard = false;
}

}  // namespace

bool CMultiplayerMessages::SendJournalEntryAdded(int32_t text, int32_t chapter, int32_t time, uint16_t kind) {
    if (!JournalSession(true)) return false;
    // This layout carries no position; the -1 holds its place in the struct so that kind lands in
    // m_nKind.
    return SendToAll('j', 'A', WriteJournalRecord(EJournalLayout::kEntry, {{}, text, chapter, time, -1, kind}));
}

// The add pair uses the letters A and E. The other pairs use one letter in two cases, upper for
// the announcement and lower for the request, as in D and d.
bool CMultiplayerMessages::SendJournalEntryAddRequest(int32_t text, int32_t chapter, int32_t time, uint16_t kind) {
    if (!JournalSession(false)) return false;
    return SendToHost('j', 'E', WriteJournalRecord(EJournalLayout::kEntry, {{}, text, chapter, time, -1, kind}));
}

bool CMultiplayerMessages::SendJournalEntryDone(int32_t text) {
    // Outside a host's session the && stops before the record is built. Only the reference is
    // written, so the remaining fields can stay at their defaults.
    return JournalSession(true) && SendToAll('j', 'D', WriteJournalRecord(EJournalLayout::kReference, {{}, text}));
}

bool CMultiplayerMessages::SendJournalEntryDoneRequest(int32_t text) {
    return JournalSession(false) && SendToHost('j', 'd', WriteJournalRecord(EJournalLayout::kReference, {{}, text}));
}

bool CMultiplayerMessages::SendJournalEntryRemoved(int32_t text) {
    return JournalSession(true) && SendToAll('j', 'R', WriteJournalRecord(EJournalLayout::kReference, {{}, text}));
}

bool CMultiplayerMessages::SendJournalEntryRemoveRequest(int32_t text) {
    return JournalSession(false) && SendToHost('j', 'r', WriteJournalRecord(EJournalLayout::kReference, {{}, text}));
}

bool CMultiplayerMessages::SendJournalEntryChanged(const CTextString& text, uint8_t mask, int32_t chapter,
                                                   int32_t reference) {
    SJournalRecord r{text, reference, chapter};
    // The mask is the last field, behind four that this layout does not send, so it is set by name
    // instead of by position.
    r.m_nMask = mask;
    return JournalSession(true) && SendToAll('j', 'C', WriteJournalRecord(EJournalLayout::kChange, r));
}

// The client's half of SendJournalEntryChanged: the same record, addressed to the host, which
// answers for it in OnJournalEntryChangeRequest.
bool CMultiplayerMessages::SendPacketjc(const CTextString& text, uint8_t mask, int32_t chapter, int32_t reference) {
    SJournalRecord r{text, reference, chapter};
    r.m_nMask = mask;
    return JournalSession(false) && SendToHost('j', 'c', WriteJournalRecord(EJournalLayout::kChange, r));
}

bool CMultiplayerMessages::SendJournalUserEntry(const CTextString& text, uint8_t kind, int32_t chapter, int32_t time,
                                                int32_t position, uint16_t visibility, int32_t reference) {
    // Fills the first seven fields by position; the mask keeps its 0 and is not part of the kNote
    // layout.
    const SJournalRecord r{text, reference, chapter, time, position, kind, visibility};
    return JournalSession(true) && SendToAll('j', 'U', WriteJournalRecord(EJournalLayout::kNote, r));
}

bool CMultiplayerMessages::SendJournalUserEntryRequest(const CTextString& text, uint8_t kind, int32_t chapter,
                                                       int32_t time, int32_t position, uint16_t visibility,
                                                       int32_t reference) {
    const SJournalRecord r{text, reference, chapter, time, position, kind, visibility};
    return JournalSession(false) && SendToHost('j', 'u', WriteJournalRecord(EJournalLayout::kNote, r));
}

bool CMultiplayerMessages::OnJournalEntryAdded(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, false, EJournalLayout::kEntry, r)) return false;
    // An entry whose text this machine does not have is not added here.
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(r.m_nReference, fetched);
    if (fetched.m_text.IsEmpty()) return false;
    ApplyGuarded(m_bApplyingRemoteJournal, [&](CQuestLog& journal) {
        // Time and kind travel as raw bits and regain the journal's signedness here: a kind of
        // 0xFFFF on the wire arrives as -1.
        journal.AddEntryAt(r.m_nReference, r.m_nChapter, uint32_t(r.m_nTime), int16_t(r.m_nKind));
    });
    return true;
}

// The guard stays clear while the host applies a request, so the journal's own sending is not held
// back. This handler makes no announcement itself.
bool CMultiplayerMessages::OnJournalEntryAddRequest(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, true, EJournalLayout::kEntry, r)) return false;
    Journal().AddEntryAt(r.m_nReference, r.m_nChapter, uint32_t(r.m_nTime), int16_t(r.m_nKind));
    return true;
}

bool CMultiplayerMessages::OnJournalEntryDone(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, false, EJournalLayout::kReference, r)) return false;
    ApplyGuarded(m_bApplyingRemoteJournal, [&](CQuestLog& journal) { journal.MarkEntryDone(r.m_nReference); });
    return true;
}

bool CMultiplayerMessages::OnJournalEntryDoneRequest(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, true, EJournalLayout::kReference, r)) return false;
    Journal().MarkEntryDone(r.m_nReference);
    return true;
}

bool CMultiplayerMessages::OnJournalEntryRemoved(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, false, EJournalLayout::kReference, r)) return false;
    ApplyGuarded(m_bApplyingRemoteJournal, [&](CQuestLog& journal) { journal.RemoveEntry(r.m_nReference); });
    return true;
}

bool CMultiplayerMessages::OnJournalEntryRemoveRequest(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, true, EJournalLayout::kReference, r)) return false;
    Journal().RemoveEntry(r.m_nReference);
    return true;
}

bool CMultiplayerMessages::OnJournalEntryChanged(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, false, EJournalLayout::kChange, r)) return false;
    // The packet names the entry by chapter, mask and reference and not by index, so the index is
    // looked up in this machine's own journal. It is used at once, before another change could
    // move the entry; a negative result changes nothing.
    const int index = Journal().FindVisibleIndex(r.m_nChapter, r.m_nMask, r.m_nReference);
    if (index < 0) return false;
    ApplyGuarded(m_bApplyingRemoteJournal,
                  [&](CQuestLog& journal) { journal.SetUserEntryText(index, r.m_text, r.m_nChapter, r.m_nMask); });
    return true;
}

bool CMultiplayerMessages::OnJournalEntryChangeRequest(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, true, EJournalLayout::kChange, r)) return false;
    const int index = Journal().FindVisibleIndex(r.m_nChapter, r.m_nMask, r.m_nReference);
    if (index < 0) return false;
    // Applied without the guard, unlike the same change in OnJournalEntryChanged.
    Journal().SetUserEntryText(index, r.m_text, r.m_nChapter, r.m_nMask);
    return true;
}

bool CMultiplayerMessages::OnJournalUserEntry(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, false, EJournalLayout::kNote, r)) return false;
    // The host names the note's reference; a note without one cannot be kept equal.
    if (r.m_nReference < 0) return false;
    ApplyGuarded(m_bApplyingRemoteJournal, [&](CQuestLog& journal) {
        journal.AddUserEntryAt(r.m_text, r.m_nPosition, r.m_nChapter, uint32_t(r.m_nTime), uint8_t(r.m_nVisibility),
                               int16_t(r.m_nKind), r.m_nReference);
    });
    return true;
}

bool CMultiplayerMessages::OnJournalUserEntryRequest(int slot, std::span<const uint8_t> packet) {
    SJournalRecord r;
    if (!TakeJournalPacket(slot, packet, true, EJournalLayout::kNote, r)) return false;
    // The host gives the note its reference, keeps it and announces it with that reference.
    const int32_t reference = g_pVastelHollin->GetStringTable().GetOverrides().Add(r.m_text.c_str());
    bool added = false;
    // The guard is set on the host too, because the announcement is sent by hand below; with the
    // guard clear the journal would be free to send one of its own. The reference in the client's
    // packet is not used.
    ApplyGuarded(m_bApplyingRemoteJournal, [&](CQuestLog& journal) {
        added = journal.AddUserEntryAt(r.m_text, r.m_nPosition, r.m_nChapter, uint32_t(r.m_nTime),
                                       uint8_t(r.m_nVisibility), int16_t(r.m_nKind), reference);
    });
    // A note the journal did not take is not announced, so the clients get no note that the host
    // lacks.
    if (!added) return false;
    // The result is that of the send: false here can also mean that the host keeps the note but
    // the announcement did not go out.
    return SendJournalUserEntry(r.m_text, uint8_t(r.m_nKind), r.m_nChapter, r.m_nTime, r.m_nPosition,
                                r.m_nVisibility, reference);
}
