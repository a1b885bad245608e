#include "game/vel_game.h"

#include "rules/shop.h"
#include <cstdint>
#include <memory>

namespace {
constexpr uint32_t kCachedStoreSignature = 0x524F5453u;  // "STOR"
}  // namespace

CShop* CVelGame::DemandStore(const CResourceName& name, bool writeBack) {
    for (int i = 0; i < kStoreCacheSlots; ++i) {
        CShop* store = m_apStoreCache[i].get();
        if (store == nullptr || !(store->m_name == name)) continue;
        if (m_aStoreCacheUses[i] < UINT8_MAX) ++m_aStoreCacheUses[i];
        if (writeBack) store->WriteToResource();
        return store;
    }
    for (int i = 0; i < kStoreCacheSlots; ++i) {
        if (m_apStoreCache[i] != nullptr) continue;
        auto store = std::make_unique<CShop>();
        store->LoadFromResource(name);
        // A missing or malformed resource loads as an empty store without its signature.
        if (store->m_nSignature != kCachedStoreSignature) return nullptr;
        store->PruneStock();
        m_aStoreCacheUses[i] = 1;
        m_apStoreCache[i] = std::move(store);
        return m_apStoreCache[i].get();
    }
    return nullptr;
}

void CVelGame::ReleaseStore(const CResourceName& name) {
    for (int i = 0; i < kStoreCacheSlots; ++i) {
        CShop* store = m_apStoreCache[i].get();
        if (store == nullptr || !(store->m_name == name)) continue;
        if (m_aStoreCacheUses[i] > 0) --m_aStoreCacheUses[i];
        if (m_aStoreCacheUses[i] > 0) return;
        store->WriteToResource();
        m_apStoreCache[i].reset();
        return;
    }
}

namespace {

constexpr uint32_t kRemoveWholeEntries = 0xFFFF;

// The store a bag query reads: the cached copy when the cache has it (it is ahead of the
// resource), else a copy read from the resource for this call. The session rules of the cache
// (the host's write-back, a client's fetch) are the cache's own business and not taken here.
class CBagStoreAccess {
public:
    CBagStoreAccess(const CVelGame& game, const CResourceName& name) : m_pStore(game.FindCachedStore(name)) {
        if (m_pStore != nullptr) return;
        m_pOwn = std::make_unique<CShop>();
        m_pOwn->LoadFromResource(name);
        m_pOwn->PruneStock();
        m_pStore = m_pOwn.get();
    }
    CShop& Store() { return *m_pStore; }
    bool IsCached() const { return m_pOwn == nullptr; }

private:
    CShop* m_pStore;
    std::unique_ptr<CShop> m_pOwn;
};

}  // namespace

std::unique_ptr<CItemInstance> CVelGame::FindItemInStore(const CResourceName& store, const CResourceName& item) {
    CBagStoreAccess access(*this, store);
    CShop& shop = access.Store();
    for (int i = 0; i < shop.GetStockEntryCount(); ++i) {
        const CStoreStockEntry* entry = shop.GetStockEntry(i);
        if (!(entry->m_name == item) || (entry->m_nCount == 0 && !entry->IsInfinite())) continue;
        // Built from the entry, not taken: a look must not let an expired entry go.
        auto found = std::make_unique<CItemInstance>();
        found->ConstructFromRecord(entry->m_name, entry->m_nUsage[0], entry->m_nUsage[1], entry->m_nUsage[2],
                                   entry->m_nExpiry, entry->m_dwFlags);
        return found;
    }
    return nullptr;
}

uint32_t CVelGame::RemoveItemsFromStore(const CResourceName& store, const CResourceName& item, uint32_t count) {
    CBagStoreAccess access(*this, store);
    CShop& shop = access.Store();
    uint32_t removed = 0;
    // Every entry of the name, as the count over them all sums every entry.
    for (int i = 0; i < shop.GetStockEntryCount() && removed < count; ++i) {
        CStoreStockEntry* entry = shop.GetStockEntry(i);
        if (!(entry->m_name == item)) continue;
        if (count == kRemoveWholeEntries) {
            removed += shop.GetStockCount(i);
            shop.MarkStockItem(i, true);
            continue;
        }
        while (removed < count && shop.GetStockCount(i) > 0 && shop.MarkStockItem(i, false)) ++removed;
    }
    if (removed == 0) return 0;
    shop.PruneStock();
    if (!access.IsCached()) shop.WriteToResource();
    return removed;
}

bool CVelGame::StoreFindItem(const CResourceName& store, const CResourceName& item, int& index) {
    CBagStoreAccess access(*this, store);
    index = access.Store().FindItemIndex(item, false, false);
    return index != CShop::kNotFound;
}

bool CVelGame::StoreContainsItem(const CResourceName& store, const CResourceName& item, bool checkIdentified,
                                 bool identified) {
    CBagStoreAccess access(*this, store);
    return access.Store().FindItemIndex(item, checkIdentified, identified) != CShop::kNotFound;
}
