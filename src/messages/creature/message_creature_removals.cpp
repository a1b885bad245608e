#include "messages/creature/message_creature_removals.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

// ---- CMessageRemoveSlotItem ----

void CMessageRemoveSlotItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_nSlot);
    payload = writer.Take();
}

bool CMessageRemoveSlotItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageRemoveSlotItem");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.I16(m_nSlot));
}

// ---- CMessageExpireEffects ----

void CMessageExpireEffects::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I32(m_nTicks);
    payload = writer.Take();
}

bool CMessageExpireEffects::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageExpireEffects");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.I32(m_nTicks));
}
