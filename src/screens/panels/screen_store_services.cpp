// The store screen's services: identifying, healing spells, donations, drinks and rooms.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/dialogue/dialogue.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "rules/spell_file.h"
#include "effects/active_effect.h"
#include "world/scripting/spell_numbers.h"
#include "ui/menus/ui_value.h"
#include "ui/script_calls/world_script_calls.h"
#include "screens/panels/screen_store.h"
#include "script/script_action.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Action number OnBuySpellButtonClick queues on the proprietor, with the customer as its object,
// for each cure paid for.
constexpr int16_t kActionSpellNoDecrement = 160;


}  // namespace

// ---- identifying ----

bool CScreenStore::IsIdentifyItemButtonClickable() const {
    // Only the marks count here; the gold is checked in OnIdentifyItemButtonClick, so a party too
    // poor still gets the refusal popup. An empty list gives false.
    return std::any_of(m_identifyItems.begin(), m_identifyItems.end(), [](const SEntry& e) { return e.m_bSelected != 0; });
}

// Rebuilds the identify list from the customer's backpack, sums the marked entries and publishes
// the rows as `store.identifyItems`. The list and total are brought up to date even when there is
// no script state; only the publishing is skipped then.
void CScreenStore::UpdateIdentifyPanel() {
    // The entries are about to be thrown away, so the marks are remembered by item pointer. An
    // item no longer found in the selected member's pack loses its mark, and changing the customer
    // drops them all.
    std::vector<const CItemInstance*> marked;
    for (const SEntry& e : m_identifyItems)
        if (e.m_bSelected) marked.push_back(e.m_pItem);
    m_identifyItems.clear();
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    if (m_pStore != nullptr && member != nullptr && game != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        // Empty pack positions are skipped, so an entry's place in the list can differ from
        // m_nIndex: items at pack positions 0 and 3 become entries 0 and 1 with m_nIndex 0 and 3.
        for (int32_t i = 0; i < rules.GetItemSlotCount(CCreatureInventory::kGroupBackpack); ++i) {
            CItemInstance* item = member->GetItemInSlot(rules.GetItemSlot(CCreatureInventory::kGroupBackpack, i));
            if (item == nullptr) continue;
            SEntry e;
            // Points at the character's own item, with m_pOwned left null, so a flag set through
            // the entry changes the item in the pack. The pointer is good only while the item
            // stays there.
            e.m_pItem = item;
            e.m_nIndex = int(i);
            // The store has one identify price, the same for each item.
            e.m_nTotal = e.m_nUnitPrice = int32_t(m_pStore->GetIdentifyPrice());
            e.m_bValid = m_pStore->CanIdentifyItem(*item) ? 1 : 0;
            e.m_bSelected = std::find(marked.begin(), marked.end(), item) != marked.end() ? 1 : 0;
            m_identifyItems.push_back(std::move(e));
        }
    }
    // Summed afresh from the rebuilt entries, so the marks of items that have gone no longer
    // count.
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
    // A customer the player does not control still gets one row per item, but the rows are empty
    // tables: the list keeps its length and shows nothing of the items.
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
            // A row is valid when the gold left after the marked items covers one more at its
            // price. With 250 gold, a price of 100 and two items marked, 50 is left, so a third
            // item cannot be added.
            const bool valid = e.m_bValid && gold - int64_t(m_nIdentifyTotal) >= e.m_nTotal && gold >= int64_t(m_nIdentifyTotal);
            SetStoreField(L, "valid", valid ? 1 : 0);
        }
        // Lua arrays start at 1, hence i + 1. The call also pops the row, leaving the list on top
        // for the next turn.
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    lua_setfield(L, -2, "identifyItems");
    lua_pop(L, 1);
}

