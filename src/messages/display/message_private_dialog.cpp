/*
 * Serialises two small state messages, one about a conversation and one about a player's
 * interface, both in the shape of a target reference followed by fixed-size values.
 */
#include "messages/display/message_private_dialog.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageSetPrivateDialog::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    writer.U8(m_bPrivate);
    payload = writer.Take();
}

bool CMessageSetPrivateDialog::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "private-dialog message");
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize))) return false;
    // The result is ignored because false can also mean an object unknown here; Failed() below
    // singles out a read that really broke.
    ReadTargetReference(reader, m_targetId);
    return AcceptRead(reader, !reader.Failed() && reader.U8(m_bPrivate) && ReadPayloadEnd(reader));
}

void CMessageSetPlayerInterfaceFlags::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    writer.I32(m_nPlayerId);
    writer.I32(m_nState);
    payload = writer.Take();
}

bool CMessageSetPlayerInterfaceFlags::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "player-interface-flags message");
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize))) return false;
    // As above, an unknown target does not stop the player id and state from being read.
    ReadTargetReference(reader, m_targetId);
    return AcceptRead(reader, !reader.Failed() && reader.I32(m_nPlayerId) && reader.I32(m_nState) &&
                                  ReadPayloadEnd(reader));
}
