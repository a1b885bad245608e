#include "messages/creature/message_cast_spell.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "messages/message_elements.h"

void CMessageCastSpellAtObject::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // A caster or a spell target that is gone travels as the reference of no object.
    WriteTargetReference(writer, m_targetId);
    WriteMessageText(writer, m_spell.GetText());
    WriteTargetReference(writer, m_nSpellTargetId);
    payload = writer.Take();
}

bool CMessageCastSpellAtObject::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageCastSpellAtObject");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // An unknown caster keeps -1: the run casts nothing.
    ReadTargetReference(reader, m_targetId);
    CTextString name;
    if (!AcceptRead(reader, ReadMessageText(reader, name) && ReadOptionalTargetReference(reader, m_nSpellTargetId) &&
                                ReadPayloadEnd(reader)))
        return false;
    m_spell = CResourceName(name);
    return true;
}
