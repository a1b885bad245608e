#include "messages/creature/message_inventory_items.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/message_router.h"
#include "platform/engine_log.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int kFeedbackBackpackFull = 48;
constexpr int16_t kFlashBackpackFull = 8;

// The other players learn the creature's slots.
void SendEquipmentUpdate(CGameSprite& creature) {
    SendToRouter(new CMessageSpriteEquipment(&creature, creature.m_id, creature.m_id));
}

// Hands the item to the frame's end; without a game it goes at once (nothing can still hold it).
void QueueItemForDeletion(std::unique_ptr<CItemInstance> item) {
    if (item == nullptr) return;
    if (CVelGame* game = Game()) game->QueueObjectForDeletion(item.release());
}

// Takes the slot's item off (effects and looks) where it was on, empties the slot and clears the
// quick-weapon record that used it; the item is queued, never deleted in the middle of a run.
void TakeOutOfSlot(CGameSprite& creature, int slot) {
    std::unique_ptr<CItemInstance>& held = creature.m_inventory[slot];
    if (held == nullptr) return;
    if (creature.IsSlotWorn(slot)) held->Unequip(creature, slot, true, false);
    QueueItemForDeletion(std::move(held));
    if (const CRuleBook* rules = GetActiveRuleBook())
        creature.SetUsableAbilityAt(rules->FindItemSlotPosition(CCreatureInventory::kGroupWeapons, slot), CUsableAbility());
}

std::unique_ptr<CItemInstance> CopyOfItem(const CItemInstance& item) {
    auto copy = std::make_unique<CItemInstance>();
    copy->ConstructCopy(item);
    return copy;
}

}  // namespace

void CMessageSubstituteItem::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || m_item == nullptr) return;
    // 1: the slot of the name takes the carried item.
    const int slot = creature->FindItemSlotByResRef(m_replace, 0, false, false);
    if (creature->m_inventory.IsSlot(slot)) {
        TakeOutOfSlot(*creature, slot);
        creature->m_inventory[slot] = CopyOfItem(*m_item);
        creature->UpdateSlotAppearance(slot);
        SendEquipmentUpdate(*creature);
        return;
    }
    // 2: a bag holding the name takes it in place of every item of that name.
    if (const int bag = creature->RemoveItemFromBags(m_replace, 0, false); bag >= 0) {
        creature->RemoveItemsFromBagSlot(m_replace, 0x7FFFFFFF, bag);
        creature->AddItemToBags(*m_item, bag);
        SendEquipmentUpdate(*creature);
        return;
    }
    // 3a: the first empty backpack slot.
    const CRuleBook* rules = GetActiveRuleBook();
    const int count = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupBackpack) : 0;
    int target = -1, lastSlot = -1, firstWithoutBit0 = -1;
    for (int i = 0; i < count; ++i) {
        const int s = rules->GetItemSlot(CCreatureInventory::kGroupBackpack, i);
        if (!creature->m_inventory.IsSlot(s)) continue;
        if (creature->m_inventory[s] == nullptr) {
            target = s;
            break;
        }
        lastSlot = s;
        if (firstWithoutBit0 < 0 && (creature->m_inventory[s]->GetFlags() & 0x1) == 0) firstWithoutBit0 = s;
    }
    if (target >= 0) {
        creature->m_inventory[target] = CopyOfItem(*m_item);
        creature->UpdateSlotAppearance(target);
        SendEquipmentUpdate(*creature);
        return;
    }
    // 3b-c: a full backpack gives up one item to the ground.
    target = (m_item->GetFlags() & 0x1) != 0 && firstWithoutBit0 >= 0 ? firstWithoutBit0 : lastSlot;
    if (target < 0) {
        creature->DropItemToGround(CopyOfItem(*m_item));
        return;
    }
    std::unique_ptr<CItemInstance> displaced = std::move(creature->m_inventory[target]);
    creature->m_inventory[target] = CopyOfItem(*m_item);
    creature->UpdateSlotAppearance(target);
    creature->ShowFeedback(kFeedbackBackpackFull, 0, 0, 0, 0, 0, CTextString());
    creature->DropItemToGround(std::move(displaced));
    if (CVelGame* game = Game(); game != nullptr && game->GetPortraitSlotOfId(creature->m_id) != -1)
        game->ShowFeedbackFlash(kFlashBackpackFull, 0);
}

void CMessageReplaceItem::Run() {
    CGameEntity* target = FindObjectById(m_targetId);
    if (target == nullptr) return;
    if (target->GetObjectType() == ObjectKind::kContainer) {
        auto* container = static_cast<CGameContainer*>(target);
        const int index = container->FindItemByResRef(m_replace);
        CItemInstance* old = index >= 0 ? container->GetItem(index) : nullptr;
        if (old == nullptr) return;
        auto made = std::make_unique<CItemInstance>();
        made->ConstructFromRecord(m_newItem, old->GetRawUsage(0), old->GetRawUsage(1), old->GetRawUsage(2), 0,
                                  old->m_dwFlags);
        // The list frees the old item; nothing else holds it.
        container->SetItem(index, std::move(made));
        return;
    }
    if (target->GetObjectType() != ObjectKind::kCreature) return;
    auto* creature = static_cast<CGameSprite*>(target);
    const int slot = creature->FindItemSlotByResRef(m_replace, 0, false, false);
    if (creature->m_inventory.IsSlot(slot)) {
        const CItemInstance& old = *creature->m_inventory[slot];
        auto made = std::make_unique<CItemInstance>();
        made->ConstructFromRecord(m_newItem, old.GetRawUsage(0), old.GetRawUsage(1), old.GetRawUsage(2), 0,
                                  old.m_dwFlags);
        TakeOutOfSlot(*creature, slot);
        creature->m_inventory[slot] = std::move(made);
        creature->UpdateSlotAppearance(slot);
        SendEquipmentUpdate(*creature);
        return;
    }
    if (!creature->HasItemInBags(m_replace, -1)) return;
    creature->ReplaceItemInBag(m_replace, m_newItem, creature->RemoveItemFromBags(m_replace, 0, false));
    SendEquipmentUpdate(*creature);
}

void CMessageSetInventorySlot::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || !creature->m_inventory.IsSlot(m_nSlot)) return;
    // 2: the old item off first; the selected weapon's damage follows the empty slot.
    if (creature->m_inventory[m_nSlot] != nullptr) {
        TakeOutOfSlot(*creature, m_nSlot);
        if (m_nSlot == creature->m_inventory.m_selectedWeaponSlot) creature->ComputeWeaponDamageRanges();
    }
    // 3
    auto made = std::make_unique<CItemInstance>();
    made->ConstructFromRecord(m_item, uint16_t(m_nUsage[0]), uint16_t(m_nUsage[1]), uint16_t(m_nUsage[2]), 0, 0);
    creature->m_inventory[m_nSlot] = std::move(made);
    creature->UpdateSlotAppearance(m_nSlot);
    // 4
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules != nullptr && rules->GetItemSlotGroup(m_nSlot) == CCreatureInventory::kGroupWeapons)
        creature->SelectWeaponSlot(m_nSlot, 0, 0, 0);
    SendEquipmentUpdate(*creature);
}
