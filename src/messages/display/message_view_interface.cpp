/*
 * Serialises the screen-wide messages: fade, chapter text, time stop, shake and the gate values.
 * Fade and shake carry no target. Chapter text tolerates a target that cannot be resolved, while
 * the time stop and the gate values need a known one on both ends. The gate messages share one
 * pair of free functions, called from the CWorldGateMessage template in the header.
 */
#include "messages/display/message_view_interface.h"

#include "messages/display/message_shake_screen.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageFadeScreen::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    for (uint8_t value : {m_nDirection, m_nSteps, m_nExtraA, m_nExtraB}) writer.U8(value);
    payload = writer.Take();
}

bool CMessageFadeScreen::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageFadeScreen (subtype 73)");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.U8(m_nDirection) && reader.U8(m_nSteps) &&
                                  reader.U8(m_nExtraA) && reader.U8(m_nExtraB) && ReadPayloadEnd(reader));
}

void CMessageShowChapterText::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteResourceNameText(writer, m_text);
    payload = writer.Take();
}

bool CMessageShowChapterText::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageShowChapterText (subtype 74)");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                                  ReadResourceNameText(reader, m_text) && ReadPayloadEnd(reader));
}

void CMessageSetTimeStop::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I32(m_nDuration);
    payload = writer.Take();
}

bool CMessageSetTimeStop::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetTimeStop (subtype 85)");
    // The second kind is not in the packet, so it is reset here before anything can fail, and a
    // reused message does not keep an old one.
    m_bSecondKind = 0;
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // The verdict on the target is kept aside so that the duration and the packet's end are still
    // read; an unknown target then fails the message at the last line.
    const bool known = ReadTargetReference(reader, m_targetId);
    const bool read = reader.I32(m_nDuration) && ReadPayloadEnd(reader);
    return AcceptRead(reader, known && read);
}

void MarshalWorldGateValue(int32_t targetId, int32_t value, bool wide, std::vector<uint8_t>& payload) {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, targetId)) return;
    // The narrow form keeps only the low byte: 300 would travel as 44, and 256 as 0.
    if (wide)
        writer.I32(value);
    else
        writer.U8(uint8_t(value));
    payload = writer.Take();
}

bool UnmarshalWorldGateValue(std::span<const uint8_t> packet, const char* what, bool wide, int32_t& targetId,
                             int32_t& value) {
    CByteReader reader(packet, what);
    if (!reader.Skip(CEngineMessage::kEnvelopeSize)) return AcceptRead(reader, false);
    const bool known = ReadTargetReference(reader, targetId);
    uint8_t narrow = 0;
    // The width is not in the packet, so both ends have to pass the same flag; a one-byte value
    // read as wide runs short.
    const bool read = (wide ? reader.I32(value) : reader.U8(narrow)) && ReadPayloadEnd(reader);
    // Zero extension means a sent 255 comes back as 255, not -1.
    if (!wide) value = narrow;
    return AcceptRead(reader, known && read);
}

void CMessageShakeScreen::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    writer.I16(m_nDuration);
    writer.I8(m_nAmplitudeX);
    writer.I8(m_nAmplitudeY);
    writer.U8(m_bForce);
    payload = writer.Take();
}

bool CMessageShakeScreen::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageShakeScreen (subtype 89)");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.I16(m_nDuration) && reader.I8(m_nAmplitudeX) &&
                                  reader.I8(m_nAmplitudeY) && reader.U8(m_bForce) && ReadPayloadEnd(reader));
}
