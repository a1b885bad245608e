/*
 * Makes a creature's slots match the items the message carries. Like items are left in place;
 * elsewhere the old item is taken off if it was in use, queued for deletion and replaced. Carried
 * items move out of m_owned as they are used, and m_items is cleared in step. The weapon selection
 * is settled last, because the slot changes may select weapons on the way.
 */
#include "messages/creature/message_sprite_equipment.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/vel_game.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"

namespace {

// The groups whose items are worn, in the order they are searched.
constexpr int kEquippedGroups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15, 16, 20, 18, 19, 21};

// Compares by value, since the two are separate objects: one usage count of 5 against 4 is enough
// to make them differ.
bool SameItem(const CItemInstance& a, const CItemInstance& b) {
    return a.GetResRef() == b.GetResRef() && a.GetRawUsage(0) == b.GetRawUsage(0) &&
           a.GetRawUsage(1) == b.GetRawUsage(1) && a.GetRawUsage(2) == b.GetRawUsage(2) &&
           a.GetExpiry() == b.GetExpiry() && a.m_dwFlags == b.m_dwFlags;
}

// The game's queue takes the item over; without a game it is destroyed when this function returns.
void QueueEquipmentItem(std::unique_ptr<CItemInstance> item) {
    if (item == nullptr) return;
    if (CVelGame* game = Game()) game->QueueObjectForDeletion(item.release());
}

// SelectWeaponSlot answers at once for the selection it already has; a slot whose item changed is
// selected anew, so that the new item is the one put on.
void ReselectWeapon(CGameSprite& creature, int slot, int ability) {
    creature.m_inventory.m_selectedWeaponSlot = -1;
    creature.SelectWeaponSlot(slot, ability, 0, 1);
}

}  // namespace

void CMessageSpriteEquipment::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    const CRuleBook* rules = GetActiveRuleBook();
    if (creature == nullptr || rules == nullptr) return;
    CCreatureInventory& inventory = creature->m_inventory;
    // 2: the launcher the current weapon fires, before any slot changes.
    const CItemInstance* launcher = nullptr;
    // The launcher pointer is only compared by address further down, never read through, so it may
    // outlast the item it names.
    if (const CItemInstance* weapon = creature->GetItemInSlot(inventory.m_selectedWeaponSlot)) {
        const uint8_t* record = weapon->IsValid() ? weapon->GetAbility(inventory.m_selectedAbility) : nullptr;
        if (record != nullptr) {
            const CItemAbility ability = CItemAbility::FromBytes(record);
            int launcherSlot = -1;
            launcher = creature->GetLauncher(&ability, launcherSlot);
        }
    } else {
        // With nothing in the selected slot, the first fist slot is selected before the walk
        // begins.
        creature->SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 0);
    }
    // 3
    const int slots = std::min(inventory.GetSlotCount(), int(m_owned.size()));
    // The shorter side sets the limit: 39 slots against 36 carried items leave the last three
    // untouched.
    for (int i = 0; i < slots; ++i) {
        std::unique_ptr<CItemInstance>& mine = m_owned[size_t(i)];
        std::unique_ptr<CItemInstance>& held = inventory[i];
        if (mine == nullptr && held == nullptr) continue;
        if (mine != nullptr && held != nullptr && SameItem(*mine, *held)) {
            // The held item stays on with its effects undisturbed, and the carried twin is
            // discarded.
            QueueEquipmentItem(std::move(mine));
            m_items[size_t(i)] = nullptr;
            continue;
        }
        bool equipped = false;
        for (int group : kEquippedGroups) equipped = equipped || rules->FindItemSlotPosition(group, i) >= 0;
        if (held != nullptr) {
            // An item comes off if its slot is a worn or quiver slot, if it is the selected
            // weapon, or if it is the launcher found above. Anything else is simply lying in its
            // slot and has nothing to take off.
            bool takeOff = equipped || rules->FindItemSlotPosition(CCreatureInventory::kGroupQuiver, i) >= 0;
            const int weapons = rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons);
            for (int e = 0; !takeOff && e < weapons; ++e)
                takeOff = (rules->GetItemSlot(CCreatureInventory::kGroupWeapons, e) == i &&
                           i == inventory.m_selectedWeaponSlot) ||
                          held.get() == launcher;
            // Has to come before the move below, which leaves the slot empty.
            if (takeOff) held->Unequip(*creature, i, true, false);
            QueueEquipmentItem(std::move(held));
        }
        // The carried side may be null here, which empties the slot.
        held = std::move(mine);
        m_items[size_t(i)] = nullptr;
        if (equipped) creature->UpdateSlotAppearance(i);
        // Only a new item in the selected slot calls for this; changes in other slots leave the
        // selection alone.
        if (held != nullptr && i == inventory.m_selectedWeaponSlot)
            ReselectWeapon(*creature, i, uint8_t(inventory.m_selectedAbility));
    }
    // 4
    if (m_nSelectedWeaponSlot != inventory.m_selectedWeaponSlot || m_nSelectedAbility != inventory.m_selectedAbility)
        creature->SelectWeaponSlot(m_nSelectedWeaponSlot, uint8_t(m_nSelectedAbility), 0, 1);
}
