#include "messages/world/message_container.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "ui/script_calls/game_script_calls.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"

namespace {

// The ground slots of the inventory screen.
constexpr int kGroundSlotGroup = 22;

}  // namespace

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
    const bool placed = item != nullptr;
    container->SetItem(m_nSlot, std::move(item));
    // The whole list then goes to the other machines (compacting sends it itself).
    if (m_bCompact)
        container->CompactItems();
    else
        SendToRouter(new CMessageContainerItems(container, container->m_id, container->m_id));
    // The inventory screen may wait to act on a double click on the ground slot just filled.
    const CRuleBook* rules = GetActiveRuleBook();
    const CScreenInventory* inventory = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr;
    if (placed && rules != nullptr && inventory != nullptr) {
        const CTextString slotName = inventory->GetSlotName(rules->GetItemSlotAltIndex(kGroundSlotGroup, m_nSlot));
        UICallScriptFunction("checkDoubleClickScheduled", {slotName.c_str()});
    }
}

void CMessageContainerItems::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return;
    auto* container = static_cast<CGameContainer*>(object);
    // Slots past the message's count are emptied, not removed: the owner's slots keep their places.
    const size_t slots = std::max(container->m_items.size(), m_items.size());
    container->m_items.resize(slots);
    CVelGame* game = Game();
    for (size_t i = 0; i < slots; ++i) {
        std::unique_ptr<CItemInstance> old = std::move(container->m_items[i]);
        container->m_items[i] = i < m_items.size() ? std::move(m_items[i]) : nullptr;
        // A screen may still point at the old item this frame: it goes at the frame's end.
        if (old != nullptr && game != nullptr) game->QueueObjectForDeletion(old.release());
    }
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
