/*
 * Packs a variable change into a payload and reads it back, telling a packet that is cut short
 * from one whose target is merely unknown on this machine.
 */
#include "messages/world/message_set_variable.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

CMessageSetVariable::CMessageSetVariable(const CTextString& name, const CTextString& scope, int32_t value,
                                         uint8_t add, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_sName(name), m_sScope(scope), m_nValue(value), m_bAdd(add) {}

CMessageSetVariable::~CMessageSetVariable() = default;

void CMessageSetVariable::Marshal(std::vector<uint8_t>& payload) const {
    // Emptied first, so a target that is gone leaves no old bytes behind.
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteMessageText(writer, m_sName);
    WriteMessageText(writer, m_sScope);
    writer.I32(m_nValue);
    writer.U8(m_bAdd);
    payload = writer.Take();
}

bool CMessageSetVariable::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-variable message");
    if (!reader.Skip(kEnvelopeSize)) return false;
    // Remembered to tell two failures apart: a reference read in full has moved the offset by 8
    // even if its object is unknown, and any other distance means the packet is unusable.
    const size_t before = reader.Offset();
    if (!ReadTargetReference(reader, m_targetId)) {
        // An unknown object is no reason to drop a global change; the reference is 8 bytes.
        if (reader.Offset() != before + 8) return false;
        m_targetId = -1;
    }
    return ReadMessageText(reader, m_sName) && ReadMessageText(reader, m_sScope) && reader.I32(m_nValue) &&
           reader.U8(m_bAdd);
}
