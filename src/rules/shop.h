#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "resources/names/resource_name.h"
#include "rules/store_file.h"

class CItemInstance;

// A store in memory: its header block, stock, the item types it buys and its drinks and cures.
// Loaded from its store resource and written back into it after every change, so stock lasts
// across visits and saved games. Store type 5 keeps a container's contents.
class CShop {
public:
    static constexpr uint32_t kContainerType = 5;
    static constexpr uint32_t kFlagIdentifies = 0x80;
    static constexpr uint32_t kFlagNoReputation = 0x2000;
    static constexpr int kNotFound = INT_MAX;

    CShop();
    ~CShop();
    CShop(const CShop&) = delete;
    CShop& operator=(const CShop&) = delete;

    void ConstructFromResRef(const CResourceName& name);
    void Clear();
    // A missing, unreadable or malformed store leaves the store empty.
    void LoadFromResource(const CResourceName& name);
    bool WriteToResource();
    // The registered store of that name from the first search folder: its signature becomes "STOO".
    static void TagStoreResource(const CResourceName& name);

    int AddItem(const CItemInstance& item);
    int AddItemWithOptions(const CItemInstance& item, uint32_t options);
    bool TakeItem(int index, CItemInstance& item, int32_t& saleText);
    bool MarkStockItem(int index, bool clearInfinite);
    void ReplaceStockEntry(int index, const CResourceName& name);
    void PruneStock();
    void Restock();

    CResourceName GetItemResRef(int index) const;
    const CStoreStockEntry* GetStockEntry(int index) const;
    CStoreStockEntry* GetStockEntry(int index);
    uint32_t GetStockCount(int index) const;
    int GetStockEntryCount() const { return int(m_stock.size()); }
    uint32_t GetTotalStock() const;
    int FindItemIndex(const CResourceName& name, bool checkIdentified, bool identified) const;
    bool GetDrink(int index, CResourceName& name, uint32_t& price, uint32_t& percentage) const;
    bool GetCure(int index, CResourceName& spell, uint32_t& price) const;

    bool WillBuyItem(const CItemInstance& item) const;
    bool CanIdentifyItem(const CItemInstance& item) const;
    uint32_t GetSellPrice(const CItemInstance& item, int charisma, int reputation) const;
    uint32_t GetBuyPrice(const CItemInstance& item) const;

    uint32_t GetHeader(size_t fileOffset) const { return m_contents.HeaderU32(fileOffset); }
    void SetHeader(size_t fileOffset, uint32_t value) { m_contents.SetHeaderU32(fileOffset, value); }
    uint32_t GetStoreType() const { return GetHeader(store_file::kStoreType); }
    // A bag's room in items, 0 for no limit: the upper half of the word at 0x20.
    uint16_t GetCapacity() const { return uint16_t(GetHeader(store_file::kCapacityWord) >> 16); }
    uint16_t GetStealFailure() const { return uint16_t(GetHeader(store_file::kCapacityWord) & 0xFFFF); }
    uint32_t GetFlags() const { return GetHeader(store_file::kFlags); }
    int32_t GetNameText() const { return int32_t(GetHeader(store_file::kNameText)); }
    uint32_t GetIdentifyPrice() const { return GetHeader(store_file::kIdentifyPrice); }
    uint32_t GetRoomFlags() const { return GetHeader(store_file::kRoomFlags); }
    // The price of room kind 1-4; 0 for any other kind, which never indexes the prices.
    uint32_t GetRoomPrice(int kind) const {
        return kind >= 1 && kind <= store_file::kRoomKinds ? GetHeader(store_file::kRoomPrices + 4 * size_t(kind - 1)) : 0;
    }
    // A resource name of the header (the tavern and temple rumour dialogues); empty past the header.
    CResourceName GetHeaderName(size_t fileOffset) const;
    int GetDrinkCount() const { return int(m_contents.m_drinks.size()); }
    int GetCureCount() const { return int(m_contents.m_cures.size()); }
    const CStoreDrink* GetDrinkEntry(int index) const {
        return index < 0 || size_t(index) >= m_contents.m_drinks.size() ? nullptr : &m_contents.m_drinks[size_t(index)];
    }

    CResourceName m_name;
    // What the last load found: the signature and version words and whether the store came from a
    // search folder or the save set.
    uint32_t m_nSignature = 0;
    uint32_t m_nVersion = 0;
    bool m_bFromFolder = false;

private:
    bool IsOutOfRange(int index) const { return index < 0 || size_t(index) >= m_stock.size(); }

    CStoreFileContents m_contents;
    std::vector<CStoreStockEntry>& m_stock = m_contents.m_stock;
};
