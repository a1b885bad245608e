/*
 * Packs and unpacks a name and text for the message area. A missing target stops neither side,
 * since the line can be shown without its object. Marshal and Unmarshal must list the fields in
 * the same order, because the two texts shift everything after them.
 */
#include "messages/display/message_display_text.h"

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"

CMessageDisplayText::CMessageDisplayText(const CTextString& name, const CTextString& text, uint32_t nameColour,
                                         uint32_t textColour, int32_t stringRef, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId),
      m_name(name),
      m_text(text),
      m_nNameColour(nameColour),
      m_nTextColour(textColour),
      m_nStringRef(stringRef) {}

CMessageDisplayText::~CMessageDisplayText() = default;

// Size is 27 bytes plus both texts: a three-letter name and ten-letter text make 40.
void CMessageDisplayText::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteMessageText(writer, m_name);
    WriteMessageText(writer, m_text);
    writer.U32(m_nNameColour);
    writer.U32(m_nTextColour);
    writer.I32(m_nStringRef);
    writer.U8(m_nFlag);
    writer.U8(m_bOverObject);
    // The last flag sent; m_nFlag4 and m_nFlag5 are left out, so a receiver keeps its own values
    // for them.
    writer.U8(m_bShowInPrivate);
    payload = writer.Take();
}

bool CMessageDisplayText::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "display-text message");
    if (!reader.Skip(kEnvelopeSize)) return false;
    // A line about an object this machine does not know is still shown.
    ReadTargetReference(reader, m_targetId);
    // The chain stops at the first failed read, leaving later fields unchanged while earlier ones
    // are already overwritten.
    return !reader.Failed() && ReadMessageText(reader, m_name) && ReadMessageText(reader, m_text) &&
           reader.U32(m_nNameColour) && reader.U32(m_nTextColour) && reader.I32(m_nStringRef) &&
           reader.U8(m_nFlag) && reader.U8(m_bOverObject) && reader.U8(m_bShowInPrivate) && ReadPayloadEnd(reader);
}
