#include "messages/world/message_container.h"

#include "game/object_id_table.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"

void CMessageSetContainerItem::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return;
    auto* container = static_cast<CGameContainer*>(object);
    container->m_bBusy = 0;
    std::unique_ptr<CItemInstance> item;
    if (m_pItem && m_pItem->GetResRef().IsSet()) {
        item = std::make_unique<CItemInstance>();
        item->ConstructCopy(*m_pItem);
    }
    container->SetItem(m_nSlot, std::move(item));
    // The whole list to the other machines (without the compact flag) waits for the
    // container-items message.
    if (m_bCompact) container->CompactItems();
}
