/*
 * Packs and unpacks the conversation messages that travel between machines: dialogue begun,
 * choices shown, reply chosen, sound-set line said, conversation broken off. They differ mainly in
 * how they treat a missing object. Choices, sound-set lines and interruptions write nothing
 * without their target, whereas a begun dialogue and a reply are written regardless. On reading,
 * each skips the envelope and then takes the fields in the order Marshal wrote them.
 */
#include "messages/display/message_dialogue.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue.h"
#include "game/dialogue/dialogue_state.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "messages/world/message_script_state.h"

void CMessageDialogChoices::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I32(m_nState);
    writer.U8(m_nFlag);
    writer.I32(m_nFirstValue);
    writer.I32(m_nSecondValue);
    payload = writer.Take();
}

bool CMessageDialogChoices::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "dialog-choices message");
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize))) return false;
    ReadTargetReference(reader, m_targetId);
    // An unmapped speaker passes and a truncated reference does not, which is why Failed() is
    // asked instead of using the result of ReadTargetReference.
    return AcceptRead(reader, !reader.Failed() && reader.I32(m_nState) && reader.U8(m_nFlag) &&
                                  reader.I32(m_nFirstValue) && reader.I32(m_nSecondValue) && ReadPayloadEnd(reader));
}

void CMessagePlaySoundSetEntry::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_nLine);
    // Only exactly 1 travels as 1; a flag of 2 or -1 arrives as 0.
    writer.U8(m_nFirstFlag == 1 ? 1 : 0);
    writer.U8(m_nSecondFlag == 1 ? 1 : 0);
    payload = writer.Take();
}

bool CMessagePlaySoundSetEntry::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "play-sound-set message");
    uint8_t first = 0;
    uint8_t second = 0;
    // Unlike the dialog choices, a creature unknown here rejects the whole message.
    if (!AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                reader.U8(m_nLine) && reader.U8(first) && reader.U8(second) &&
                                (reader.Remaining() == 0 || reader.Fail("trailing bytes"))))
        return false;
    // The flags are wider than their wire bytes, so they pass through locals and are set only
    // after a full read.
    m_nFirstFlag = first;
    m_nSecondFlag = second;
    // The force isn't on the wire; setting it here keeps an earlier value from surviving in a
    // reused message.
    m_nExtra = -1;
    return true;
}

void CMessageInterruptDialog::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.U8(m_bForced);
    payload = writer.Take();
}

bool CMessageInterruptDialog::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "interrupt-dialog message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.U8(m_bForced);
}

// Fixed fields take 8 + 2 + 4 + 8 bytes, so a five-letter dialogue name makes 27.
void CMessageBeginDialogue::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteMessageText(writer, m_dialogue.GetText());
    writer.I32(m_nValue);
    WriteTargetReference(writer, m_nSecondId);
    payload = writer.Take();
}

bool CMessageBeginDialogue::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "begin-dialogue message");
    CTextString name;
    // The two references follow different rules: an unmapped initiator is let through as -1, but
    // an unmapped speaker fails unless it was sent as none.
    const bool read = reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                      ReadMessageText(reader, name) && reader.I32(m_nValue) &&
                      ReadOptionalTargetReference(reader, m_nSecondId) && ReadPayloadEnd(reader);
    // Assigned whether or not the read succeeded, so the name means something only when the result
    // is true.
    m_dialogue = CResourceName(name);
    return AcceptRead(reader, read);
}

void CMessageDialogueReply::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // The result is ignored because the reply concerns the current dialogue, not this object.
    WriteTargetReference(writer, m_targetId);
    WriteMessageText(writer, m_sName);
    writer.I32(m_nState);
    writer.I32(m_nReply);
    writer.U32(m_nColour);
    payload = writer.Take();
}

bool CMessageDialogueReply::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "dialogue-reply message");
    // The reply works on the current conversation: a speaker unknown here still runs.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadKeptTargetReference(reader, m_targetId) &&
                                  ReadMessageText(reader, m_sName) && reader.I32(m_nState) && reader.I32(m_nReply) &&
                                  reader.U32(m_nColour) && ReadPayloadEnd(reader));
}
