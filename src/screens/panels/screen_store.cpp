#include "screens/panels/screen_store.h"

#include "rules/shop.h"

CScreenStore::CScreenStore() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenStore::~CScreenStore() = default;

void CScreenStore::SetStore(const CResourceName& store, int32_t proprietorId, int32_t customerId) {
    m_store = store;
    m_nProprietorId = proprietorId;
    m_nCustomerId = customerId;
    m_bOpen = 1;
}

void CScreenStore::CloseStore() {
    m_store = CResourceName();
    m_nProprietorId = m_nCustomerId = -1;
    m_bOpen = 0;
}
