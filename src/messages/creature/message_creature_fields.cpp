/*
 * Carries single creature fields between machines: a portrait name, the talk count, the
 * interaction byte and the dialogue name. Each body is the target reference followed by one value,
 * and Unmarshal reads them back in that order after skipping the envelope. The portrait message
 * goes on without a creature, while the others send an empty payload and refuse a packet whose
 * reference fails.
 */
#include "messages/creature/message_creature_fields.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/message_elements.h"

void CMessageSetPortraitName::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // The result is not tested, so the name is written even when the creature is gone.
    WriteTargetReference(writer, m_targetId);
    WriteResourceNameText(writer, m_name);
    payload = writer.Take();
}

bool CMessageSetPortraitName::Unmarshal(std::span<const uint8_t> packet) {
    // One label serves both portrait sizes, since the derived classes share this body and differ
    // by subtype and route.
    CByteReader reader(packet, "portrait message");
    return reader.Skip(kEnvelopeSize) && ReadOptionalTargetReference(reader, m_targetId) &&
           ReadResourceNameText(reader, m_name);
}

// ---- CMessageSetTalkCount ----

void CMessageSetTalkCount::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I32(m_nValue);
    payload = writer.Take();
}

bool CMessageSetTalkCount::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetTalkCount");
    // The chain stops at the first failure, so m_nValue keeps its earlier value when the reference
    // fails.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.I32(m_nValue));
}

// ---- CMessageSetInteractionFlag ----

void CMessageSetInteractionFlag::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_nValue);
    payload = writer.Take();
}

bool CMessageSetInteractionFlag::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetInteractionFlag");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.U8(m_nValue));
}

// ---- CMessageSetDialogName ----

void CMessageSetDialogName::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteResourceNameText(writer, m_name);
    payload = writer.Take();
}

bool CMessageSetDialogName::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetDialogName");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadResourceNameText(reader, m_name));
}
