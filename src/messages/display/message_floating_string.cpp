/*
 * Packs a floating text for the wire and reads it back in the same field order, tolerating a
 * target that is gone on the sender or unknown on the receiver.
 */
#include "messages/display/message_floating_string.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageDisplayFloatingString::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    writer.I32(m_nStringRef);
    writer.U32(m_nColour);
    writer.I32(m_point.x);
    writer.I32(m_point.y);
    payload = writer.Take();
}

bool CMessageDisplayFloatingString::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageDisplayFloatingString");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // A text for an object this machine does not know still arrives; its run then shows nothing.
    if (!ReadTargetReference(reader, m_targetId) && reader.Failed()) return AcceptRead(reader, false);
    // The chain stops at the first field that cannot be read, and bytes left after the point turn
    // an otherwise complete read into a failure.
    const bool read = reader.I32(m_nStringRef) && reader.U32(m_nColour) && reader.I32(m_point.x) &&
                      reader.I32(m_point.y) && (reader.Remaining() == 0 || reader.Fail("bytes past the payload"));
    return AcceptRead(reader, read);
}
