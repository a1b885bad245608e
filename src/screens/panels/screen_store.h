#pragma once

#include <cstdint>

#include "resources/resource_name.h"
#include "screens/base/vastel_engine.h"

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
};
