/*
 * Carries a copied item to the machine that owns the creature: the constructor clones the item,
 * Marshal writes the target reference and the item record, and Unmarshal reads them back in that
 * order.
 */
#include "messages/creature/message_give_item.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"
#include "rules/item_instance.h"

CMessageGiveItem::CMessageGiveItem() = default;

CMessageGiveItem::CMessageGiveItem(const CItemInstance& item, int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_item(std::make_unique<CItemInstance>()) {
    m_item->ConstructCopy(item);
}

CMessageGiveItem::~CMessageGiveItem() = default;

void CMessageGiveItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    // The payload is already cleared, so returning here leaves it empty; anything gathered so far
    // stays in the local writer.
    if (m_item == nullptr || !WriteTargetReference(writer, m_targetId)) return;
    WriteItemRecord(writer, *m_item);
    payload = writer.Take();
}

bool CMessageGiveItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageGiveItem");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadItemRecord(reader, m_item));
}
