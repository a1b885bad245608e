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
