/*
 * Passes a creature's timed viewer to other machines: Marshal writes the target reference,
 * position and duration, Unmarshal reads them back, and Run adds the viewer to the area the
 * creature is in on the receiving machine.
 */
#include "messages/world/message_add_timed_viewer.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "world/area/game_area.h"

void CMessageAddTimedViewer::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    writer.I32(m_nX);
    writer.I32(m_nY);
    writer.I32(m_nDuration);
    payload = writer.Take();
}

bool CMessageAddTimedViewer::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageAddTimedViewer");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // Kept aside so that the numbers are still read when the target is unknown; the message is
    // refused only at the end.
    const bool known = ReadTargetReference(reader, m_targetId);
    const bool read = reader.I32(m_nX) && reader.I32(m_nY) && reader.I32(m_nDuration) && ReadPayloadEnd(reader);
    return AcceptRead(reader, known && read);
}

void CMessageAddTimedViewer::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    // The type test must come before the cast to CGameSprite. A creature that is gone or in no
    // area adds nothing.
    if (object == nullptr || object->GetObjectType() != ObjectKind::kCreature || object->m_pArea == nullptr) return;
    object->m_pArea->AddTimedViewer(*static_cast<CGameSprite*>(object), m_nX, m_nY, m_nDuration);
}
