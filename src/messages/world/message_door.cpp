/*
 * Holds the door lookup and the wire code for messages about doors, locks, item charges, flash
 * timers, displayed text and regions. What happens to a missing target differs by message: some
 * produce an empty payload, while opening a door and displaying text are written regardless.
 * Readers take fields in the order the writers put them, directly into the message's members, so a
 * failed read can leave a message partly changed. The region message delegates to the trap-state
 * functions shared with containers.
 */
#include "messages/world/message_door.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/display/message_display.h"
#include "messages/message_elements.h"
#include "messages/world/message_container.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

// Checks the kind before the static_cast, so an id that now belongs to something other than a door
// gives null, just like an unknown id.
CGameDoor* FindDoorById(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == ObjectKind::kDoor ? static_cast<CGameDoor*>(object)
                                                                              : nullptr;
}

// ---- CMessageOpenDoor ----

void CMessageOpenDoor::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // A gone door or actor still travels, as (0, -1).
    WriteTargetReference(writer, m_targetId);
    // The actor follows the door, as Unmarshal expects. Both results are ignored, so there is no
    // early return and the payload is always replaced as a whole.
    WriteTargetReference(writer, m_sourceId);
    writer.U8(m_nWantedOpen);
    payload = writer.Take();
}

bool CMessageOpenDoor::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "open-door message");
    // The door is required: without it the packet is refused before the actor is looked at.
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId)) return false;
    // An actor this machine does not know reads as none; only a short packet fails.
    if (!ReadTargetReference(reader, m_sourceId)) m_sourceId = -1;
    // A false result for the actor can mean an unknown id or a packet that ran out. Failed tells
    // the two apart, so the first goes on to read the byte and the second is refused.
    return !reader.Failed() && reader.U8(m_nWantedOpen);
}

// ---- CMessageDoorState ----

CMessageDoorState::CMessageDoorState(const CGameDoor* door, int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId) {
    // Nothing is copied without a door. Marshal does not use this pointer later; it looks the door
    // up again by m_targetId.
    if (door == nullptr) return;
    // Keeps the masked bit as it is instead of turning it into 1, so kFlagOpen has to lie in the
    // low 8 bits to survive the cast.
    m_bOpen = uint8_t(door->m_dwFlags & CGameDoor::kFlagOpen);
    // The values are taken now, so a later change to the door does not alter what this message
    // sends.
    m_dwFlags = int32_t(door->m_dwFlags);
    m_nTrapped = door->m_nTrapped;
    m_nTrapDetected = door->m_nTrapDetected;
}

void CMessageDoorState::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    // The target must still be a door at sending time; otherwise the payload stays empty.
    if (FindDoorById(m_targetId) == nullptr || !WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_bOpen);
    writer.I32(m_dwFlags);
    writer.I16(m_nTrapped);
    writer.I16(m_nTrapDetected);
    payload = writer.Take();
}

bool CMessageDoorState::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "door-state message");
    // Consumes 8 + 1 + 4 + 2 + 2 = 17 bytes after the envelope; the first failing read ends the
    // chain.
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.U8(m_bOpen) &&
           reader.I32(m_dwFlags) && reader.I16(m_nTrapped) && reader.I16(m_nTrapDetected);
}

void CMessageSetFlashTimer::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    // A target that is gone sends nothing, so no countdown travels without its object.
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_nCountdown);
    payload = writer.Take();
}

bool CMessageSetFlashTimer::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "flash-timer message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.I16(m_nCountdown);
}

// ---- CMessageSetItemCharges ----

void CMessageSetItemCharges::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    // Slot, amount and usage are all 16-bit, so only their order tells them apart; Unmarshal must
    // match it.
    writer.I16(m_nSlot);
    writer.I16(m_nAmount);
    writer.I16(m_nUsage);
    payload = writer.Take();
}

bool CMessageSetItemCharges::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetItemCharges");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.I16(m_nSlot) && reader.I16(m_nAmount) && reader.I16(m_nUsage) &&
                                  ReadPayloadEnd(reader));
}

// ---- CMessageDisplayStringRefSound ----

void CMessageDisplayStringRefSound::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // The result is ignored because this text may go out without a target; Unmarshal accepts that
    // through ReadOptionalTargetReference.
    WriteTargetReference(writer, m_targetId);
    writer.I32(m_nSpeaker);
    writer.I32(m_nText);
    writer.U32(m_nNameColour);
    writer.U32(m_nTextColour);
    writer.I32(m_nDisplayValue);
    writer.U8(m_nDisplayByte);
    writer.U8(m_bFloat);
    payload = writer.Take();
}

bool CMessageDisplayStringRefSound::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "string-reference message");
    // The leftover test comes last, since bytes still unread mean something only after all fields
    // were taken. One byte too many records "trailing bytes".
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadOptionalTargetReference(reader, m_targetId) &&
                                  reader.I32(m_nSpeaker) && reader.I32(m_nText) && reader.U32(m_nNameColour) &&
                                  reader.U32(m_nTextColour) && reader.I32(m_nDisplayValue) &&
                                  reader.U8(m_nDisplayByte) && reader.U8(m_bFloat) &&
                                  (reader.Remaining() == 0 || reader.Fail("trailing bytes")));
}

// ---- CMessageSetLockFlags ----

void CMessageSetLockFlags::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    // The whole flag word is sent, 12 bytes with the reference.
    writer.U32(m_dwFlags);
    payload = writer.Take();
}

bool CMessageSetLockFlags::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "lock-flags message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.U32(m_dwFlags) && ReadPayloadEnd(reader));
}

// ---- CMessageRegionState ----

void CMessageRegionState::Marshal(std::vector<uint8_t>& payload) const {
    // kTrigger is the kind the target must have; an id that names a container or door writes
    // nothing.
    MarshalTrapState(m_targetId, ObjectKind::kTrigger, m_dwFlags, m_nTrapped, m_nTrapDetected, payload);
}

bool CMessageRegionState::Unmarshal(std::span<const uint8_t> packet) {
    // The argument order has to mirror Marshal: flags, trapped, then detected.
    return UnmarshalTrapState(packet, "CMessageRegionState", m_targetId, m_dwFlags, m_nTrapped, m_nTrapDetected);
}
