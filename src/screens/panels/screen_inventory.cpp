#include "screens/panels/screen_inventory.h"

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"

CScreenInventory::CScreenInventory() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenInventory::~CScreenInventory() = default;

void CScreenInventory::DrawEncumbrance(const CRectangle& rect) {}

void CScreenInventory::Refresh() {
    if (g_pHollin != nullptr && g_pHollin->IsMultiplayer()) return;
    m_bRefreshPending = true;
}

void CScreenInventory::PlayItemTakeSound(const CItemInstance& item) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return;
    const CResourceName sound = rules->GetItemTakeSound(item);
    if (sound.IsSet()) PlayInterfaceSound(sound.GetText().c_str());
}

void CScreenInventory::PlayItemDropSound(const CItemInstance& item) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return;
    const CResourceName sound = rules->GetItemDropSound(item);
    if (sound.IsSet()) PlayInterfaceSound(sound.GetText().c_str());
}

void CScreenInventory::PlayItemMoveSounds(const CItemInstance& item) {
    PlayItemTakeSound(item);
    PlayItemDropSound(item);
}
