/*
 * Serialises the request to open a conversation and the answer to it, with both readers accepting
 * references to objects that do not exist on this machine.
 */
#include "messages/display/message_start_dialog.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "messages/message_elements.h"

namespace {

// A reference that may name nothing here: the pair is read whole, an unknown one leaves -1.
bool ReadLenientReference(CByteReader& reader, int32_t& id) {
    ReadTargetReference(reader, id);
    return !reader.Failed();
}

}  // namespace

void CMessageStartDialog::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    // Without a target there is nobody to ask, so the payload stays empty; a lost initiator
    // further down does not stop the message.
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteMessageText(writer, m_dialogue.GetText());
    WriteTargetReference(writer, m_nInitiatorId);
    payload = writer.Take();
}

bool CMessageStartDialog::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "start-dialog message");
    CTextString name;
    const bool read = reader.Skip(kEnvelopeSize) && ReadLenientReference(reader, m_targetId) &&
                      ReadMessageText(reader, name) && ReadLenientReference(reader, m_nInitiatorId);
    if (!AcceptRead(reader, read)) return false;
    // The name is converted only after the whole packet was accepted, so a failed read leaves the
    // earlier m_dialogue in place.
    m_dialogue = CResourceName(name);
    return true;
}

void CMessageStartDialogReply::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    // Unlike the request, the answer is written even when its target is gone.
    WriteTargetReference(writer, m_targetId);
    writer.U8(m_bStarted);
    payload = writer.Take();
}

bool CMessageStartDialogReply::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "start-dialog reply");
    const bool read = reader.Skip(kEnvelopeSize) && ReadLenientReference(reader, m_targetId) &&
                      reader.U8(m_bStarted);
    return AcceptRead(reader, read);
}
