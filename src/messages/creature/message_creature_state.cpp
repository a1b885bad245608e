/*
 * Moves creature state between machines: the action id, the sequence, the leaving mark and small
 * state bytes. The action id goes through a shared 16-bit helper, and the two state messages at
 * the end share a local one that writes the reference and then the bytes in order. A target that
 * cannot be referenced leaves the payload empty for the sequence and state messages, but the
 * leaving messages still send what was written and keep a packet whose creature is unknown.
 */
#include "messages/creature/message_creature_state.h"

#include <initializer_list>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/message_elements.h"

void CMessageSetCurrentActionId::Marshal(std::vector<uint8_t>& payload) const {
    // The helper takes an unsigned value, and the casts keep the bits: -1 leaves as 65535 and
    // comes back as -1.
    MarshalTargetAndValue16(m_targetId, uint16_t(m_nActionId), payload);
}

bool CMessageSetCurrentActionId::Unmarshal(std::span<const uint8_t> packet) {
    uint16_t id = 0;
    const bool read = UnmarshalTargetAndValue16(packet, "reported action message", m_targetId, id);
    // Stored even when the read failed, so the returned flag decides whether the id means
    // anything.
    m_nActionId = int16_t(id);
    return read;
}

void CMessageSetSequence::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_nSequence);
    payload = writer.Take();
}

bool CMessageSetSequence::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetSequence");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.U8(m_nSequence) && ReadPayloadEnd(reader));
}

void CLeavingFlagMessage::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    payload = writer.Take();
}

bool CLeavingFlagMessage::Unmarshal(std::span<const uint8_t> packet) {
    // Both leaving messages share this reader, so the virtual subtype picks the label.
    CByteReader reader(packet, GetSubType() == CMessageSetLeaving::kSubType ? "CMessageSetLeaving" : "CMessageClearLeavingFlag");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                                  ReadPayloadEnd(reader));
}

namespace {

void MarshalTargetAndBytes(int32_t targetId, std::initializer_list<uint8_t> values, std::vector<uint8_t>& payload) {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, targetId)) return;
    for (const uint8_t value : values) writer.U8(value);
    payload = writer.Take();
}

}  // namespace

void CMessageSpriteStateChange::Marshal(std::vector<uint8_t>& payload) const {
    // The kind must come before the value, because Unmarshal reads them in that order.
    MarshalTargetAndBytes(m_targetId, {m_nKind, m_nValue}, payload);
}

bool CMessageSpriteStateChange::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSpriteStateChange");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.U8(m_nKind) && reader.U8(m_nValue) && ReadPayloadEnd(reader));
}

void CMessageApplyStateEffect::Marshal(std::vector<uint8_t>& payload) const {
    MarshalTargetAndBytes(m_targetId, {m_nValue}, payload);
}

bool CMessageApplyStateEffect::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageApplyStateEffect");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.U8(m_nValue) && ReadPayloadEnd(reader));
}