// Identifies the marked items, takes the gold in one sum and appends their descriptions to
// `store.identifyText`.
void CScreenStore::OnIdentifyItemButtonClick() {
    if (!IsIdentifyItemButtonClickable()) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    // A refusal leaves before anything changes, so the marks stay as they were.
    if (RefusedForGold(m_nIdentifyTotal, kTextIdentifyGold)) return;
    lua_State* L = g_pScriptState;
    CTextString text;
    if (L != nullptr) {
        PushStoreTable(L);
        // The text already shown is read first and added to, so reports of earlier purchases
        // remain above the new ones.
        text = StoreTextField(L, "identifyText");
        lua_pop(L, 1);
    }
    // The loop spends from a local balance; the party's gold is touched once, after it, by the
    // difference. Going from 500 to 300 passes -200 to AddPartyGold.
    const int64_t before = PartyGold();
    int64_t gold = before;
    for (SEntry& e : m_identifyItems) {
        // An item dearer than the remaining balance is passed over and keeps its mark.
        if (!e.m_bSelected || e.m_nTotal > gold) continue;
        e.m_pItem->m_dwFlags |= CItemInstance::kIdentified;
        e.m_bSelected = 0;
        gold -= e.m_nTotal;
        text += FetchString(e.m_pItem->GetDescriptionStrref());
        // In mode 3 the report has the item's description string alone, without the built
        // description.
        if (g_nEngineMode != 3) text += e.m_pItem->BuildDescription();
        text += "\n-----------------------------------\n";
    }
    PlayInterfaceSound("IDENT03");
    if (gold != before) game->AddPartyGold(int32_t(gold - before));
    if (L != nullptr) {
        PushStoreTable(L);
        SetStoreTextField(L, "identifyText", text);
        lua_pop(L, 1);
    }
    // Must come after the marks are cleared, since the rebuild carries over those still set. It
    // does not write identifyText, so the report stored just above survives.
    UpdateIdentifyPanel();
}

// ---- healing ----

namespace {

// Compares as resource names, not as raw character strings, by turning the literal into a
// CResourceName first.
bool IsSpell(const CResourceName& spell, const char* name) { return spell == CResourceName(name); }

// A cursed item worn (an item outside the pack with the item flag 0x10) or a curse effect.
bool IsCursed(const CGameSprite& member) {
    const CVelGame* game = Game();
    if (game == nullptr) return false;
    const CRuleBook& rules = game->GetRuleBook();
    for (int slot = 0; slot < CGameSprite::kInventorySlots; ++slot) {
        const CItemInstance* item = member.GetItemInSlot(slot);
        // A negative position means the slot is not part of the backpack group, so a flagged item
        // merely carried in the pack does not count as a curse.
        if (item != nullptr && rules.FindItemSlotPosition(CCreatureInventory::kGroupBackpack, slot) < 0 &&
            (item->GetFlags() & 0x10) != 0)
            return true;
    }
    // With no such item worn, the effect is looked for in both lists, as it may be held in either.
    return member.m_timedEffects.ContainsOpcode(283) || member.m_equippedEffects.ContainsOpcode(283);
}

// A dispellable effect (resistance bit 0) that the dispelling cures do not themselves leave: in the
// timed list one from another resource, in the equipped list one that is not of timing 2.
bool HasDispellableEffect(const CGameSprite& member) {
    for (const CActiveEffect* effect : member.m_timedEffects.GetEffects()) {
        const CEffectBody& body = effect->m_body;
        if ((body.m_nResistanceFlags & 1) != 0 && !IsSpell(body.m_resource, "SPDISPMA") &&
            !IsSpell(body.m_resource, "SPHEALIN") && !IsSpell(body.m_resource, "SPRMCURS"))
            return true;
    }
    for (const CActiveEffect* effect : member.m_equippedEffects.GetEffects())
        if ((effect->m_body.m_nResistanceFlags & 1) != 0 && effect->m_body.m_nTiming != 2) return true;
    return false;
}

// The spell's first effect is a protection check (opcodes 324 and 206) that holds for the member.
bool IsProtectedFrom(const CGameSprite& member, const CGameSprite* caster, const CResourceName& spell) {
    // A spell file that cannot be read counts as no protection, so the cure is then judged by the
    // member's condition alone.
    const CSpellFileRef file(spell);
    if (!file.IsValid() || Game() == nullptr) return false;
    // The effect is built only to read its opcode and parameters; it is never applied to the
    // member, and the unique_ptr frees it on return.
    const std::unique_ptr<CActiveEffect> first(file.CreateAbilityEffect(0, 0, caster));
    if (first == nullptr) return false;
    const CEffectBody& body = first->m_body;
    if (body.m_nOpcode != 324 && body.m_nOpcode != 206) return false;
    return Game()->GetRuleBook().CheckSpellProtection(body.m_nParam2, &member, caster, body.m_nParam1);
}

}  // namespace

