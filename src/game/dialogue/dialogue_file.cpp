/*
 * Turns the bytes of a dialogue resource into separate vectors of states, transitions and script
 * texts, and turns those parts back into bytes. Reading goes from the header to the table bounds,
 * then to the records and texts, and one reader carries the position and the first error through
 * all of it. The bounds have to be checked before the records are read, because the vectors are
 * sized from counts in the data. Writing works out where the tables go first and then emits
 * everything in that same order, so the offsets hold only while the two orders agree.
 */
#include "game/dialogue/dialogue_file.h"

#include <cstdio>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace dialoguefile {

namespace {

constexpr char kSignature[] = "DLG ";
constexpr char kVersion[] = "V1.0";

// Fails the reader at an offset of the caller's (where the bad value lies).
bool FailAt(CByteReader& reader, size_t offset, const char* message) {
    // The seek comes first so that the failure is reported at the bad value and not where reading
    // had stopped.
    reader.Seek(offset);
    return reader.Fail(message);
}

// count records of recordSize bytes at offset; a failure names the header field of the offset. An
// empty table's offset is never used, so it is not checked.
bool CheckTable(CByteReader& reader, size_t fieldOffset, uint32_t offset, uint32_t count, size_t recordSize,
                const char* what) {
    // Dividing the remaining bytes avoids a product that could overflow, and testing the offset
    // first keeps the subtraction from wrapping. With 100 bytes, offset 52 and 16-byte records, 48
    // / 16 allows 3 records and a count of 4 is refused.
    if (count == 0 || (offset <= reader.Size() && uint64_t(count) <= (reader.Size() - offset) / recordSize)) return true;
    char message[160];
    std::snprintf(message, sizeof message, "%s at %u (%u records of %zu bytes) lies outside the data (size %zu)", what,
                  unsigned(offset), unsigned(count), recordSize, reader.Size());
    return FailAt(reader, fieldOffset, message);
}

// Expects a table that CheckTable has passed, which limits count to what the data can hold before
// out is resized. Each entry is sought by its index.
bool ReadTexts(CByteReader& reader, uint32_t offset, uint32_t count, const char* what, std::vector<std::string>& out) {
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = size_t(offset) + size_t(i) * kTextEntrySize;
        STextEntry entry;
        if (!reader.Seek(at) || !entry.Read(reader)) return false;
        // The sum is taken in 64 bits, since in 32 bits an offset of 0xFFFFFFFF with length 2
        // would wrap to 1 and pass. An empty text may start exactly at the end of the data.
        if (uint64_t(entry.m_nOffset) + entry.m_nLength > reader.Size()) {
            char message[112];
            std::snprintf(message, sizeof message, "%s %u: text of %u bytes at %u lies outside the data", what, i,
                          unsigned(entry.m_nLength), unsigned(entry.m_nOffset));
            return FailAt(reader, at, message);
        }
        const uint8_t* text = reader.Data().data() + entry.m_nOffset;
        out[i].assign(reinterpret_cast<const char*>(text), entry.m_nLength);
    }
    return true;
}

}  // namespace

bool SHeader::Read(CByteReader& r) {
    char signature[8];
    if (!r.Bytes(signature, sizeof signature)) return false;
    // Compares four bytes each, leaving out the terminating zero of the two constants, which the
    // resource does not store.
    if (std::memcmp(signature, kSignature, 4) != 0 || std::memcmp(signature + 4, kVersion, 4) != 0)
        return FailAt(r, 0, "not a DLG V1.0 dialogue");
    // The chain follows the stored field order and stops at the first short read. m_nFlags is left
    // alone here because an older header ends before it.
    return r.U32(m_nStateCount) && r.U32(m_nStateOffset) && r.U32(m_nTransitionCount) && r.U32(m_nTransitionOffset) &&
           r.U32(m_nStateTriggerOffset) && r.U32(m_nStateTriggerCount) && r.U32(m_nTransitionTriggerOffset) &&
           r.U32(m_nTransitionTriggerCount) && r.U32(m_nActionOffset) && r.U32(m_nActionCount);
}

