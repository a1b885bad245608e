#include "messages/creature/message_creature_appearance.h"

#include "animation/creature_animation.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/message_elements.h"

void CMessageSetAnimation::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U16(m_nAnimationId);
    payload = writer.Take();
}

bool CMessageSetAnimation::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-animation message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.U16(m_nAnimationId);
}