// Tells whether a cure would do the party member at this portrait any good; UpdateBuySpellPanel
// turns the answer into the row's `valid` field. A missing member or an unset spell name gives
// false, and a spell without a rule of its own is useful to anyone not dead.
bool CScreenStore::IsSpellUseful(int portrait, const CResourceName& spell) const {
    const CVelGame* game = Game();
    const CGameSprite* member = game != nullptr && spell.IsSet() ? FindCreatureById(game->GetPartyId(portrait)) : nullptr;
    if (member == nullptr) return false;
    // Signed on purpose: hit points above the maximum give a negative number, which fails each
    // damage test below instead of wrapping to a huge one.
    const int32_t damage = int32_t(member->GetStoredMaxHitPoints()) - member->GetStoredHitPoints();
    const uint32_t state = member->GetStoredStateFlags();
    // This bit splits the cures in two: the raising ones need it set, the others need it clear.
    const bool dead = (state & 0x800) != 0;
    // Mode 3 has its own rules, and the same name can mean another cure: SPPR502 is useful only to
    // the dead here, but further down it needs a living member missing at least 18 hit points.
    if (g_nEngineMode == 3) {
        if (IsSpell(spell, "SPPR307")) return !dead && IsCursed(*member);
        if (IsSpell(spell, "SPPR102")) return !dead && damage > 0;
        if (IsSpell(spell, "SPPR202")) return !dead && damage >= 9;
        if (IsSpell(spell, "SPPR401")) return !dead && damage >= 12;
        if (IsSpell(spell, "SPPR501")) return !dead && damage >= 18;
        if (IsSpell(spell, "SPPR502")) return dead;
        return !dead;
    }
    // Outside mode 3 a protection from the spell's first effect rules out every cure, curses too.
    if (IsProtectedFrom(*member, GetProprietor(), spell)) return false;
    if (IsSpell(spell, "SPPR307")) return !dead && IsCursed(*member);
    if (IsSpell(spell, "SPPR103")) return !dead && damage > 0;
    // Strictly more than 8: a member missing 8 hit points gets false, one missing 9 gets true.
    if (IsSpell(spell, "SPPR401")) return !dead && damage > 8;
    if (IsSpell(spell, "SPPR502")) return !dead && damage > 17;
    // Either reason is enough: 28 or more hit points missing, or one of the state bits in the
    // mask, even at full health.
    if (IsSpell(spell, "SPPR607")) return !dead && (damage > 27 || (state & 0x144000) != 0);
    if (IsSpell(spell, "SPPR303")) return !dead && HasDispellableEffect(*member);
    if (IsSpell(spell, "SPPR212")) return !dead && (state & 0x4000) != 0;
    if (IsSpell(spell, "SPPR504") || IsSpell(spell, "SPPR712")) return dead;
    if (IsSpell(spell, "SPPR713"))
        return !dead && (member->m_timedEffects.ContainsOpcode(216) || member->m_equippedEffects.ContainsOpcode(216) ||
                         damage > 0 || (state & 0x80104002) != 0);
    return !dead;
}

