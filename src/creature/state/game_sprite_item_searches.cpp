// What the creature's slots and bags hold: items by name, type and header flags, counted, found
// and taken out of bags; and the weight it carries unhindered.
#include <algorithm>
#include <climits>
#include <memory>

#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

// Answers questions about what a creature carries and changes the contents of its bags. Plain
// searches walk the inventory slots directly. A bag's contents are not in the slots: they lie in a
// store named after the bag item, so the bag methods pick out the slots of the bag type and pass
// that name to the game object. RemoveItemFromBags only finds a bag slot, and
// RemoveItemsFromBagSlot does the removing. Where a game or rule book is needed and absent, the
// answer is the empty one: null, false, zero or -1.
constexpr uint32_t kItemSpecIdentifies = 0x2;

bool IsBag(const CItemInstance* item) {
    return item != nullptr && item->GetItemType() == CCreatureInventory::kItemTypeBag;
}

}  // namespace

// Counts matches from 0, so n = 1 gives the second match, and a negative n behaves like 0. Slots
// left out by the two switches do not use up n, because they are passed over before it is lowered.
int CGameSprite::FindItemSlotByResRef(const CResourceName& name, int n, bool skipBackpack,
                                      bool skipQuickWeapons) const {
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr || !(item->GetResRef() == name)) continue;
        // Leaving out the backpack leaves out the override weapon slots as well.
        if (skipBackpack && (attack::SlotInGroup(slot, CCreatureInventory::kGroupBackpack) ||
                             attack::SlotInGroup(slot, CCreatureInventory::kGroupOverrideWeapons)))
            continue;
        // The weapon in hand stays in the search even when the quick weapons are left out.
        if (skipQuickWeapons && slot != m_inventory.m_selectedWeaponSlot &&
            attack::SlotInGroup(slot, CCreatureInventory::kGroupWeapons))
            continue;
        if (n <= 0) return slot;
        --n;
    }
    return -1;
}

// Bags are asked in slot order and the first hit ends the search. The caller owns the returned
// item.
std::unique_ptr<CItemInstance> CGameSprite::FindItemInBags(const CResourceName& name) const {
    CVelGame* game = Game();
    if (game == nullptr) return nullptr;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* bag = m_inventory[slot].get();
        if (!IsBag(bag)) continue;
        if (std::unique_ptr<CItemInstance> found = game->FindItemInStore(bag->GetResRef(), name)) return found;
    }
    return nullptr;
}

// Removes nothing. It adds up the matches bag by bag and returns the slot where the sum reaches
// the count. For 5 wanted, with 3 in the first bag and 4 in the second, the sums are 3 and 7 and
// the second bag's slot is returned, so that bag need not hold the full count alone.
int CGameSprite::RemoveItemFromBags(const CResourceName& name, int count, bool identifiedOnly) {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    // A count of 0 or less is treated as 1; otherwise the first bag would satisfy it without
    // holding a match.
    const uint32_t wanted = uint32_t(std::max(count, 1));
    uint32_t found = 0;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* bag = m_inventory[slot].get();
        if (!IsBag(bag)) continue;
        // The cache is ahead of the resource, as the removal reads it.
        found += identifiedOnly ? game->CountItemsInStore(bag->GetResRef(), name, true)
                                : game->CountItemsInBagStore(bag->GetResRef(), name);
        if (found >= wanted) return slot;
    }
    return -1;
}

// Returns how many were really removed, which can be fewer than asked for. A bagSlot of -1 goes
// through the bags in slot order, and another value limits the work to that slot.
int CGameSprite::RemoveItemsFromBagSlot(const CResourceName& name, int count, int bagSlot) {
    CVelGame* game = Game();
    if (game == nullptr || count <= 0) return 0;
    uint32_t removed = 0;
    for (int slot = 0; slot < m_inventory.GetSlotCount() && removed < uint32_t(count); ++slot) {
        const CItemInstance* bag = m_inventory[slot].get();
        if ((bagSlot != -1 && slot != bagSlot) || !IsBag(bag)) continue;
        // Each bag is asked only for what is still open: of 5 wanted, a first bag that gives 3
        // leaves 2 for the next. The loop condition keeps removed below count here, so the
        // unsigned difference cannot wrap.
        removed += game->RemoveItemsFromStore(bag->GetResRef(), name, uint32_t(count) - removed);
    }
    return int(removed);
}

// The first bag whose store accepts the item ends the walk, so it is added once at most. False
// means that no bag allowed by bagSlot took it, and the item is still the caller's to place.
bool CGameSprite::AddItemToBags(const CItemInstance& item, int bagSlot) {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* bag = m_inventory[slot].get();
        if ((bagSlot != -1 && slot != bagSlot) || !IsBag(bag)) continue;
        if (game->AddItemInstanceToStore(bag->GetResRef(), item)) return true;
    }
    return false;
}

