#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CItemInstance;

// A creature's item slots, one per inventory slot of the rules (item-slot group 23), null where
// empty, with the selected weapon slot and ability.
class CCreatureInventory {
public:
    explicit CCreatureInventory(int slotCount);
    ~CCreatureInventory();
    CCreatureInventory(const CCreatureInventory&) = delete;
    CCreatureInventory& operator=(const CCreatureInventory&) = delete;

    std::unique_ptr<CItemInstance>& operator[](int slot) { return m_items[size_t(slot)]; }
    const std::unique_ptr<CItemInstance>& operator[](int slot) const { return m_items[size_t(slot)]; }
    int GetSlotCount() const { return int(m_items.size()); }
    bool IsSlot(int slot) const { return slot >= 0 && slot < GetSlotCount(); }
    // Deletes every item; the slots stay.
    void Clear(int flag);

    std::vector<std::unique_ptr<CItemInstance>> m_items;
    int16_t m_selectedWeaponSlot = -1;
    int16_t m_selectedAbility = 0;
    int16_t m_nField = 0;
};