// Reloads the cures from the store with their prices for the current customer, so it has to run
// again when the customer changes. Marks are carried over by spell name; a cure listed twice would
// have both entries marked.
void CScreenStore::RebuildSpellItems() {
    std::vector<CResourceName> marked;
    for (const SEntry& e : m_spellItems)
        if (e.m_bSelected) marked.push_back(e.m_name);
    m_spellItems.clear();
    const CVelGame* game = Game();
    const CGameSprite* member = GetSelectedMember();
    // The raising cures are priced by the character's highest class level.
    const int32_t raise = game != nullptr && member != nullptr
                              ? game->GetRuleBook().GetRaiseDeadCost(member->m_objectSpecifier, member->GetActiveStats())
                              : 0;
    // The store is tested in the loop condition, so without one the list simply ends up empty.
    for (int i = 0; m_pStore != nullptr && i < m_pStore->GetCureCount(); ++i) {
        SEntry e;
        uint32_t price = 0;
        m_pStore->GetCure(i, e.m_name, price);
        // These two cures ignore the store's own price. The second costs half as much again,
        // multiplied before the integer division so the fraction is dropped last: a cost of 333
        // gives 49950 / 100 = 499.
        if (IsSpell(e.m_name, "SPPR504")) price = uint32_t(raise);
        else if (IsSpell(e.m_name, "SPPR712")) price = uint32_t(raise * 150 / 100);
        e.m_nIndex = i;
        e.m_nTotal = e.m_nUnitPrice = int32_t(price);
        e.m_bSelected = std::find(marked.begin(), marked.end(), e.m_name) != marked.end() ? 1 : 0;
        m_spellItems.push_back(std::move(e));
    }
}

// Rebuilds the cures, sums the marked ones into the total that OnBuySpellButtonClick checks
// against the gold, then publishes the rows as `store.healingSpells`.
void CScreenStore::UpdateBuySpellPanel() {
    RebuildSpellItems();
    m_nSpellTotal = 0;
    for (const SEntry& e : m_spellItems)
        if (e.m_bSelected) m_nSpellTotal += uint32_t(e.m_nTotal);
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    PushCapacityFields(L);
    const CVelGame* game = Game();
    lua_newtable(L);
    for (size_t i = 0; i < m_spellItems.size(); ++i) {
        const SEntry& e = m_spellItems[i];
        const CSpellFileRef spell(e.m_name);
        // A cure whose spell file cannot be read still gets a row: its resource name serves as the
        // label, its icon is empty, and both string numbers are -1.
        const bool known = spell.IsValid();
        CResourceName icon;
        if (known) spell.GetIconResRef(icon);
        std::string iconText(icon.GetText());
        // Outside mode 3 the icon's last letter is replaced by B, so a name ending in C ends in B
        // instead. The emptiness test is needed because back() on an empty string is undefined.
        if (g_nEngineMode != 3 && !iconText.empty()) iconText.back() = 'B';
        const int32_t name = known ? spell.GetNameStrref() : -1;
        const int32_t description = known ? spell.GetDescriptionStrref() : -1;
        lua_newtable(L);
        SetStoreTextField(L, "icon", CTextString(iconText.c_str()));
        SetStoreTextField(L, "label", known ? FetchString(name) : CTextString(e.m_name.GetText()));
        SetStoreField(L, "highlight", e.m_bSelected);
        if (game != nullptr) SetStoreTextField(L, "tint", game->GetStoreItemTint(CItemInstance()));
        SetStoreField(L, "value", e.m_nTotal);
        SetStoreField(L, "name", name);
        SetStoreField(L, "description", description);
        // Valid here means useful to the customer; the price plays no part, unlike in the identify
        // panel. Too little gold is reported when the purchase is tried.
        SetStoreField(L, "valid", IsSpellUseful(m_nSelectedCharacter, e.m_name) ? 1 : 0);
        lua_rawseti(L, -2, lua_Integer(i + 1));
        if (e.m_bSelected && game != nullptr) {
            CTextString text;
            game->GetRuleBook().GetSpellDescription(SpellResourceNameToNumber(e.m_name), text);
            SetStoreTextField(L, "spellText", text);
        }
    }
    lua_setfield(L, -2, "healingSpells");
    lua_pop(L, 1);
}

// The sound of a cure bought: the spell's own in mode 3, else one of four by the spell.
static CTextString CureSound(const CResourceName& spell) {
    if (g_nEngineMode == 3 && Game() != nullptr)
        return Game()->GetRuleBook().GetSpellSoundEffect(SpellResourceNameToNumber(spell));
    for (const char* name : {"SPPR303", "SPPR307", "SPPR417", "SPPR713"})
        if (IsSpell(spell, name)) return CTextString("EFF_M10");
    if (IsSpell(spell, "SPPR212") || IsSpell(spell, "SPPR404")) return CTextString("EFF_P17");
    if (IsSpell(spell, "SPPR504") || IsSpell(spell, "SPPR712")) return CTextString("EFF_P18");
    return CTextString("EFF_P26");
}

