// The least form of the creature's entry in the UI scripts' `characters` table: its name, hit
// points, the party's gold and the equipment the inventory menu draws.
#include <algorithm>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "ui/script_calls/character_table_calls.h"

namespace {

struct SEquipmentGroup {
    int group;
    int32_t tooltip;
    const char* emptyIcon;
};

// The first group listing a slot decides its tooltip and empty-slot image.
constexpr SEquipmentGroup kEquipmentGroups[] = {
    {14, 0xF0047B, "STONWEAP"}, {10, 0xF0047C, "STONQUIV"}, {5, 0xF003ED, "STONGLET"}, {1, 0xF00338, "STONARM"},
    {6, 0xF003FA, "STONHELM"},  {0, 0xF00333, "STONAMUL"},  {2, 0xF00345, "STONBELT"}, {7, 0xF00445, "STONRING"},
    {8, 0xF004A4, "STONSHIL"},  {3, 0xF0035C, "STONBOOT"},  {4, 0xF00391, "STONCLOK"}, {11, 0xF0047A, ""},
    {12, 0xF003F5, ""},         {18, 0xF006F2, "STONRING"}, {20, 0xF006ED, "STONRING"}, {16, 0xF006EE, "STONRING"},
    {15, 0xF006F6, "STONRING"}, {21, 0xF006F3, "STONRING"}, {19, 0xF006F7, "STONRING"}, {22, 0xF003F4, ""},
};
constexpr int32_t kLaterRingTooltip = 0xF00495;

}  // namespace

void CGameSprite::BuildCharacterTable() {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    if (game == nullptr || rules == nullptr) return;
    CScreenInventory* inventory = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr;
    const bool shown = inventory != nullptr && g_pVastelHollin->GetActiveEngine() == inventory &&
                       inventory->GetSelectedMember() == this;
    SCharacterTable table;
    table.m_nId = m_id;
    table.m_name = GetName();
    table.m_nHitPoints = GetStoredHitPoints();
    table.m_nMaxHitPoints = GetActiveStats().m_nMaxHitPoints;
    table.m_nGold = game->m_nPartyGold;
    bool anyWeapon = false;
    for (int i = 0; i < rules->GetItemSlotCount(14); ++i) anyWeapon |= GetItemInSlot(rules->GetItemSlot(14, i)) != nullptr;
    std::vector<int32_t> seen;
    for (const SEquipmentGroup& g : kEquipmentGroups) {
        if (g.group == CScreenInventory::kGround && !shown) continue;
        for (int i = 0; i < rules->GetItemSlotCount(g.group); ++i) {
            SEquipmentEntry entry;
            entry.m_nSlot = rules->GetItemSlotAltIndex(g.group, i);
            if (std::find(seen.begin(), seen.end(), entry.m_nSlot) != seen.end()) continue;
            seen.push_back(entry.m_nSlot);
            entry.m_slotName = inventory != nullptr ? inventory->GetSlotName(entry.m_nSlot) : CTextString();
            entry.m_nTooltip = g.group == 7 && i > 0 ? kLaterRingTooltip : g.tooltip;
            entry.m_emptyIcon = g.emptyIcon;
            if (g.group == CScreenInventory::kGround) {
                entry.m_pItem = inventory->GetSlotItem(entry.m_nSlot);
            } else {
                int slot = rules->GetItemSlot(g.group, i);
                if (g.group == 14 && i == 0 && !anyWeapon && rules->GetItemSlotCount(9) > 0) slot = rules->GetItemSlot(9, 0);
                entry.m_pItem = GetItemInSlot(slot);
            }
            if (entry.m_pItem != nullptr && entry.m_pItem->GetNameStrref() != -1) entry.m_nTooltip = entry.m_pItem->GetNameStrref();
            if (shown) {
                entry.m_bInventory = true;
                entry.m_nAbilityMode = inventory->HasAbilityChoice(entry.m_nSlot) ? 1 : 0;
                entry.m_nUseMode = inventory->GetItemUseKind(entry.m_nSlot);
                entry.m_nValid = inventory->IsSlotAvailable(entry.m_nSlot) ? 1 : 0;
                entry.m_nHighlight = inventory->GetSlotState(entry.m_nSlot);
            }
            table.m_equipment.push_back(std::move(entry));
        }
    }
    UISetCharacterTable(table);
}
