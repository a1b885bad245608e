#include "rules/shop.h"
#include "screens/panels/screen_store.h"

// The screen keeps no item lists of its own yet: nothing is marked for sale or in the cart, so
// the lists are rebuilt empty and both totals are 0 until the buy and sell panels hold entries.
void CScreenStore::RebuildGroupItems() {}

void CScreenStore::RebuildStoreItems() {}

uint32_t CScreenStore::ComputeSellTotal() {
    m_nSellTotal = 0;
    return m_nSellTotal;
}

uint32_t CScreenStore::ComputeCartTotal() {
    m_nCartTotal = 0;
    return m_nCartTotal;
}
