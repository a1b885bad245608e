#include "messages/display/message_dialogue.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/dialogue.h"
#include "game/dialogue_state.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "messages/world/message_script_state.h"

void CMessageInterruptDialog::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_bForced);
    payload = writer.Take();
}

bool CMessageInterruptDialog::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "interrupt-dialog message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.U8(m_bForced);
}
