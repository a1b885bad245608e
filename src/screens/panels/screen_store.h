#pragma once

#include <cstdint>
#include <memory>

#include "resources/resource_name.h"
#include "screens/base/vastel_engine.h"

class CShop;

// Stores, temples and inns.
class CScreenStore : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenStore();
    ~CScreenStore() override;

    // The visit the screen serves, from SetStore to CloseStore: the store's name, the proprietor
    // and the customer.
    void SetStore(const CResourceName& store, int32_t proprietorId, int32_t customerId);
    void CloseStore();
    bool IsOpen() const { return m_bOpen != 0; }

    CResourceName m_store;
    int32_t m_nProprietorId = -1;
    int32_t m_nCustomerId = -1;
    uint8_t m_bOpen = 0;

    // ---- what a change to a shown store refreshes (screen_store_refresh.cpp) ----
    // The store being visited and the open bag (a container item's contents as a store): null when
    // none.
    CShop* GetVisitedStore() const { return m_pStore.get(); }
    CShop* GetOpenBag() const { return m_pBag.get(); }
    // The party member's items offered for sale, and the store side's list, rebuilt from the
    // store (or the open bag).
    void RebuildGroupItems();
    void RebuildStoreItems();
    // The sum of the prices of the marked group-side items; of price x count of the marked
    // store-side items.
    uint32_t ComputeSellTotal();
    uint32_t ComputeCartTotal();

    std::unique_ptr<CShop> m_pStore;
    std::unique_ptr<CShop> m_pBag;
    uint32_t m_nSellTotal = 0;
    uint32_t m_nCartTotal = 0;
};