// Works on exactly one bag. Unlike in the neighbouring methods, -1 does not stand for all bags
// here.
bool CGameSprite::ReplaceItemInBag(const CResourceName& oldName, const CResourceName& newName, int bagSlot) {
    CVelGame* game = Game();
    const CItemInstance* bag = GetItemInSlot(bagSlot);
    if (game == nullptr || !IsBag(bag)) return false;
    return game->ReplaceItemInStore(bag->GetResRef(), oldName, newName) != 0;
}

// The amount is not spread over several bags: the first bag that reports a use ends the walk.
bool CGameSprite::ConsumeItemChargesInBags(const CResourceName& name, int amount, int usageIndex) {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* bag = m_inventory[slot].get();
        if (IsBag(bag) && game->UseChargesFromBagItem(bag->GetResRef(), name, amount, usageIndex) != 0) return true;
    }
    return false;
}

// With slot -1 each bag is searched, otherwise only the one in that slot. The index that the store
// search fills in is not needed and is dropped.
bool CGameSprite::HasItemInBags(const CResourceName& name, int slot) const {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    for (int s = 0; s < m_inventory.GetSlotCount(); ++s) {
        const CItemInstance* bag = m_inventory[s].get();
        if ((slot != -1 && s != slot) || !IsBag(bag)) continue;
        int index = -1;
        if (game->StoreFindItem(bag->GetResRef(), name, index)) return true;
    }
    return false;
}

// Both identification switches go to the store search unchanged, and one bag that satisfies them
// is enough.
bool CGameSprite::BagsContainItem(const CResourceName& name, bool checkIdentified, bool identified) const {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* bag = m_inventory[slot].get();
        if (IsBag(bag) && game->StoreContainsItem(bag->GetResRef(), name, checkIdentified, identified)) return true;
    }
    return false;
}

// The order of the table decides, not the order of the slots. If slot 3 matches row 5 and slot 8
// matches row 2, slot 8 is returned. Among items with the same row the earlier slot stays.
int CGameSprite::FindIdentifyItemSlot() const {
    const CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    if (game == nullptr || rules == nullptr) return -1;
    const CTextTable& table = rules->m_tabITEMSPEC;
    int best = -1, bestRow = INT_MAX;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        int32_t refusal = -1;
        // Spent items and items this creature cannot use are dropped before the table is read. The
        // refusal value is required by the call but not passed on.
        if (item == nullptr || item->GetUsageCount(0) == 0 || !game->CanUseItem(*this, item, refusal)) continue;
        // Only rows ahead of the best one so far are read, since a later row could not improve the
        // result.
        for (int row = 0; row < bestRow && row < table.GetRowCount(); ++row) {
            if (!(CResourceName(table.GetRowLabel(row)) == item->GetResRef()) ||
                (uint32_t(TextToInt(table.GetAtIndex(0, row))) & kItemSpecIdentifies) == 0)
                continue;
            best = slot;
            bestRow = row;
            break;
        }
        // Nothing is listed ahead of the first row.
        if (bestRow == 0) break;
    }
    return best;
}

// Looks at the whole weapon group, whether or not the slot is the selected one.
bool CGameSprite::HasQuickWeaponOfType(int itemType) const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return false;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons); ++i) {
        const CItemInstance* item = GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupWeapons, i));
        if (item != nullptr && item->GetItemType() == itemType) return true;
    }
    return false;
}

void CGameSprite::CountUsedInventorySlots(int& used, int& total) const {
    // Both results are set before the rule book is tested, so the caller gets zeros and not
    // leftovers when there is none. Only backpack slots enter the counts.
    used = total = 0;
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return;
    total = rules->GetItemSlotCount(CCreatureInventory::kGroupBackpack);
    for (int i = 0; i < total; ++i)
        if (GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupBackpack, i)) != nullptr) ++used;
}

// The limit is the sum of column 3 of two tables, with stat 36 choosing the row of the first and
// stat 37 the row of the second. The derived stats must already be in place.
int32_t CGameSprite::GetMaxEncumbrance() const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return 0;
    // A table of fewer than four columns reads its default at every row, as one read outside.
    return TextToInt(rules->m_tabSTRMOD.GetAtIndex(3, m_derivedStats->GetStat(36))) +
           TextToInt(rules->m_tabSTRMODEX.GetAtIndex(3, m_derivedStats->GetStat(37)));
}

// With equippedOnly, an item in a slot outside the backpack and the weapon groups counts as worn
// simply by being there.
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
        // All bits of the mask must be set, so a mask of 0 accepts the first item found. With
        // skipFlagged, items carrying bit 1 are passed over.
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
        const int stack = item->GetUsageCount(0);
        // Only a stackable item counts by its stack. For others the usage count is a number of
        // charges, so a stack of 20 and a wand with 7 charges under one name give 21 and not 27.
        count = uint16_t(count + (item->IsStackable() && stack >= 2 ? stack : 1));
    }
    return count;
}

// Covers only what lies inside bags; CountItems covers only the slots themselves, so neither
// result contains the other.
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
