/*
 * Converts three song messages to and from their wire bytes. One identifies its area through the
 * target reference, one by area name, and the last carries no area at all. Each Unmarshal skips
 * the envelope, reads the fields in the order Marshal wrote them and passes the outcome to
 * AcceptRead.
 */
#include "messages/world/message_area_music.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessagePlayBattleSong::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    // When the reference cannot be written, the payload stays empty from the clear above.
    if (WriteTargetReference(writer, m_targetId)) payload = writer.Take();
}

bool CMessagePlayBattleSong::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessagePlayBattleSong (subtype 97)");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    const bool known = ReadTargetReference(reader, m_targetId);
    // The end check runs only for a known target.
    return AcceptRead(reader, known && ReadPayloadEnd(reader));
}

void CMessageSetAreaSong::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_area);
    writer.I32(m_nValue);
    writer.U8(m_nSlot);
    payload = writer.Take();
}

bool CMessageSetAreaSong::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetAreaSong (subtype 133)");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameField(reader, m_area) &&
                                  reader.I32(m_nValue) && reader.U8(m_nSlot) && ReadPayloadEnd(reader));
}

void CMessagePlaySong::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    writer.I32(m_nTransition);
    writer.U8(m_nKind);
    // Brings the payload to 4 + 1 + 8 = 13 bytes, the length Unmarshal expects when it skips the
    // same count before its end check.
    for (size_t i = 0; i < kReservedBytes; ++i) writer.U8(0);
    payload = writer.Take();
}

bool CMessagePlaySong::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessagePlaySong (subtype 144)");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.I32(m_nTransition) && reader.U8(m_nKind) &&
                                  reader.Skip(kReservedBytes) && ReadPayloadEnd(reader));
}
