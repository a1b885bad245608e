/*
 * Turns game-state messages into payload bytes and back. Marshal writes the fields without the
 * envelope, while Unmarshal gets the whole packet, skips the envelope first, reads the same fields
 * in the same order and then requires the packet to end. A field added, moved or resized on one
 * side must change on the other, or the two machines disagree. Messages differ in how they treat
 * the target: some write no payload without it, some send a reference regardless, and some leave
 * it out.
 */
#include "messages/world/message_game_state.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

// The payload is one byte, and assigning the list replaces whatever the vector held before.
void CMessageSaveGame::Marshal(std::vector<uint8_t>& payload) const { payload = {m_nRow}; }

bool CMessageSaveGame::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "save-game message");
    // The && chain stops at the first read that fails, but fields read before it keep their new
    // values, so after a false return the message may be half filled.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.U8(m_nRow) && ReadPayloadEnd(reader));
}

void CMessageSetVariableRecord::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // Without a target the payload ends up empty, even if the caller passed in a filled vector.
    if (!WriteTargetReference(writer, m_targetId)) {
        payload.clear();
        return;
    }
    // The scope has no fixed length, so the record's offset depends on it and the scope has to be
    // read first.
    WriteMessageText(writer, m_sScope);
    m_record.Write(writer);
    payload = writer.Take();
}

bool CMessageSetVariableRecord::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "variable-record message");
    // Global and area records need no object: an unknown target stays -1.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                                  ReadMessageText(reader, m_sScope) && m_record.Read(reader) && ReadPayloadEnd(reader));
}

void CMessageStorePartyLocations::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // The result is ignored on purpose: the list is sent whether or not the target still exists.
    WriteTargetReference(writer, m_targetId);
    // The count travels in one byte. With 300 records the first 255 are sent and the rest dropped;
    // without the cap the byte would hold 44 while 300 records followed, and the receiver would
    // fail on the extra bytes.
    const size_t count = m_records.size() < 255 ? m_records.size() : 255;
    writer.U8(uint8_t(count));
    writer.U8(m_bSecondList);
    for (size_t i = 0; i < count; ++i) {
        WriteResourceNameField(writer, m_records[i].m_area);
        writer.U16(m_records[i].m_nX);
        writer.U16(m_records[i].m_nY);
    }
    payload = writer.Take();
}

bool CMessageStorePartyLocations::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "party-locations message");
    if (!reader.Skip(kEnvelopeSize) || !ReadKeptTargetReference(reader, m_targetId)) return AcceptRead(reader, false);
    uint8_t count = 0;
    if (!reader.U8(count) || !reader.U8(m_bSecondList)) return AcceptRead(reader, false);
    // Without this, reading into a message that already holds records would append to them. A
    // count of 0 leaves the list empty.
    m_records.clear();
    for (int i = 0; i < count; ++i) {
        SPartyLocationRecord record;
        // A record takes 12 bytes, 8 for the name and 2 for each coordinate, so a count of 3 needs
        // 36. If the packet ends sooner the read fails, with the earlier records still in the
        // list.
        if (!ReadResourceNameField(reader, record.m_area) || !reader.U16(record.m_nX) || !reader.U16(record.m_nY))
            return AcceptRead(reader, false);
        m_records.push_back(record);
    }
    return AcceptRead(reader, ReadPayloadEnd(reader));
}

// The target is not written, so Unmarshal leaves m_targetId as it was.
void CMessageSetTravelDestination::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_area);
    WriteMessageText(writer, m_sEntrance);
    payload = writer.Take();
}

bool CMessageSetTravelDestination::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "travel-destination message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameField(reader, m_area) &&
                                  ReadMessageText(reader, m_sEntrance) && ReadPayloadEnd(reader));
}

template <uint8_t SubType>
void CMessageResourceName<SubType>::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_name);
    payload = writer.Take();
}

template <uint8_t SubType>
bool CMessageResourceName<SubType>::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "resource-name message");
    // kEnvelopeSize needs its class name here because the base class depends on SubType, and
    // unqualified lookup does not search such a base.
    return AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize) && ReadResourceNameField(reader, m_name) &&
                                  ReadPayloadEnd(reader));
}

// The template's bodies are visible only in this source file, so each subtype in use must be
// instantiated here; a message built on another number would fail to link.
template class CMessageResourceName<136>;
template class CMessageResourceName<139>;

void CMessageSetWorldMapAreaFlags::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_area);
    writer.U32(m_nMask);
    // The set flag travels as a full 32-bit value, which makes the payload 16 bytes: name 8, mask
    // 4, flag 4.
    writer.I32(m_bSet);
    payload = writer.Take();
}

bool CMessageSetWorldMapAreaFlags::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "world-map area flags message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameField(reader, m_area) &&
                                  reader.U32(m_nMask) && reader.I32(m_bSet) && ReadPayloadEnd(reader));
}

void CMessageCutsceneMode::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) {
        payload.clear();
        return;
    }
    writer.U8(m_bEnter);
    payload = writer.Take();
}

bool CMessageCutsceneMode::Unmarshal(std::span<const uint8_t> packet) {
    // The receiver never looks at the target: only the flag is read.
    CByteReader reader(packet, "cutscene message");
    // Assigned before the read, so the target is 0 even when the packet turns out to be bad.
    m_targetId = 0;
    // The extra 8 bytes are the target reference. Skipping them without a lookup lets the flag
    // arrive on a machine that does not know the object.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize + 8) && reader.U8(m_bEnter) && ReadPayloadEnd(reader));
}

void CMessageDeleteGameTableEntry::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    writer.I16(m_nIndex);
    payload = writer.Take();
}

bool CMessageDeleteGameTableEntry::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "game-table message");
    // Any 16-bit index is accepted here, negative ones included; the range is checked in Run.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.I16(m_nIndex) && ReadPayloadEnd(reader));
}

void CMessageSetAreaValue::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) {
        payload.clear();
        return;
    }
    WriteResourceNameField(writer, m_area);
    writer.U8(m_nWhich);
    writer.U8(m_nValue);
    payload = writer.Take();
}

bool CMessageSetAreaValue::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "area-value message");
    // The result of the reference read counts here, so a reference it rejects fails the whole
    // packet, unlike the kept form used for area scripts.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadResourceNameField(reader, m_area) && reader.U8(m_nWhich) && reader.U8(m_nValue) &&
                                  ReadPayloadEnd(reader));
}

void CMessageExploreArea::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // The name goes out as text of varying length, not as the fixed 8-byte field other messages
    // use, so the reader must use the text form too.
    WriteResourceNameText(writer, m_area);
    payload = writer.Take();
}

bool CMessageExploreArea::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "explore-area message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameText(reader, m_area) && ReadPayloadEnd(reader));
}

void CMessageSetAreaScript::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteResourceNameText(writer, m_script);
    writer.I16(m_nKind);
    payload = writer.Take();
}

bool CMessageSetAreaScript::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "area-script message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                                  ReadResourceNameText(reader, m_script) && reader.I16(m_nKind) && ReadPayloadEnd(reader));
}

// Kinds 1 to 3 follow 6 - kind, but kind 4 gives 0 and not 2, so that formula cannot replace the
// switch. Kinds such as 0 or -1 fall to position 6.
int CMessageSetAreaScript::PositionOfKind(int16_t kind) {
    switch (kind) {
    case 1: return 5;
    case 2: return 4;
    case 3: return 3;
    case 4: return 0;
    default: return 6;
    }
}
