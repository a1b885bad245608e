#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CGameSprite;
class CItemInstance;
class CRuleBook;
struct CCreatureItemSlotTable;
struct CStoredItemRecord;

// A creature's item slots, one per inventory slot of the rules (item-slot group 23), null where
// empty, with the selected weapon slot and ability, the item held on the cursor in a multiplayer
// game, and the items part of the creature file both ways.
class CCreatureInventory {
public:
    // Item-slot groups the items part gives meaning to.
    static constexpr int kGroupBelt = 2;
    static constexpr int kGroupOtherHand = 8;
    static constexpr int kGroupFists = 9;
    static constexpr int kGroupQuiver = 10;
    static constexpr int kGroupQuickItems = 11;
    static constexpr int kGroupBackpack = 12;
    static constexpr int kGroupOverrideWeapons = 13;
    static constexpr int kGroupWeapons = 14;
    static constexpr uint16_t kItemTypeBag = 36;
    static constexpr uint16_t kSelectedFist = 1000;

    explicit CCreatureInventory(int slotCount);
    ~CCreatureInventory();
    CCreatureInventory(const CCreatureInventory&) = delete;
    CCreatureInventory& operator=(const CCreatureInventory&) = delete;

    std::unique_ptr<CItemInstance>& operator[](int slot) { return m_items[size_t(slot)]; }
    const std::unique_ptr<CItemInstance>& operator[](int slot) const { return m_items[size_t(slot)]; }
    int GetSlotCount() const { return int(m_items.size()); }
    bool IsSlot(int slot) const { return slot >= 0 && slot < GetSlotCount(); }
    // Deletes every item and the own cursor item; the slots stay.
    void Clear(int flag);

    // The creature's items from the file's items part: fists first, the cursor item when flagged,
    // every stored slot whose entry names a record, treasure tables expanded, the selected weapon
    // decoded and equipped. The table's entry count bounds the file positions read.
    void Unmarshal(const CCreatureItemSlotTable& table, std::span<const CStoredItemRecord> items, CGameSprite& owner,
                   bool firstIsCursorItem);
    // The items part: the table (its entries sized by the caller, all set here), the records in
    // group and entry order, the cursor item's first when one is given. Without saving, bags stay
    // out. The records are counted in the walk that writes them, and no item changes its slot.
    void Marshal(CCreatureItemSlotTable& table, std::vector<CStoredItemRecord>& items, bool saving,
                 const CItemInstance* cursorItem);

    // The stored selected weapon as an inventory slot by the file's encoding; -1 for none.
    int DecodeSelectedWeapon(uint16_t stored) const;
    uint16_t EncodeSelectedWeapon() const;

    std::vector<std::unique_ptr<CItemInstance>> m_items;
    int16_t m_selectedWeaponSlot = -1;
    int16_t m_selectedAbility = 0;
    int16_t m_nField = 0;
    // The equipment's own cursor item (a multiplayer game's), and the creature read into it.
    std::unique_ptr<CItemInstance> m_pCursorItem;
    CGameSprite* m_pOwner = nullptr;

private:
    std::unique_ptr<CItemInstance> NewFist() const;
    void PlaceDefaultFists(CGameSprite& owner);
    // The first slot of group 9 with ability 0.
    void SelectFist();
    const CRuleBook* Rules() const;
    int FistSlot() const;
};