// Needs a marked cure and a selectable customer; whether the party can pay is left to
// OnBuySpellButtonClick.
bool CScreenStore::IsBuySpellButtonClickable() const {
    const bool marked = std::any_of(m_spellItems.begin(), m_spellItems.end(), [](const SEntry& e) { return e.m_bSelected != 0; });
    return marked && IsCharacterSelectable(m_nSelectedCharacter);
}

// Has the proprietor cast the marked cures on the customer: one action is built per cure, all are
// sent through the message router, then the gold is taken in one sum.
void CScreenStore::OnBuySpellButtonClick() {
    if (!IsBuySpellButtonClickable()) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (RefusedForGold(m_nSpellTotal, kTextSpellGold)) return;
    CGameSprite* caster = GetProprietor();
    CGameSprite* target = GetSelectedMember();
    // Both ends of the casting must exist before any mark is cleared or gold spent.
    if (caster == nullptr || target == nullptr) return;
    const int64_t before = PartyGold();
    int64_t gold = before;
    std::vector<CScriptAction> actions;
    for (SEntry& e : m_spellItems) {
        // The same running balance as in identifying: a cure beyond what is left is skipped,
        // uncharged and still marked.
        if (!e.m_bSelected || e.m_nTotal > gold) continue;
        e.m_bSelected = 0;
        CScriptAction action(kActionSpellNoDecrement, target->GetObjectSpecifier(), 0, 0, 0);
        action.m_text1 = e.m_name.GetText();
        actions.push_back(action);
        PlayInterfaceSound(CureSound(e.m_name).c_str());
        gold -= e.m_nTotal;
    }
    for (const CScriptAction& action : actions) SendToRouter(new CMessageInsertAction(action, caster->m_id, target->m_id));
    // The router is worked through at once, so the insert messages are processed before the
    // customer's state is refreshed and the panel judges again which cures are useful.
    g_pVastelHollin->GetMessageRouter().ProcessMessages();
    target->RefreshState();
    if (gold != before) game->AddPartyGold(int32_t(gold - before));
    UpdateBuySpellPanel();
}

// ---- donations ----

