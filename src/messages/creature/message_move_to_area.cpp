/*
 * Sends a creature to a point of a named area, with both directions using one field order: target
 * reference, area name, x, y.
 */
#include "messages/creature/message_move_to_area.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageMoveToArea::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteResourceNameText(writer, m_area);
    writer.I32(m_point.x);
    writer.I32(m_point.y);
    payload = writer.Take();
}

bool CMessageMoveToArea::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageMoveToArea");
    // The name's length varies, so x and y have no fixed offset and can be found only after
    // reading it.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadPlainResourceName(reader, m_area) && reader.I32(m_point.x) &&
                                  reader.I32(m_point.y) && ReadPayloadEnd(reader));
}
