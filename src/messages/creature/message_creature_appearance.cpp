#include "messages/creature/message_creature_appearance.h"

#include <cstring>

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

CMessageSetColors::CMessageSetColors(const uint8_t* colors, bool apply, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_bApply(apply ? 1 : 0) {
    if (colors != nullptr) std::memcpy(m_colors, colors, kColorCount);
}

void CMessageSetColors::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.Bytes(m_colors, kColorCount);
    writer.U8(m_bApply);
    payload = writer.Take();
}

bool CMessageSetColors::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-colors message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
           reader.Bytes(m_colors, kColorCount) && reader.U8(m_bApply);
}
