/*
 * Writes an area name and a table name to a payload and reads them back in the same order. No
 * target reference goes out: the area is identified by name alone.
 */
#include "messages/world/message_area_effects.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageRemoveAreaEffects::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_area);
    WriteResourceNameField(writer, m_table);
    payload = writer.Take();
}

bool CMessageRemoveAreaEffects::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageRemoveAreaEffects (subtype 119)");
    // The chain stops at its first failure, so m_area may already be replaced when the table name
    // fails.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameField(reader, m_area) &&
                                  ReadResourceNameField(reader, m_table) && ReadPayloadEnd(reader));
}
