// What the creature's slots and bags hold: items by type, by header flags and counted by name.
#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"

bool CGameSprite::HasItemOfCategory(int itemType, bool equippedOnly) const {
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr || item->GetItemType() != itemType) continue;
        if (equippedOnly) {
            // Carried is not worn: the backpack never counts, and of the weapons only the one in hand.
            if (attack::SlotInGroup(slot, CCreatureInventory::kGroupBackpack)) continue;
            const bool weapon = attack::SlotInGroup(slot, CCreatureInventory::kGroupFists) ||
                                attack::SlotInGroup(slot, CCreatureInventory::kGroupOverrideWeapons) ||
                                attack::SlotInGroup(slot, CCreatureInventory::kGroupWeapons);
            if (weapon && slot != m_inventory.m_selectedWeaponSlot) continue;
        }
        return true;
    }
    return false;
}

bool CGameSprite::HasItemWithFlags(uint32_t mask, bool skipFlagged) const {
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr) continue;
        const uint32_t flags = item->GetFlags();
        if ((flags & mask) != mask || (skipFlagged && (flags & 1) != 0)) continue;
        return true;
    }
    return false;
}

uint16_t CGameSprite::CountItems(const CResourceName& name) const {
    uint16_t count = 0;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr || !(item->GetResRef() == name)) continue;
        count = uint16_t(count + (item->GetMaxStack() < 2 ? 1 : item->GetUsageCount(0)));
    }
    return count;
}

uint32_t CGameSprite::CountItemsInBags(const CResourceName& name, bool identifiedOnly) const {
    CVelGame* game = Game();
    if (game == nullptr) return 0;
    uint32_t count = 0;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr || item->GetItemType() != CCreatureInventory::kItemTypeBag) continue;
        count += game->CountItemsInStore(item->GetResRef(), name, identifiedOnly);
    }
    return count;
}
