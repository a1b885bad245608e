/*
 * Turns action-queue messages into payload bytes and back. Both Marshal methods write the target
 * reference first, and both Unmarshal methods skip the envelope and then read in the same order,
 * stopping at the first read that fails.
 */
#include "messages/creature/message_action_queue.h"

#include <algorithm>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"
#include "world/objects/scripted/game_scripted_object.h"

void CTargetOnlyMessage::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (WriteTargetReference(writer, m_targetId)) payload = writer.Take();
}

bool CTargetOnlyMessage::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "action queue message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId);
}

void CActionMessage::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    // The payload was cleared above, so returning here leaves it empty: an action is not sent
    // without its target.
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteActionRecord(writer, m_action);
    payload = writer.Take();
}

bool CActionMessage::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "action message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
           ReadActionRecord(reader, m_action);
}
