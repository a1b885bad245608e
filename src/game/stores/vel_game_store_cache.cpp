#include "game/vel_game.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "core/app/vastel_hollin.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"

namespace {
constexpr uint32_t kCachedStoreSignature = 0x524F5453u;  // "STOR"
constexpr uint32_t kUntouchedStoreVersion = 0x302E3156u;  // "V1.0"
constexpr int32_t kBagRefusesItem = 0xF00340;
constexpr int32_t kBagIsFull = 0xF0033F;

// The copy of a store that one game operation works on. Outside a session it is read from the
// resource. In a session the host holds the store in its cache meanwhile (written back first, so
// the copy is current); a client reads its own resource and fetches the host's when the host has
// changed it since (or it was never sent), and a client that cannot get it leaves the session.
// Done() gives the cache use back on the host and tells the host a client is done.
class CStoreWork {
public:
    CStoreWork(CVelGame& game, const CResourceName& name) : m_game(game), m_name(name) {
        CMultiplayerNetwork* network = GetApplicationNetwork();
        m_bSession = IsApplicationSessionActive() && network != nullptr;
        m_bHost = m_bSession && network->IsHost();
        if (m_bHost) m_bDemanded = game.DemandStore(name, true) != nullptr;
        m_copy.ConstructFromResRef(name);
        if (!m_bSession || m_bHost) return;
        if (m_copy.m_nSignature == kCachedStoreSignature && m_copy.m_nVersion == kUntouchedStoreVersion) return;
        CVastelHollin* app = g_pVastelHollin;
        if (app == nullptr || !app->GetMultiplayerMessages().RequestResourceFromHost(name, CStoreFileRef::kType,
                                                                                     true, true)) {
            EngineLog("store %s: the host's copy did not come; leaving the session", name.GetText().c_str());
            network->Disconnect(true);
            m_bFailed = true;
            return;
        }
        m_copy.ConstructFromResRef(name);
        m_bRelease = true;  // the host's resource request counted this machine as a user
    }
    ~CStoreWork() { Done(); }
    CStoreWork(const CStoreWork&) = delete;
    CStoreWork& operator=(const CStoreWork&) = delete;

    bool Failed() const { return m_bFailed; }
    bool InSession() const { return m_bSession; }
    bool IsHost() const { return m_bHost; }
    CShop& Copy() { return m_copy; }
    // The host's cached store, null outside a session, on a client or when the cache was full.
    CShop* Cached() const { return m_bHost ? m_game.FindCachedStore(m_name) : nullptr; }
    // The copy an edit changes: the host's cache when it holds the store, else the own copy.
    CShop& Target() {
        CShop* cached = Cached();
        return cached != nullptr ? *cached : m_copy;
    }
    // A client about to change a store it read from its own copy becomes one of its users.
    void DemandOnHost() {
        if (!m_bSession || m_bHost || m_bRelease) return;
        SendToRouter(new CMessageDemandStore(m_name, -1, -1));
        m_bRelease = true;
    }
    // The change is made on the host's cache (or, without a cached copy, on the resource); a
    // client's own copy is outdated from now on.
    void Changed() {
        if (m_bSession && !m_bHost) {
            CShop::TagStoreResource(m_name);
            return;
        }
        if (m_bHost && Cached() != nullptr) return;
        // Entries a take emptied would otherwise pile up in the resource with every use.
        m_copy.PruneStock();
        m_copy.WriteToResource();
    }
    void Done() {
        if (m_bHost && m_bDemanded) m_game.ReleaseStore(m_name);
        if (!m_bHost && m_bRelease) SendToRouter(new CMessageReleaseStore(m_name, -1, -1));
        m_bDemanded = m_bRelease = false;
    }

private:
    CVelGame& m_game;
    CResourceName m_name;
    CShop m_copy;
    bool m_bSession = false, m_bHost = false, m_bDemanded = false, m_bRelease = false, m_bFailed = false;
};

// The first entry of the name that still has an item to give; CShop::kNotFound when none.
int FirstStockedEntry(const CShop& store, const CResourceName& item) {
    for (int i = 0; i < store.GetStockEntryCount(); ++i)
        if (store.GetItemResRef(i) == item && store.GetStockCount(i) > 0) return i;
    return CShop::kNotFound;
}

// The host's cache follows a change its copy made: one item of the name fewer.
void MarkCachedEntry(CShop* cached, const CResourceName& item) {
    if (cached == nullptr) return;
    const int index = FirstStockedEntry(*cached, item);
    if (index != CShop::kNotFound) cached->MarkStockItem(index, false);
}

}  // namespace