void SHeader::Write(CByteWriter& w, bool withFlags) const {
    w.Bytes(kSignature, 4);
    w.Bytes(kVersion, 4);
    // Must list the fields in the same order as Read.
    for (uint32_t v : {m_nStateCount, m_nStateOffset, m_nTransitionCount, m_nTransitionOffset, m_nStateTriggerOffset,
                       m_nStateTriggerCount, m_nTransitionTriggerOffset, m_nTransitionTriggerCount, m_nActionOffset,
                       m_nActionCount})
        w.U32(v);
    if (withFlags) w.U32(m_nFlags);
}

bool SState::Read(CByteReader& r) {
    return r.U32(m_nText) && r.U32(m_nFirstTransition) && r.U32(m_nTransitionCount) && r.U32(m_nTrigger);
}

void SState::Write(CByteWriter& w) const {
    w.U32(m_nText);
    w.U32(m_nFirstTransition);
    w.U32(m_nTransitionCount);
    w.U32(m_nTrigger);
}

bool STransition::Read(CByteReader& r) {
    return r.U32(m_nFlags) && r.U32(m_nText) && r.U32(m_nJournalText) && r.U32(m_nTrigger) && r.U32(m_nAction) &&
           ReadResourceName(r, m_nextDialogue) && r.U32(m_nNextState);
}

// Has to emit exactly kTransitionSize bytes, since the layout's Write computes later offsets from
// that constant and not from the bytes written.
void STransition::Write(CByteWriter& w) const {
    w.U32(m_nFlags);
    w.U32(m_nText);
    w.U32(m_nJournalText);
    w.U32(m_nTrigger);
    w.U32(m_nAction);
    WriteResourceName(w, m_nextDialogue);
    w.U32(m_nNextState);
}

bool STextEntry::Read(CByteReader& r) { return r.U32(m_nOffset) && r.U32(m_nLength); }

void STextEntry::Write(CByteWriter& w) const {
    w.U32(m_nOffset);
    w.U32(m_nLength);
}

uint32_t ReadHeaderFlags(std::span<const uint8_t> data) {
    CByteReader r(data);
    uint32_t stateOffset = 0, flags = 0;
    // Byte 12 holds the state table's offset, after 8 signature bytes and the state count. An
    // offset of 48 means the word there already belongs to the table, so it must not be taken for
    // flags.
    if (!r.Seek(12) || !r.U32(stateOffset) || stateOffset < kHeaderSize) return 0;
    return r.Seek(kFlagsOffset) && r.U32(flags) ? flags : 0;
}

