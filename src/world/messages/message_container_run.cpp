#include "messages/world/message_container.h"

#include <algorithm>

#include "game/object_id_table.h"
#include "messages/message_router.h"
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
    // The whole list then goes to the other machines (compacting sends it itself).
    if (m_bCompact)
        container->CompactItems();
    else
        SendToRouter(new CMessageContainerItems(container, container->m_id, container->m_id));
}

void CMessageContainerItems::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return;
    auto* container = static_cast<CGameContainer*>(object);
    // Slots past the message's count are emptied, not removed: the owner's slots keep their places.
    const size_t slots = std::max(container->m_items.size(), m_items.size());
    container->m_items.resize(slots);
    for (size_t i = 0; i < slots; ++i)
        container->m_items[i] = i < m_items.size() ? std::move(m_items[i]) : nullptr;
    m_items.clear();
    container->m_bBusy = 0;
    container->UpdatePileIcons();
}

void CMessageContainerTrapState::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return;
    auto* container = static_cast<CGameContainer*>(object);
    container->SetFlags(m_dwFlags);
    container->SetTrapped(m_nTrapped);
    container->SetTrapDetected(m_nTrapDetected);
}
