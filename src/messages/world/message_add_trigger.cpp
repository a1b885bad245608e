/*
 * Packs a script trigger into a message payload and rebuilds it from a received packet. The two
 * directions handle the target reference and then the trigger's fields in one shared order, so a
 * field added or moved in Marshal needs the same change in Unmarshal.
 */
#include "messages/world/message_add_trigger.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "world/objects/scripted/game_scripted_object.h"

CMessageAddTrigger::CMessageAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_trigger(trigger) {}

CMessageAddTrigger::~CMessageAddTrigger() = default;

void CMessageAddTrigger::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // Emptied before the target check, so a target that cannot be written leaves no bytes from an
    // earlier call.
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_trigger.m_triggerID);
    writer.I32(m_trigger.m_parameter1);
    WriteSpecifierRecord(writer, m_trigger.m_specifier);
    writer.I32(m_trigger.m_flags);
    writer.I32(m_trigger.m_parameter2);
    writer.I32(m_trigger.m_parameter3);
    WriteMessageText(writer, m_trigger.m_text1);
    WriteMessageText(writer, m_trigger.m_text2);
    payload = writer.Take();
}

bool CMessageAddTrigger::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "add-trigger message");
    // The trigger is read into a local and assigned at the end, so a failed read leaves m_trigger
    // as it was; m_targetId is read in place.
    CScriptTrigger read;
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId) || !reader.I16(read.m_triggerID) ||
        !reader.I32(read.m_parameter1) || !ReadSpecifierRecord(reader, read.m_specifier) ||
        !reader.I32(read.m_flags) || !reader.I32(read.m_parameter2) || !reader.I32(read.m_parameter3) ||
        !ReadMessageText(reader, read.m_text1) || !ReadMessageText(reader, read.m_text2))
        return false;
    m_trigger = read;
    return true;
}
