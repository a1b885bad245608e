/*
 * Turns two overlay messages for a creature into payload bytes and back. Marshal writes the
 * payload alone, while Unmarshal receives the whole packet and skips the envelope first. Fields
 * carry no tags, so both sides must keep the same order.
 */
#include "messages/creature/message_visual_effect_overlay.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageAttachVisualEffect::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    // Payload is already cleared, so a target that can't be written leaves it empty.
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteResourceNameText(writer, m_name);
    payload = writer.Take();
}

bool CMessageAttachVisualEffect::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "attach-visual-effect message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadResourceNameText(reader, m_name) && ReadPayloadEnd(reader));
}

void CMessageRemoveAttachedVisualEffect::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    const std::string_view name = m_name.View();
    // Length and kind both precede the text: a five-letter name of kind 2 goes out as 5, 2, then
    // five bytes.
    writer.U8(uint8_t(name.size()));
    writer.U8(m_nKind);
    writer.Bytes(name.data(), name.size());
    payload = writer.Take();
}

bool CMessageRemoveAttachedVisualEffect::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "remove-visual-effect message");
    uint8_t length = 0;
    char text[CResourceName::kLength + 1] = {};
    // The length test must precede the copy into the fixed buffer: 8 passes, 9 fails before Bytes
    // runs.
    const bool read = reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.U8(length) &&
                      reader.U8(m_nKind) &&
                      (length <= CResourceName::kLength || reader.Fail("name longer than 8 bytes")) &&
                      reader.Bytes(text, length) && ReadPayloadEnd(reader);
    if (read) m_name = CResourceName(std::string_view(text, length));
    return AcceptRead(reader, read);
}
