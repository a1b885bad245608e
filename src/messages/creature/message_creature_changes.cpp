/*
 * Turns messages about a creature's sounds, scripts, familiar and morale into payload bytes and
 * back. Each Marshal fills a local writer and hands its bytes over last; each Unmarshal skips the
 * envelope, which Marshal does not write, then reads the fields in the order they were written.
 * The sound-set and script-switch messages give up when the target reference fails, while the
 * familiar, morale and script-name messages carry on without a target.
 */
#include "messages/creature/message_creature_changes.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageSetSoundSetEntry::Marshal(std::vector<uint8_t>& payload) const {
    // Cleared first, so that the early return leaves an empty payload and not the caller's old
    // bytes.
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_nIndex);
    writer.I32(m_nReference);
    payload = writer.Take();
}

bool CMessageSetSoundSetEntry::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetSoundSetEntry");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.U8(m_nIndex) && reader.I32(m_nReference) && ReadPayloadEnd(reader));
}

void CMessageSetScriptsDisabled::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    // The cast keeps the low byte: 1 travels as 1, and -1 as 255, which is still non-zero.
    writer.U8(uint8_t(m_nValue));
    payload = writer.Take();
}

bool CMessageSetScriptsDisabled::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetScriptsDisabled");
    // Read into a byte because the field is 32 bits wide; m_nValue changes only after the whole
    // packet is accepted.
    uint8_t value = 0;
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                reader.U8(value) && ReadPayloadEnd(reader)))
        return false;
    m_nValue = value;
    return true;
}

void CMessageSetFamiliar::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // A target that is gone travels as the reference of no object.
    WriteTargetReference(writer, m_targetId);
    writer.U8(m_bBind);
    payload = writer.Take();
}

bool CMessageSetFamiliar::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetFamiliar");
    // Checked apart from the reference: a missing envelope ends the read, an unknown creature does
    // not.
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // An unknown creature keeps -1: the run finds nothing.
    ReadTargetReference(reader, m_targetId);
    return AcceptRead(reader, reader.U8(m_bBind) && ReadPayloadEnd(reader));
}

void CMessageSetMoraleFailure::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // A target that is gone travels as the reference of no object.
    WriteTargetReference(writer, m_targetId);
    writer.I32(m_nState);
    writer.I32(m_nLevel);
    payload = writer.Take();
}

bool CMessageSetMoraleFailure::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetMoraleFailure");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // The result is dropped, as in CMessageSetFamiliar, so a creature unknown here does not by
    // itself refuse the packet.
    ReadTargetReference(reader, m_targetId);
    return AcceptRead(reader, reader.I32(m_nState) && reader.I32(m_nLevel) && ReadPayloadEnd(reader));
}

void CMessageSetFamiliarMaster::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // m_targetId is not sent: the body is the two numbers, 4 + 4 = 8 bytes.
    writer.I32(m_nRelease);
    writer.I32(m_nSlot);
    payload = writer.Take();
}

bool CMessageSetFamiliarMaster::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetFamiliarMaster");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.I32(m_nRelease) && reader.I32(m_nSlot) &&
                                  ReadPayloadEnd(reader));
}

void CMessageRegisterScriptName::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    payload = writer.Take();
}

bool CMessageRegisterScriptName::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageRegisterScriptName");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    ReadTargetReference(reader, m_targetId);
    return AcceptRead(reader, ReadPayloadEnd(reader));
}
