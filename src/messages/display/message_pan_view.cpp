/*
 * Carries a camera move between machines: the constructor reduces the area to its resource name,
 * Marshal writes the fields and Unmarshal reads them back in the same order.
 */
#include "messages/display/message_pan_view.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"
#include "world/area/game_area.h"

CMessagePanView::CMessagePanView(const CGameArea* area, int32_t viewX, int32_t viewY, int32_t scrollX, int32_t scrollY,
                                 uint8_t speed, int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId),
      m_view{viewX, viewY},
      m_scroll{scrollX, scrollY},
      m_nSpeed(speed) {
    if (area != nullptr) m_area = area->m_resName;
}

void CMessagePanView::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    // The payload was cleared first, so a target that cannot be written leaves it empty rather
    // than holding a previous message's bytes.
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteResourceNameText(writer, m_area);
    for (int32_t value : {m_view.x, m_view.y, m_scroll.x, m_scroll.y}) writer.I32(value);
    writer.U8(m_nSpeed);
    payload = writer.Take();
}

bool CMessagePanView::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "pan-view message");
    // Fields are read straight into the members, so a failed packet can leave the message partly
    // filled.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadResourceNameText(reader, m_area) && reader.I32(m_view.x) &&
                                  reader.I32(m_view.y) && reader.I32(m_scroll.x) && reader.I32(m_scroll.y) &&
                                  reader.U8(m_nSpeed) && (reader.Remaining() == 0 || reader.Fail("trailing bytes")));
}
