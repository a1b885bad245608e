#include "messages/world/message_store.h"

#include <cstring>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "screens/panels/screen_store.h"

namespace {

bool StoreRunIsHost() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost();
}

// A change to a store in a session: on the host the cached copy it applies to (null when the cache
// does not hold the store); a client only marks its own copy stale, since the host's copy is the one
// that counts and the local resource is read afresh next time.
CShop* HostCopyOfChangedStore(const CResourceName& name) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive()) return nullptr;
    if (!network->IsHost()) {
        CShop::TagStoreResource(name);
        return nullptr;
    }
    CVelGame* game = Game();
    return game != nullptr ? game->FindCachedStore(name) : nullptr;
}

}  // namespace

void CMessageDemandStore::Run() {
    CVelGame* game = Game();
    if (game != nullptr && StoreRunIsHost()) game->DemandStore(m_store, false);
}

void CMessageReleaseStore::Run() {
    CVelGame* game = Game();
    if (game != nullptr && StoreRunIsHost()) game->ReleaseStore(m_store);
}

void CMessageStoreRemoveItem::Run() {
    CShop* store = HostCopyOfChangedStore(m_store);
    if (store == nullptr) return;
    const int index = store->FindItemIndex(m_item, false, (m_nRemoveFlag & 1) != 0);
    if (index == CShop::kNotFound) return;
    store->MarkStockItem(index, (m_nRemoveFlag & 1) != 0);
    store->PruneStock();
}

void CMessageStoreAddItem::Run() {
    CShop* store = HostCopyOfChangedStore(m_store);
    if (store == nullptr) return;
    CItemInstance item;
    item.ConstructFromRecord(m_record.m_name, m_record.m_nUsage[0], m_record.m_nUsage[1], m_record.m_nUsage[2],
                             m_record.m_nExpiry, m_record.m_dwFlags);
    store->AddItemWithOptions(item, m_nAddOptions);
}

void CMessageStoreReplaceItem::Run() {
    CShop* store = HostCopyOfChangedStore(m_store);
    if (store == nullptr) return;
    const int index = store->FindItemIndex(m_oldItem, false, false);
    if (index != CShop::kNotFound) store->ReplaceStockEntry(index, m_newItem);
}

void CMessageSetStoreMarkups::Run() {
    // Stores are named in normalised form: a name that is not one matches no copy.
    const CResourceName name(std::string_view(m_storeName, sizeof(m_storeName)));
    const bool exact = std::memcmp(name.Bytes(), m_storeName, sizeof(m_storeName)) == 0;
    const auto apply = [this](CShop& store) {
        store.SetHeader(store_file::kSellMarkup, uint32_t(m_nSellMarkup));
        store.SetHeader(store_file::kBuyMarkup, uint32_t(m_nBuyMarkup));
    };
    CShop* cached = HostCopyOfChangedStore(name);
    if (cached != nullptr && exact) apply(*cached);
    CScreenStore* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr;
    if (screen == nullptr || screen->m_pStore == nullptr || !exact) return;
    CShop* shown = screen->m_pStore.get();
    if (shown->m_name != name) shown = screen->m_pBag.get();
    if (shown == nullptr || shown->m_name != name) return;
    apply(*shown);
    // Both lists, then both totals: the group side's (the goods offered for sale) and the store
    // side's (the marked wares).
    screen->RebuildGroupItems();
    screen->RebuildStoreItems();
    // The store messages' sell total is the screen's group total, their cart total its store total.
    screen->m_nGroupTotal = screen->ComputeGroupTotal();
    screen->m_nStoreTotal = screen->ComputeStoreTotal();
}
