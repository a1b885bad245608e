/*
 * Turns the script-state messages into payload bytes and back. Marshal starts with the target
 * reference through BeginPayload, appends the fields to a local writer and hands the bytes over in
 * one step at the end, so a target that is gone leaves the payload empty. Unmarshal skips the
 * envelope and resolves the target through BeginRead, then reads the fields in the order Marshal
 * wrote them. No field carries a tag, so both halves of a pair must change together. Fields are
 * mostly read straight into the members, so after a false return the message is partly overwritten
 * and must not be run.
 */
#include "messages/world/message_script_state.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "rules/creature_stats.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The target reference first; nothing at all when the target is gone.
bool BeginPayload(CByteWriter& writer, std::vector<uint8_t>& payload, int32_t targetId) {
    // Cleared before the target is looked at, so a reused vector does not keep an earlier
    // message's bytes when Marshal returns early.
    payload.clear();
    return WriteTargetReference(writer, targetId);
}

// The packet still has its envelope in front, which Marshal does not write. An unresolved target
// fails the whole message here.
bool BeginRead(CByteReader& reader, int32_t& targetId) {
    return reader.Skip(CEngineMessage::kEnvelopeSize) && ReadTargetReference(reader, targetId);
}

}  // namespace

// ---- queue response ----

CMessageQueueResponse::CMessageQueueResponse(const CScriptResponse& response, int32_t checkRepeat, int32_t clearFirst,
                                             int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_checkRepeat(checkRepeat), m_clearFirst(clearFirst) {
    m_response.Assign(response);
    // Set after Assign, so these three values hold whatever Assign does to them; Marshal sends all
    // three.
    m_response.m_responseIndex = response.m_responseIndex;
    m_response.m_blockNumber = response.m_blockNumber;
    m_response.m_scriptSlot = response.m_scriptSlot;
}

void CMessageQueueResponse::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    writer.I32(m_checkRepeat);
    writer.I32(m_clearFirst);
    writer.I16(m_response.m_weight);
    writer.I16(m_response.m_responseIndex);
    writer.I16(m_response.m_blockNumber);
    writer.I16(m_response.m_scriptSlot);
    // The count goes ahead of the actions because nothing on the wire marks the end of the list.
    writer.I16(int16_t(m_response.m_actions.size()));
    for (const auto& action : m_response.m_actions) WriteActionRecord(writer, *action);
    payload = writer.Take();
}

bool CMessageQueueResponse::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "queue-response message");
    int16_t count = 0;
    // The && chain reads left to right and stops at the first failure, which keeps the reads in
    // wire order.
    if (!BeginRead(reader, m_targetId) || !reader.I32(m_checkRepeat) || !reader.I32(m_clearFirst) ||
        !reader.I16(m_response.m_weight) || !reader.I16(m_response.m_responseIndex) ||
        !reader.I16(m_response.m_blockNumber) || !reader.I16(m_response.m_scriptSlot) || !reader.I16(count))
        return false;
    // Without this test a count of -1 would skip the loop and pass as a response with no actions.
    if (count < 0) return reader.Fail("negative action count");
    // The message may be filled already, and the loop below only adds.
    m_response.m_actions.clear();
    for (int16_t i = 0; i < count; ++i) {
        // A fresh action for each record, so nothing carries over from the one before. With a
        // count of 3 and bytes for two, two actions are added and the third read returns false.
        CScriptAction action;
        if (!ReadActionRecord(reader, action)) return false;
        m_response.AddActionCopy(action);
    }
    return true;
}

// ---- the two switches ----

void CMessageForceScriptPass::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    // One byte after the 8-byte reference, 9 in all; the happiness message sends 2 bytes there and
    // the suspend message 4.
    writer.U8(m_value);
    payload = writer.Take();
}

bool CMessageForceScriptPass::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "force-script-pass message");
    return BeginRead(reader, m_targetId) && reader.U8(m_value);
}

void CMessageSetHappiness::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    writer.I16(m_value);
    payload = writer.Take();
}

bool CMessageSetHappiness::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "happiness message");
    return BeginRead(reader, m_targetId) && reader.I16(m_value);
}

void CMessageSuspendScripts::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    writer.I32(m_value);
    payload = writer.Take();
}

bool CMessageSuspendScripts::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "suspend-scripts message");
    return BeginRead(reader, m_targetId) && reader.I32(m_value);
}

// ---- remembered objects ----

void CMessageSetRememberedObject::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    WriteSpecifierRecord(writer, m_specifier);
    payload = writer.Take();
}

bool CMessageSetRememberedObject::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-remembered-object message");
    return BeginRead(reader, m_targetId) && ReadSpecifierRecord(reader, m_specifier);
}

void CMessageSetTriggerObject::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    // Head and tail are written apart to let the kind in between; WriteSpecifierRecord would leave
    // no room for it.
    WriteSpecifierHead(writer, m_specifier);
    writer.I16(m_kind);
    WriteSpecifierTail(writer, m_specifier);
    payload = writer.Take();
}

bool CMessageSetTriggerObject::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-trigger-object message");
    // The specifier is built aside and copied once both parts and the kind are read, so a cut
    // packet does not leave half of one in m_specifier.
    CObjectSpecifier read;
    if (!BeginRead(reader, m_targetId) || !ReadSpecifierHead(reader, read) || !reader.I16(m_kind) ||
        !ReadSpecifierTail(reader, read))
        return false;
    m_specifier = read;
    return true;
}

// ---- reaction base ----

void CMessageSetReactionBase::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    // All 32 bits travel; the cut to the low byte is not made here. A value of 300 arrives as 300,
    // whose low byte is 44.
    writer.I32(m_value);
    payload = writer.Take();
}

bool CMessageSetReactionBase::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-reaction-base message");
    return BeginRead(reader, m_targetId) && reader.I32(m_value);
}

// ---- the script of a slot ----

void CMessageSetScript::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    if (!BeginPayload(writer, payload, m_targetId)) return;
    WriteResourceNameField(writer, m_name);
    writer.I16(m_slot);
    payload = writer.Take();
}

bool CMessageSetScript::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-script message");
    return BeginRead(reader, m_targetId) && ReadResourceNameField(reader, m_name) && reader.I16(m_slot);
}
