// The store screen's services: identifying, healing spells, donations, drinks and rooms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "screens/panels/screen_store.h"
#include "script/script_action.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int16_t kActionSpellNoDecrement = 160;


}  // namespace

// ---- identifying ----

bool CScreenStore::IsIdentifyItemButtonClickable() const {
    return std::any_of(m_identifyItems.begin(), m_identifyItems.end(), [](const SEntry& e) { return e.m_bSelected != 0; });
}

void CScreenStore::UpdateIdentifyPanel() {
    std::vector<const CItemInstance*> marked;
    for (const SEntry& e : m_identifyItems)
        if (e.m_bSelected) marked.push_back(e.m_pItem);
    m_identifyItems.clear();
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    if (m_pStore != nullptr && member != nullptr && game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        for (int32_t i = 0; i < rules.GetItemSlotCount(CCreatureInventory::kGroupBackpack); ++i) {
            CItemInstance* item = member->GetItemInSlot(rules.GetItemSlot(CCreatureInventory::kGroupBackpack, i));
            if (item == nullptr) continue;
            SEntry e;
            e.m_pItem = item;
            e.m_nIndex = int(i);
            e.m_nTotal = e.m_nUnitPrice = int32_t(m_pStore->GetIdentifyPrice());
            e.m_bValid = m_pStore->CanIdentifyItem(*item) ? 1 : 0;
            e.m_bSelected = std::find(marked.begin(), marked.end(), item) != marked.end() ? 1 : 0;
            m_identifyItems.push_back(std::move(e));
        }
    }
    m_nIdentifyTotal = 0;
    for (const SEntry& e : m_identifyItems)
        if (e.m_bSelected) m_nIdentifyTotal += uint32_t(e.m_nTotal);
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    PushCapacityFields(L);
    const bool controllable = IsSelectedCharacterControllable(m_nSelectedCharacter);
    const int64_t gold = PartyGold();
    lua_newtable(L);
    for (size_t i = 0; i < m_identifyItems.size(); ++i) {
        const SEntry& e = m_identifyItems[i];
        lua_newtable(L);
        if (controllable) {
            e.m_pItem->PushItemTable(L);
            lua_setfield(L, -2, "item");
            SetStoreField(L, "value", e.m_nTotal);
            char label[512];
            std::snprintf(label, sizeof label, "%s (%d)", FetchString(e.m_pItem->GetNameStrref()).c_str(), 1);
            SetStoreTextField(L, "label", CTextString(label));
            SetStoreField(L, "highlight", e.m_bSelected);
            const bool valid = e.m_bValid && gold - int64_t(m_nIdentifyTotal) >= e.m_nTotal && gold >= int64_t(m_nIdentifyTotal);
            SetStoreField(L, "valid", valid ? 1 : 0);
        }
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    lua_setfield(L, -2, "identifyItems");
    lua_pop(L, 1);
}

void CScreenStore::OnIdentifyItemButtonClick() {
    if (!IsIdentifyItemButtonClickable()) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (RefusedForGold(m_nIdentifyTotal, kTextIdentifyGold)) return;
    lua_State* L = g_pScriptState;
    CTextString text;
    if (L != nullptr) {
        PushStoreTable(L);
        text = StoreTextField(L, "identifyText");
        lua_pop(L, 1);
    }
    const int64_t before = PartyGold();
    int64_t gold = before;
    for (SEntry& e : m_identifyItems) {
        if (!e.m_bSelected || e.m_nTotal > gold) continue;
        e.m_pItem->m_dwFlags |= CItemInstance::kIdentified;
        e.m_bSelected = 0;
        gold -= e.m_nTotal;
        text += FetchString(e.m_pItem->GetDescriptionStrref());
        text += "\n-----------------------------------\n";
    }
    PlayInterfaceSound("IDENT03");
    if (gold != before) game->AddPartyGold(int32_t(gold - before));
    if (L != nullptr) {
        PushStoreTable(L);
        SetStoreTextField(L, "identifyText", text);
        lua_pop(L, 1);
    }
    UpdateIdentifyPanel();
}

// ---- healing ----

namespace {

// Whether the spell helps the character: the raising spells only the dead, every other spell the
// living.
bool IsCureUseful(const CGameSprite* member, const CResourceName& spell) {
    if (member == nullptr || !spell.IsSet()) return false;
    const bool dead = (member->GetStoredStateFlags() & 0x800) != 0;
    const bool raises = spell == CResourceName("SPPR502") || spell == CResourceName("SPPR504") ||
                        spell == CResourceName("SPPR712");
    return raises ? dead : !dead;
}

}  // namespace

void CScreenStore::UpdateBuySpellPanel() {
    std::vector<CResourceName> marked;
    for (const SEntry& e : m_spellItems)
        if (e.m_bSelected) marked.push_back(e.m_name);
    m_spellItems.clear();
    for (int i = 0; m_pStore != nullptr && i < m_pStore->GetCureCount(); ++i) {
        SEntry e;
        uint32_t price = 0;
        m_pStore->GetCure(i, e.m_name, price);
        e.m_nIndex = i;
        e.m_nTotal = e.m_nUnitPrice = int32_t(price);
        e.m_bSelected = std::find(marked.begin(), marked.end(), e.m_name) != marked.end() ? 1 : 0;
        m_spellItems.push_back(std::move(e));
    }
    m_nSpellTotal = 0;
    for (const SEntry& e : m_spellItems)
        if (e.m_bSelected) m_nSpellTotal += uint32_t(e.m_nTotal);
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    PushCapacityFields(L);
    const CGameSprite* member = GetSelectedMember();
    lua_newtable(L);
    for (size_t i = 0; i < m_spellItems.size(); ++i) {
        const SEntry& e = m_spellItems[i];
        lua_newtable(L);
        SetStoreTextField(L, "label", CTextString(e.m_name.GetText()));
        SetStoreField(L, "highlight", e.m_bSelected);
        SetStoreField(L, "value", e.m_nTotal);
        SetStoreField(L, "valid", IsCureUseful(member, e.m_name) ? 1 : 0);
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    lua_setfield(L, -2, "healingSpells");
    lua_pop(L, 1);
}

bool CScreenStore::IsBuySpellButtonClickable() const {
    const bool marked = std::any_of(m_spellItems.begin(), m_spellItems.end(), [](const SEntry& e) { return e.m_bSelected != 0; });
    return marked && IsCharacterSelectable(m_nSelectedCharacter);
}

void CScreenStore::OnBuySpellButtonClick() {
    if (!IsBuySpellButtonClickable()) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (RefusedForGold(m_nSpellTotal, kTextSpellGold)) return;
    CGameSprite* caster = GetProprietor();
    CGameSprite* target = GetSelectedMember();
    if (caster == nullptr || target == nullptr) return;
    const int64_t before = PartyGold();
    int64_t gold = before;
    for (SEntry& e : m_spellItems) {
        if (!e.m_bSelected || e.m_nTotal > gold) continue;
        e.m_bSelected = 0;
        CScriptAction action(kActionSpellNoDecrement, target->GetObjectSpecifier(), 0, 0, 0);
        action.m_text1 = e.m_name.GetText();
        SendToRouter(new CMessageInsertAction(action, caster->m_id, target->m_id));
        PlayInterfaceSound("EFF_P26");
        gold -= e.m_nTotal;
    }
    g_pVastelHollin->GetMessageRouter().ProcessMessages();
    if (gold != before) game->AddPartyGold(int32_t(gold - before));
    UpdateBuySpellPanel();
}

// ---- donations ----

int32_t CScreenStore::GetDonationAmount() const {
    const CTextString text = UIGetScriptText("storeDonateAmountEdit");
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

bool CScreenStore::IsDonateButtonClickable() const {
    const int32_t amount = GetDonationAmount();
    return amount != 0 && PartyGold() >= amount;
}

void CScreenStore::OnDonateButtonClick() {
    const int32_t amount = GetDonationAmount();
    CVelGame* game = Game();
    if (amount <= 0 || game == nullptr || PartyGold() < amount) return;
    game->AddPartyGold(-amount);
    PlayInterfaceSound("ACT_03");
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    SetStoreField(L, "hasDonated", 1);
    CTextString text = StoreTextField(L, "donateText");
    if (GetSelectedMember() != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        const CTextTable& table = rules.m_tabReputati;
        const int row = Reputation() / 10 - 1;
        const bool outside = table.GetColumnCount() <= 8 || row < 0 || row >= table.GetRowCount();
        const CTextString cell = outside ? table.GetDefault() : table.GetAtIndex(8, row);
        const int32_t required = int32_t(std::strtol(cell.c_str(), nullptr, 10));
        if (required != 0 && amount >= required) {
            text += FetchString(kTextDonationThanks);
            game->ApplyReputationReaction(4);
        } else {
            text += FetchString(kTextDonationSmall);
        }
        text += "\n\n";
    }
    SetStoreTextField(L, "donateText", text);
    lua_pop(L, 1);
}

// ---- drinks ----

void CScreenStore::UpdateBuyDrinksPanel() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    char icon[16];
    std::snprintf(icon, sizeof icon, "TVRNQUL%u", m_pStore != nullptr ? (m_pStore->GetFlags() >> 9) & 3 : 0u);
    SetStoreTextField(L, "qualityIcon", CTextString(icon));
    const bool selectable = IsCharacterSelectable(m_nSelectedCharacter);
    const bool controllable = IsSelectedCharacterControllable(m_nSelectedCharacter);
    lua_newtable(L);
    for (int i = 0; selectable && m_pStore != nullptr && i < m_pStore->GetDrinkCount(); ++i) {
        const CStoreDrink* drink = m_pStore->GetDrinkEntry(i);
        lua_newtable(L);
        SetStoreTextField(L, "name", FetchString(drink->m_nName));
        SetStoreField(L, "value", drink->m_nPrice);
        SetStoreField(L, "valid", controllable ? 1 : 0);
        lua_rawseti(L, -2, i + 1);
    }
    lua_setfield(L, -2, "drinks");
    lua_pop(L, 1);
}

void CScreenStore::OnBuyDrinkButtonClick(int index) {
    const CStoreDrink* drink = m_pStore != nullptr ? m_pStore->GetDrinkEntry(index) : nullptr;
    CVelGame* game = Game();
    CGameSprite* member = GetSelectedMember();
    lua_State* L = g_pScriptState;
    if (drink == nullptr || game == nullptr || member == nullptr || L == nullptr ||
        !IsCharacterSelectable(m_nSelectedCharacter))
        return;
    PushStoreTable(L);
    CTextString text = StoreTextField(L, "drinkText");
    lua_pop(L, 1);
    if (!RefusedForGold(drink->m_nPrice, kTextDrinkGold)) {
        int32_t perDrink = 0, unused = 0, limit = 0;
        game->GetRuleBook().GetIntoxicationValues(member->m_storedStats.m_nCON, perDrink, unused, limit);
        if (member->m_storedStats.m_nIntoxication < limit) {
            PlayInterfaceSound("ITE_02");
            member->m_storedStats.m_nIntoxication =
                uint8_t(std::min<int32_t>(255, member->m_storedStats.m_nIntoxication + perDrink));
            game->AddPartyGold(-int32_t(drink->m_nPrice));
        } else {
            text += FetchString(kTextTooDrunk);
            text += "\n\n";
        }
    }
    UpdateBuyDrinksPanel();
    PushStoreTable(L);
    SetStoreTextField(L, "drinkText", text);
    lua_pop(L, 1);
}

// ---- rooms ----

uint32_t CScreenStore::GetRoomCost() const { return m_pStore != nullptr ? m_pStore->GetRoomPrice(m_nRoomType) : 0; }

bool CScreenStore::IsRoomTypeClickable(int kind) const {
    return m_pStore != nullptr && kind >= 1 && kind <= 4 && (m_pStore->GetRoomFlags() & (1u << (kind - 1))) != 0;
}

void CScreenStore::UpdateRentRoomPanel() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    PushCapacityFields(L);
    // Only the four kinds have a description; any other kind leaves the text as it was.
    if (m_nRoomType >= 1 && m_nRoomType <= 4) SetStoreTextField(L, "roomText", FetchString(kRoomTexts[m_nRoomType - 1]));
    lua_pop(L, 1);
}

void CScreenStore::OnRentRoomButtonClick() {
    // A kind outside the store's four is never an index into its room prices: nothing is rented.
    if (m_nRoomType < 1 || m_nRoomType > 4) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (RefusedForGold(GetRoomCost(), kTextRoomGold)) return;
    int32_t reason = -1;
    if (!game->CanRest(reason, false)) {
        UICallScriptFunction("popupInfo", {reason});
        return;
    }
    RestParty();
    UpdateRentRoomPanel();
}

void CScreenStore::RestParty() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const uint32_t price = GetRoomCost();
    if (m_nRoomType < 1 || m_nRoomType > 4 || int64_t(PartyGold()) < int64_t(price)) {
        m_nRoomType = 0;
        UpdateRentRoomPanel();
        return;
    }
    const int32_t heal = m_nRoomType;
    game->RestParty(255, heal, 1, 1, int32_t(price));
    m_nRoomType = 0;
    UpdateRentRoomPanel();
}