int32_t CScreenStore::GetDonationAmount() const {
    // The amount lives only in the edit field, not in the screen. strtol reads the leading number:
    // "12abc" gives 12, while an empty field or plain words give 0.
    const CTextString text = UIGetScriptText("storeDonateAmountEdit");
    return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

bool CScreenStore::IsDonateButtonClickable() const {
    const int32_t amount = GetDonationAmount();
    return amount != 0 && PartyGold() >= amount;
}

void CScreenStore::SetDonationAmount(int32_t amount) {
    // An amount above the party's gold is ignored and the field keeps its text.
    if (PartyGold() < amount) return;
    // Room enough for the longest 32-bit number, 11 characters with its sign, and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", amount);
    UISetScriptText("storeDonateAmountEdit", text);
}

// Takes the gift, then may raise the reputation and add a rumour, and appends the temple's answer
// to `store.donateText`.
void CScreenStore::OnDonateButtonClick() {
    const int32_t amount = GetDonationAmount();
    CVelGame* game = Game();
    // Zero and negative amounts stop here; a negative one would otherwise add gold to the party
    // through the -amount below.
    if (amount <= 0 || game == nullptr || PartyGold() < amount) return;
    game->AddPartyGold(-amount);
    PlayInterfaceSound("ACT_03");
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    SetStoreField(L, "hasDonated", 1);
    CTextString text = StoreTextField(L, "donateText");
    lua_pop(L, 1);
    if (GetSelectedMember() != nullptr) {
        const CRuleBook& rules = game->GetRuleBook();
        const CTextTable& table = rules.m_tabReputati;
        // Reputation is held in tenths and the rows start at 1: 120 gives row 11, 10 gives row 0.
        // Below 10 the row is -1, which the next line sends to the table's default.
        const int row = Reputation() / 10 - 1;
        const bool outside = table.GetColumnCount() <= 8 || row < 0 || row >= table.GetRowCount();
        const CTextString cell = outside ? table.GetDefault() : table.GetAtIndex(8, row);
        const int32_t required = int32_t(std::strtol(cell.c_str(), nullptr, 10));
        // A requirement of 0 means no gift is large enough at this reputation, so the answer is
        // the lesser one whatever the amount.
        if (required != 0 && amount >= required) {
            text += FetchString(kTextDonationThanks);
            game->ApplyReputationReaction(4);
        } else {
            text += FetchString(kTextDonationSmall);
        }
        text += "\n\n";
        // Both sides of the rumour roll are bytes.
        const uint8_t roll = uint8_t(EngineRand() % 100 + 1);
        // The roll runs from 1 to 100, so a chance of 25 succeeds on 1 to 25 and a chance of 0
        // fails each time.
        if (uint8_t(rules.GetDonationRumor(amount)) >= roll)
            AppendRumour(store_file::kTempleRumours, m_anDialogueStates[1], text);
    }
    PushStoreTable(L);
    SetStoreTextField(L, "donateText", text);
    lua_pop(L, 1);
    // Keeps the field within what is left: with 100 gold and 60 given, 40 remains and the field
    // drops from 60 to 40.
    if (PartyGold() < GetDonationAmount()) SetDonationAmount(PartyGold());
}

// The state is a reference into m_anDialogueStates, so the position in the dialogue lasts from one
// call to the next. With no customer, no dialogue named in the store or no state found, the text
// is left untouched.
void CScreenStore::AppendRumour(size_t dialogueField, int32_t& state, CTextString& text) {
    CGameSprite* member = GetSelectedMember();
    const CResourceName name = m_pStore != nullptr ? m_pStore->GetHeaderName(dialogueField) : CResourceName();
    if (member == nullptr || !name.IsSet()) return;
    CDialogue rumours;
    CTextString rumour;
    if (!rumours.PickRandomState(name, *member, state, rumour)) return;
    text += rumour;
    text += "\n\n";
}

// ---- drinks ----

void CScreenStore::UpdateBuyDrinksPanel() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    char icon[16];
    // Bits 9 and 10 of the store's flags choose one of four icons, 0 to 3: flags of 0x400 shift
    // down to 2 and give TVRNQUL2. Without a store it is 0.
    std::snprintf(icon, sizeof icon, "TVRNQUL%u", m_pStore != nullptr ? (m_pStore->GetFlags() >> 9) & 3 : 0u);
    SetStoreTextField(L, "qualityIcon", CTextString(icon));
    const bool selectable = IsCharacterSelectable(m_nSelectedCharacter);
    const bool controllable = IsSelectedCharacterControllable(m_nSelectedCharacter);
    lua_newtable(L);
    // A customer who cannot be selected gets an empty list, while one who is selectable but not
    // controlled sees the drinks with `valid` at 0.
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

// Serves one drink to the customer: gold first, then the drinking limit, and only a drink actually
// served is paid for and can bring a rumour.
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
        // Constitution decides both how much one drink adds and the level at which the customer is
        // refused.
        game->GetRuleBook().GetIntoxicationValues(member->m_storedStats.m_nCON, perDrink, unused, limit);
        if (member->m_storedStats.m_nIntoxication < limit) {
            PlayInterfaceSound("ITE_02");
            // The level is a byte, so the sum is capped: 250 + 10 stays at 255, where a plain cast
            // would wrap to 4 and sober the drinker.
            member->m_storedStats.m_nIntoxication =
                uint8_t(std::min<int32_t>(255, member->m_storedStats.m_nIntoxication + perDrink));
            member->RefreshState();
            const int roll = EngineRand() % 100 + 1;
            // The drink's percentage is the chance of a rumour: 30 succeeds on rolls 1 to 30.
            if (int64_t(drink->m_nPercentage) >= roll) AppendRumour(store_file::kTavernRumours, m_anDialogueStates[0], text);
            game->AddPartyGold(-int32_t(drink->m_nPrice));
        } else {
            text += FetchString(kTextTooDrunk);
            text += "\n\n";
        }
    }
    // Runs on a refusal too, and the text is written back either way; the panel update does not
    // touch drinkText.
    UpdateBuyDrinksPanel();
    PushStoreTable(L);
    SetStoreTextField(L, "drinkText", text);
    lua_pop(L, 1);
}

