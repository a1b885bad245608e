#include "messages/creature/message_creature_fields.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/message_elements.h"

void CMessageSetPortraitName::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteResourceNameText(writer, m_name);
    payload = writer.Take();
}

bool CMessageSetPortraitName::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "portrait message");
    return reader.Skip(kEnvelopeSize) && ReadOptionalTargetReference(reader, m_targetId) &&
           ReadResourceNameText(reader, m_name);
}