CShop* CVelGame::DemandStore(const CResourceName& name, bool writeBack) {
    for (int i = 0; i < kStoreCacheSlots; ++i) {
        CShop* store = m_apStoreCache[i].get();
        if (store == nullptr || !(store->m_name == name)) continue;
        // Written first, so that a copy loaded next from the resource sees the cached state.
        if (writeBack) store->WriteToResource();
        if (m_aStoreCacheUses[i] < UINT8_MAX) ++m_aStoreCacheUses[i];
        return store;
    }
    for (int i = 0; i < kStoreCacheSlots; ++i) {
        if (m_apStoreCache[i] != nullptr) continue;
        auto store = std::make_unique<CShop>();
        store->ConstructFromResRef(name);
        // A missing or malformed resource loads as an empty store without its signature: the
        // slot stays free.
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

namespace {

// Takes up to count items of the name out of the store, entry by entry (0xFFFF empties the
// entries whole); each removal is told to sent(whole entry). The number taken out.
template <typename Sent>
uint32_t TakeOutOfStock(CShop& shop, const CResourceName& item, uint32_t count, Sent sent) {
    uint32_t removed = 0;
    // Every entry of the name, as the count over them all sums every entry.
    for (int i = 0; i < shop.GetStockEntryCount() && removed < count; ++i) {
        CStoreStockEntry* entry = shop.GetStockEntry(i);
        if (!(entry->m_name == item)) continue;
        if (count == kRemoveWholeEntries) {
            removed += shop.GetStockCount(i);
            shop.MarkStockItem(i, true);
            sent(true);
            continue;
        }
        while (removed < count && shop.GetStockCount(i) > 0 && shop.MarkStockItem(i, false)) {
            ++removed;
            sent(false);
        }
    }
    if (removed != 0) shop.PruneStock();
    return removed;
}

}  // namespace

uint32_t CVelGame::RemoveItemsFromStore(const CResourceName& store, const CResourceName& item, uint32_t count) {
    if (!IsApplicationSessionActive() || GetApplicationNetwork() == nullptr) {
        CBagStoreAccess access(*this, store);
        const uint32_t removed = TakeOutOfStock(access.Store(), item, count, [](bool) {});
        if (removed != 0 && !access.IsCached()) access.Store().WriteToResource();
        return removed;
    }
    CStoreWork work(*this, store);
    if (work.Failed()) return 0;
    const uint32_t removed = TakeOutOfStock(work.Target(), item, count, [&](bool whole) {
        work.DemandOnHost();
        SendToRouter(new CMessageStoreRemoveItem(store, item, whole ? 1u : 0u, -1, -1));
    });
    if (removed != 0) work.Changed();
    return removed;
}

int CVelGame::ReplaceItemInStore(const CResourceName& store, const CResourceName& item, const CResourceName& replacement) {
    if (!IsApplicationSessionActive() || GetApplicationNetwork() == nullptr) {
        CBagStoreAccess access(*this, store);
        const int index = access.Store().FindItemIndex(item, false, false);
        if (index == CShop::kNotFound) return 0;
        access.Store().ReplaceStockEntry(index, replacement);
        if (!access.IsCached()) access.Store().WriteToResource();
        return 1;
    }
    CStoreWork work(*this, store);
    if (work.Failed()) return 0;
    CShop& target = work.Target();
    const int index = target.FindItemIndex(item, false, false);
    if (index == CShop::kNotFound) return 0;
    work.DemandOnHost();
    SendToRouter(new CMessageStoreReplaceItem(store, item, replacement, -1, -1));
    target.ReplaceStockEntry(index, replacement);
    work.Changed();
    return 1;
}

int CVelGame::AddItemToStore(const CResourceName& store, const CResourceName& itemName, uint16_t count, uint32_t flags) {
    CItemInstance item;
    item.ConstructFromRecord(itemName, count, count, count, 0, flags);
    // Count 0 sells the item without limit; otherwise the stock count follows the usage count.
    return AddItemInstanceToStore(store, item, count == 0 ? 3u : 2u);
}

int CVelGame::AddItemInstanceToStore(const CResourceName& store, const CItemInstance& item, uint32_t options) {
    if (!IsApplicationSessionActive() || GetApplicationNetwork() == nullptr) {
        CBagStoreAccess access(*this, store);
        access.Store().m_name = store;
        access.Store().AddItemWithOptions(item, options);
        if (!access.IsCached()) access.Store().WriteToResource();
        return 1;
    }
    CStoreWork work(*this, store);
    if (work.Failed()) return 0;
    work.DemandOnHost();
    auto* message = new CMessageStoreAddItem(store, item.ToStoredRecord(), -1, -1);
    // The options always go along: without them the host would count one item where this machine
    // counted the usage.
    message->m_nAddOptions = options;
    SendToRouter(message);
    work.Target().AddItemWithOptions(item, options);
    work.Changed();
    return 1;
}

bool CVelGame::StoreFindItem(const CResourceName& store, const CResourceName& item, int& index) {
    CBagStoreAccess access(*this, store);
    index = access.Store().FindItemIndex(item, false, false);
    return index != CShop::kNotFound;
}

uint32_t CVelGame::CountItemsInBagStore(const CResourceName& store, const CResourceName& item) {
    CBagStoreAccess access(*this, store);
    CShop& shop = access.Store();
    uint32_t count = 0;
    for (int i = 0; i < shop.GetStockEntryCount(); ++i)
        if (shop.GetItemResRef(i) == item) count += shop.GetStockCount(i);
    return count;
}

bool CVelGame::StoreContainsItem(const CResourceName& store, const CResourceName& item, bool checkIdentified,
                                 bool identified) {
    CBagStoreAccess access(*this, store);
    return access.Store().FindItemIndex(item, checkIdentified, identified) != CShop::kNotFound;
}

uint32_t CVelGame::CountItemsInStore(const CResourceName& name, const CResourceName& item, bool identifiedOnly) {
    CStoreWork work(*this, name);
    if (work.Failed()) return 0;
    CShop& store = work.Copy();
    // Exhausted entries count nothing; gone first, a taken item that expires can only remove itself.
    store.PruneStock();
    uint32_t count = 0;
    for (int i = 0; i < store.GetStockEntryCount();) {
        if (!(store.GetItemResRef(i) == item)) {
            ++i;
            continue;
        }
        const uint32_t entries = uint32_t(store.GetStockEntryCount());
        const uint32_t stock = store.GetStockCount(i);
        bool counts = true;
        if (identifiedOnly) {
            CItemInstance taken;
            int32_t saleText = -1;
            counts = store.TakeItem(i, taken, saleText) && taken.IsIdentified();
        }
        if (counts) count += stock;
        if (uint32_t(store.GetStockEntryCount()) == entries) ++i;
    }
    return count;
}

bool CVelGame::AddItemToBagStore(const CResourceName& name, const CItemInstance& item, int32_t& out) {
    out = -1;
    CStoreWork work(*this, name);
    if (work.Failed()) return false;
    CShop& store = work.Copy();
    if (store.GetStoreType() != CShop::kContainerType || !store.WillBuyItem(item)) {
        out = kBagRefusesItem;
        return false;
    }
    const uint32_t n = item.IsStackable() ? uint32_t(std::max(item.GetUsageCount(0), 0)) : 1u;
    const uint32_t capacity = store.GetCapacity();
    if (capacity != 0 && uint64_t(capacity) < uint64_t(store.GetTotalStock()) + n) {
        out = kBagIsFull;
        return false;
    }
    AddPartyGold(int32_t(std::min<uint32_t>(store.GetBuyPrice(item), INT32_MAX)));
    store.AddItem(item);
    if (work.InSession()) {
        work.DemandOnHost();
        SendToRouter(new CMessageStoreAddItem(name, item.ToStoredRecord(), -1, -1));
        if (CShop* cached = work.Cached()) cached->AddItem(item);
    }
    work.Changed();
    return true;
}

int CVelGame::UseChargesFromBagItem(const CResourceName& bag, const CResourceName& itemName, int charges,
                                    int ability) {
    CStoreWork work(*this, bag);
    if (work.Failed()) return 0;
    CShop& store = work.Copy();
    const int index = FirstStockedEntry(store, itemName);
    if (index == CShop::kNotFound) return 0;
    CItemInstance item;
    int32_t saleText = -1;
    if (!store.TakeItem(index, item, saleText)) return 0;
    store.MarkStockItem(index, false);
    const int n = std::clamp(ability, 0, 2);
    item.SetRawUsage(n, uint16_t(std::max(1, int(item.GetRawUsage(n)) - charges)));
    store.AddItem(item);
    if (work.InSession()) {
        work.DemandOnHost();
        // One count down, as the host's own copy changes: the entry may hold more than this item.
        SendToRouter(new CMessageStoreRemoveItem(bag, itemName, 0, -1, -1));
        SendToRouter(new CMessageStoreAddItem(bag, item.ToStoredRecord(), -1, -1));
        if (CShop* cached = work.Cached()) {
            MarkCachedEntry(cached, itemName);
            cached->AddItem(item);
        }
    }
    work.Changed();
    return 1;
}

std::unique_ptr<CItemInstance> CVelGame::TakeItemFromStore(const CResourceName& name, const CResourceName& itemName) {
    CStoreWork work(*this, name);
    if (work.Failed()) return nullptr;
    CShop& store = work.Copy();
    const int index = FirstStockedEntry(store, itemName);
    if (index == CShop::kNotFound) return nullptr;
    auto item = std::make_unique<CItemInstance>();
    int32_t saleText = -1;
    if (!store.TakeItem(index, *item, saleText)) return nullptr;
    store.MarkStockItem(index, false);
    if (work.InSession()) {
        work.DemandOnHost();
        SendToRouter(new CMessageStoreRemoveItem(name, itemName, 0, -1, -1));
        MarkCachedEntry(work.Cached(), itemName);
    }
    work.Changed();
    return item;
}