// ---- rooms ----

uint32_t CScreenStore::GetRoomCost() const { return m_pStore != nullptr ? m_pStore->GetRoomPrice(m_nRoomType) : 0; }

// Bit kind - 1 of the room flags says the store offers that kind: kind 3 tests 0x4. The range is
// tested first because kind 0 would shift by -1, which is undefined.
bool CScreenStore::IsRoomTypeClickable(int kind) const {
    return m_pStore != nullptr && kind >= 1 && kind <= 4 && (m_pStore->GetRoomFlags() & (1u << (kind - 1))) != 0;
}

// Publishes the capacity fields and the description of the chosen room.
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
    // Price first, then whether resting is allowed, then the question: the player is asked to
    // confirm only a rest that could go ahead at that moment.
    if (RefusedForGold(GetRoomCost(), kTextRoomGold)) return;
    int32_t reason = -1;
    if (!game->CanRest(reason, false)) {
        UICallScriptFunction("popupInfo", {reason});
        return;
    }
    // With the option off, which is the default, the party rests at once.
    if (GetOptionInt("Game Options", "Over Confirm Everything", 0) == 0) {
        RestParty();
        UpdateRentRoomPanel();
        return;
    }
    const UIValue button = UITranslate("REST_BUTTON");
    UICallScriptFunction("popup2Button", {kTextRestQuestion, button.m_szText.c_str(), "storeRest"});
}

// Rests the party in the chosen room and reports hours and healing. It checks kind and price again
// itself, since it is public and need not be reached through OnRentRoomButtonClick.
void CScreenStore::RestParty() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // Read before the room type is cleared, as the price depends on it.
    const uint32_t price = GetRoomCost();
    if (m_nRoomType < 1 || m_nRoomType > 4 || int64_t(PartyGold()) < int64_t(price)) {
        m_nRoomType = 0;
        UpdateRentRoomPanel();
        return;
    }
    // Hit points for one full rest, growing with the room kind: kind 3 gives 3, or 30 in mode 3.
    const int32_t heal = m_nRoomType * (g_nEngineMode == 3 ? 10 : 1);
    const uint32_t before = game->GetGameTime();
    // Noted before resting, because the rest can change the active engine; the store is brought
    // back only if it was on screen to begin with.
    const bool shown = g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() == this;
    game->RestParty(255, heal, 1, 1, int32_t(price));
    const uint32_t after = game->GetGameTime();
    // The rest ends on the world screen; a party resting in a room wakes in the store, which
    // reports the night.
    if (shown && g_pVastelHollin->GetActiveEngine() != this) g_pVastelHollin->SelectEngine(this);
    // The choice is used up by the night. The panel update then leaves roomText alone, and the
    // report is written after it.
    m_nRoomType = 0;
    UpdateRentRoomPanel();
    char number[16];
    std::snprintf(number, sizeof number, "%d", int32_t((after - before + 1) / 15 / 60 / 5));
    game->SetToken(CTextString("HOUR"), CTextString(number));
    // Going back to the world stops time, which takes one tick off the clock: both counts allow
    // for it, or a full night's rest would report nothing healed.
    std::snprintf(number, sizeof number, "%d", int32_t((after - before + 1) / 36000) * heal);
    // Only whole spans of 36000 ticks count for healing: 35999 elapsed plus 1 is one span, so room
    // kind 2 outside mode 3 reports 2. The same span gives 36000 / 4500 = 8 for HOUR. Both tokens
    // are set before the report's string is fetched.
    game->SetToken(CTextString("HP"), CTextString(number));
    if (lua_State* L = g_pScriptState) {
        PushStoreTable(L);
        SetStoreTextField(L, "roomText", FetchString(kTextRested));
        lua_pop(L, 1);
    }
}
