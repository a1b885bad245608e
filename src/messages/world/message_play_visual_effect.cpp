/*
 * Carries a visual effect, its area, two points and an option word between machines. Marshal and
 * Unmarshal must keep the same field order, since the two texts vary in length and shift
 * everything after them.
 */
#include "messages/world/message_play_visual_effect.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

CMessagePlayVisualEffect::CMessagePlayVisualEffect(const CTextString& effect, const CResourceName& area,
                                                   const CPosition& point, const CPosition& secondPoint,
                                                   int16_t options, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId),
      m_sEffect(effect),
      m_areaName(area),
      m_point(point),
      m_secondPoint(secondPoint),
      m_nOptions(options) {}

void CMessagePlayVisualEffect::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // The effect plays without its target where that is gone.
    WriteTargetReference(writer, m_targetId);
    // The receiver reads this text as a resource name, so an effect text too long for one fails
    // there although it is written here.
    WriteShortText(writer, m_sEffect);
    WriteResourceNameText(writer, m_areaName);
    writer.I32(m_point.x);
    writer.I32(m_point.y);
    writer.I32(m_secondPoint.x);
    writer.I32(m_secondPoint.y);
    writer.I16(m_nOptions);
    payload = writer.Take();
}

bool CMessagePlayVisualEffect::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessagePlayVisualEffect (subtype 86)");
    CResourceName effect;
    const bool read = reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                      ReadResourceNameText(reader, effect) && ReadResourceNameText(reader, m_areaName) &&
                      reader.I32(m_point.x) && reader.I32(m_point.y) && reader.I32(m_secondPoint.x) &&
                      reader.I32(m_secondPoint.y) && reader.I16(m_nOptions) && ReadPayloadEnd(reader);
    // The effect is read into a local name and copied only after the whole packet has been
    // accepted. A failed read leaves m_sEffect unchanged, while the area and points may already
    // hold new values.
    if (read) m_sEffect = effect.GetText();
    return AcceptRead(reader, read);
}