bool CDialogueFileLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    *this = CDialogueFileLayout();
    CByteReader r(data, name);
    // Copies the error out, then drops whatever was parsed so far, so a refused resource leaves no
    // partial content. On success the caller's error string is not touched.
    auto refuse = [&] {
        error = r.Error();
        *this = CDialogueFileLayout();
        return false;
    };
    if (!m_header.Read(r)) return refuse();
    SHeader& h = m_header;
    h.m_nFlags = ReadHeaderFlags(data);

    // The numbers 12, 20, 24, 32 and 40 are the header positions of the offset fields, used only
    // to place an error. This step must stay ahead of the resizes below.
    if (!CheckTable(r, 12, h.m_nStateOffset, h.m_nStateCount, kStateSize, "state table") ||
        !CheckTable(r, 20, h.m_nTransitionOffset, h.m_nTransitionCount, kTransitionSize, "transition table") ||
        !CheckTable(r, 24, h.m_nStateTriggerOffset, h.m_nStateTriggerCount, kTextEntrySize, "state-trigger table") ||
        !CheckTable(r, 32, h.m_nTransitionTriggerOffset, h.m_nTransitionTriggerCount, kTextEntrySize,
                    "transition-trigger table") ||
        !CheckTable(r, 40, h.m_nActionOffset, h.m_nActionCount, kTextEntrySize, "action table"))
        return refuse();

    m_states.resize(h.m_nStateCount);
    for (uint32_t i = 0; i < h.m_nStateCount; ++i) {
        const size_t at = size_t(h.m_nStateOffset) + size_t(i) * kStateSize;
        SState& s = m_states[i];
        if (!r.Seek(at) || !s.Read(r)) return refuse();
        // A state without transitions may hold any first index. Otherwise first 5 with count 3
        // uses 5 to 7 and needs a table of at least 8; the 64-bit sum keeps large values from
        // wrapping.
        if (s.m_nTransitionCount != 0 &&
            uint64_t(s.m_nFirstTransition) + s.m_nTransitionCount > h.m_nTransitionCount) {
            char message[112];
            std::snprintf(message, sizeof message, "state %u: transitions %u to %u past the %u of the table", i,
                          unsigned(s.m_nFirstTransition), unsigned(s.m_nFirstTransition + s.m_nTransitionCount - 1),
                          unsigned(h.m_nTransitionCount));
            // The first-transition field lies 4 bytes into the state record, after the text index.
            FailAt(r, at + 4, message);
            return refuse();
        }
    }
    m_transitions.resize(h.m_nTransitionCount);
    for (uint32_t i = 0; i < h.m_nTransitionCount; ++i)
        if (!r.Seek(size_t(h.m_nTransitionOffset) + size_t(i) * kTransitionSize) || !m_transitions[i].Read(r))
            return refuse();
    if (!ReadTexts(r, h.m_nStateTriggerOffset, h.m_nStateTriggerCount, "state trigger", m_stateTriggers) ||
        !ReadTexts(r, h.m_nTransitionTriggerOffset, h.m_nTransitionTriggerCount, "transition trigger",
                   m_transitionTriggers) ||
        !ReadTexts(r, h.m_nActionOffset, h.m_nActionCount, "action", m_actions))
        return refuse();
    return true;
}

std::vector<uint8_t> CDialogueFileLayout::Write() const {
    // Works on a copy, which keeps the flags while the offsets and counts are replaced by place.
    SHeader h = m_header;
    uint32_t at = kHeaderSize;
    // Gives a table the current position and moves past it. 2 states, 3 transitions and 1 state
    // trigger put the tables at 52, 84 and 180, and the next at 188. An empty table gets the
    // position of the one after it.
    auto place = [&at](uint32_t& offset, uint32_t& count, size_t items, size_t recordSize) {
        offset = at;
        count = uint32_t(items);
        at += uint32_t(items * recordSize);
    };
    place(h.m_nStateOffset, h.m_nStateCount, m_states.size(), kStateSize);
    place(h.m_nTransitionOffset, h.m_nTransitionCount, m_transitions.size(), kTransitionSize);
    place(h.m_nStateTriggerOffset, h.m_nStateTriggerCount, m_stateTriggers.size(), kTextEntrySize);
    place(h.m_nTransitionTriggerOffset, h.m_nTransitionTriggerCount, m_transitionTriggers.size(), kTextEntrySize);
    place(h.m_nActionOffset, h.m_nActionCount, m_actions.size(), kTextEntrySize);

    CByteWriter w;
    // The flags must be written, because place started counting at 52 and the shorter header would
    // shift every table by 4 bytes.
    h.Write(w, true);
    for (const SState& s : m_states) s.Write(w);
    for (const STransition& t : m_transitions) t.Write(w);
    // Here at is the first byte after the last table, where the texts begin. If that is 188 and
    // the first text has 10 bytes, the second entry gets 198.
    for (const std::vector<std::string>* texts : {&m_stateTriggers, &m_transitionTriggers, &m_actions})
        for (const std::string& text : *texts) {
            STextEntry{at, uint32_t(text.size())}.Write(w);
            at += uint32_t(text.size());
        }
    // The texts must follow in the order in which their entries were given offsets above, with
    // nothing between them.
    for (const std::vector<std::string>* texts : {&m_stateTriggers, &m_transitionTriggers, &m_actions})
        for (const std::string& text : *texts) w.Bytes(text.data(), text.size());
    return w.Take();
}

}  // namespace dialoguefile
