/*
 * Packs and unpacks a string-table line for the message log. The layout is a fixed 32 bytes: an
 * 8-byte target reference, five 4-byte values and four single bytes.
 */
#include "messages/display/message_display.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageDisplayStringRef::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // A line about an object that has gone is still worth showing.
    WriteTargetReference(writer, m_targetId);
    writer.I32(m_nSpeaker);
    writer.I32(m_nTextRef);
    writer.U32(m_nNameColour);
    writer.U32(m_nTextColour);
    writer.I32(m_nStringRef);
    writer.U8(m_nFlag);
    // Only the low byte travels, which holds the modes 0 to 2; 257 would arrive as 1.
    writer.U8(uint8_t(m_nFloatMode));
    // The sound flag goes before the private flag, the reverse of their declaration, and Unmarshal
    // relies on that.
    writer.U8(m_bPlaySound);
    writer.U8(m_bShowInPrivate);
    payload = writer.Take();
}

bool CMessageDisplayStringRef::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "display-string-ref message");
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize))) return false;
    ReadTargetReference(reader, m_targetId);
    uint8_t floatMode = 0;
    const bool read = !reader.Failed() && reader.I32(m_nSpeaker) && reader.I32(m_nTextRef) &&
                      reader.U32(m_nNameColour) && reader.U32(m_nTextColour) && reader.I32(m_nStringRef) &&
                      reader.U8(m_nFlag) && reader.U8(floatMode) && reader.U8(m_bPlaySound) &&
                      reader.U8(m_bShowInPrivate) && ReadPayloadEnd(reader);
    // The member is 32 bits wide, so the wire byte goes through a local.
    m_nFloatMode = floatMode;
    return AcceptRead(reader, read);
}
