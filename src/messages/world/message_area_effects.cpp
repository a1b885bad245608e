#include "messages/world/message_area_effects.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageRemoveAreaEffects::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameText(writer, m_area);
    WriteResourceNameText(writer, m_table);
    payload = writer.Take();
}

bool CMessageRemoveAreaEffects::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "remove-area-effects message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameText(reader, m_area) &&
                                  ReadResourceNameText(reader, m_table) && ReadPayloadEnd(reader));
}
