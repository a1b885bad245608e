#include "messages/creature/message_give_item.h"

#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"

void CMessageGiveItem::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || m_item == nullptr) return;
    const CRuleBook* rules = GetActiveRuleBook();
    const int count = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupBackpack) : 0;
    for (int i = 0; i < count; ++i) {
        const int slot = rules->GetItemSlot(CCreatureInventory::kGroupBackpack, i);
        if (!creature->m_inventory.IsSlot(slot)) continue;
        std::unique_ptr<CItemInstance>& held = creature->m_inventory[slot];
        if (held == nullptr) {
            // Carried, not worn: nothing to put on.
            held = std::move(m_item);
        } else if (held->GetResRef() == m_item->GetResRef() && held->GetMaxStack() > 1 &&
                   held->GetUsageCount(0) + m_item->GetUsageCount(0) < held->GetMaxStack()) {
            held->SetUsageCount(0, held->GetUsageCount(0) + m_item->GetUsageCount(0));
            m_item.reset();
        } else {
            continue;
        }
        SendToRouter(new CMessageSpriteEquipment(creature, creature->m_id, creature->m_id));
        return;
    }
    // No room: the creature's own way of keeping what it cannot carry.
    creature->GiveItemInstance(m_item.release());
}
