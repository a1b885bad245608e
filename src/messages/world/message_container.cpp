#include "messages/world/message_container.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"

CMessageSetContainerItem::CMessageSetContainerItem() : m_pItem(std::make_unique<CItemInstance>()) {}

CMessageSetContainerItem::CMessageSetContainerItem(const CItemInstance& item, int16_t slot, uint8_t compact,
                                                   int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_pItem(std::make_unique<CItemInstance>()), m_nSlot(slot), m_bCompact(compact) {
    m_pItem->ConstructCopy(item);
}

CMessageSetContainerItem::~CMessageSetContainerItem() = default;

void CMessageSetContainerItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_nSlot);
    writer.U8(m_bCompact);
    WriteItemRecord(writer, *m_pItem);
    payload = writer.Take();
}

bool CMessageSetContainerItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "container-item message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.I16(m_nSlot) &&
           reader.U8(m_bCompact) && ReadItemRecord(reader, m_pItem);
}
