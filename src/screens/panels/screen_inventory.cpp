#include "screens/panels/screen_inventory.h"

#include "core/app/hollin.h"
#include "rules/item_instance.h"

CScreenInventory::CScreenInventory() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenInventory::~CScreenInventory() = default;

void CScreenInventory::DrawEncumbrance(const CRectangle& rect) {}

void CScreenInventory::Refresh() {
    if (g_pHollin != nullptr && g_pHollin->IsMultiplayer()) return;
    m_bRefreshPending = true;
}
