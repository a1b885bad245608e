// The creature's entry of the UI scripts' `characters` table: the record sheet's numbers and
// texts, its detail text, the equipment and the spell books, pushed straight into the one script
// state (nothing here can raise a script error but running out of memory).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <lua.hpp>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/casting/creature_spells.h"
#include "creature/drawing/character_table_entries.h"
#include "creature/game_sprite.h"
#include "creature/state/color_choices.h"
#include "creature/state/record_sheet.h"
#include "effects/active_effect.h"
#include "effects/contingency_list.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_inventory.h"
#include "script/compiled_script.h"

namespace chartable {

// String references go out unsigned, so -1 reaches the scripts as 4294967295. A double holds the
// whole 32-bit range exactly.
double Ref(int32_t reference) { return double(uint32_t(reference)); }

// Sets a field of the table on top of the stack. Once key and value are pushed that table sits at
// -3, and lua_rawset pops both, so the stack ends as it began. Text and Bool work the same way.
void Number(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

// The length is passed along, so the text is not cut at an embedded zero byte.
void Text(lua_State* L, const char* key, const std::string& value) {
    lua_pushstring(L, key);
    lua_pushlstring(L, value.data(), value.size());
    lua_rawset(L, -3);
}

// Pushes a real Lua boolean. Flags sent through Number as 0 or 1 differ from it in a script, since
// Lua counts the number 0 as true.
void Bool(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, -3);
}

// A new table under key, left on the stack; Close stores it.
void Open(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_newtable(L);
}
// Expects the finished table on top, its key below it and the parent below that. An Open or
// OpenIndex without its matching rawset would send later fields into the wrong table.
void Close(lua_State* L) { lua_rawset(L, -3); }
void OpenIndex(lua_State* L, int index) {
    lua_pushinteger(L, index);
    lua_newtable(L);
}

// The format must hold a single int conversion. Results longer than 63 characters are cut by
// snprintf, so this suits short numbers and labels, not fetched texts.
std::string Format(const char* format, int a) {
    char text[64];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

std::string Format(const char* format, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Fetch(int32_t reference) { return FetchString(reference).c_str(); }

// Classes whose wisdom gives bonus priest spells in the detail text.
constexpr int kBonusPriestClasses[] = {3, 5, 6, 11, 12, 21};

// Blank or empty text leaves here early, so the search for the start below is sure to find a
// character. With left false the leading whitespace stays: "\n a \n" gives "\n a" instead of "a".
std::string Trim(const std::string& text, bool left = true) {
    const size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) return std::string();
    const size_t start = left ? text.find_first_not_of(" \t\r\n") : 0;
    return text.substr(start, end - start + 1);
}

// A rule-table cell by column and row index, the table's default outside it.
int Cell(const CTextTable& table, int column, int row) { return table.GetIntAt(column, row); }

// The position of the colour index in a colour-choice list; -1 when it is not listed.
int ColorPosition(int kind, uint8_t color) {
    // The scripts get the zero-based place in the choice list, not the colour index itself. With a
    // list of 4, 9, 7 the colour 9 gives 1.
    const std::span<const int32_t> list = GetColorRangeTable(kind);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == color) return int(i);
    return -1;
}

// Ties an alignment byte to its name and help references and to the frame sent as alignmentFrame
// in engine mode 3.
struct SAlignmentRow {
    uint8_t byte;
    int32_t name, help;
    int frame;
};
constexpr SAlignmentRow kAlignments[] = {
    {0x11, 0xF0043A, 0xF001A2, 0}, {0x12, 0xF0043B, 0xF001A3, 1}, {0x13, 0xF00439, 0xF001A1, 2},
    {0x21, 0xF0045F, 0xF001B6, 3}, {0x22, 0xF004C7, 0xF001E2, 4}, {0x23, 0xF0045E, 0xF001B5, 5},
    {0x31, 0xF00387, 0xF00126, 6}, {0x32, 0xF00388, 0xF00127, 7}, {0x33, 0xF00386, 0xF00125, 8},
};
// An unlisted byte gives null, which BuildCharacterTable turns into reference -1 and, where it
// uses the row's frame, frame 0.
const SAlignmentRow* FindAlignment(uint8_t byte) {
    for (const SAlignmentRow& row : kAlignments)
        if (row.byte == byte) return &row;
    return nullptr;
}

// The first group listing a slot decides its tooltip and empty-slot image.
struct SEquipmentGroup {
    int group;
    int32_t tooltip;
    const char* emptyIcon;
};
// Order counts: BuildEquipmentTable stops at the first group that contains the slot, so moving a
// row can change the tooltip and image of a slot that two groups share.
constexpr SEquipmentGroup kEquipmentGroups[] = {
    {14, 0xF0047B, "STONWEAP"}, {10, 0xF0047C, "STONQUIV"}, {5, 0xF003ED, "STONGLET"}, {1, 0xF00338, "STONARM"},
    {6, 0xF003FA, "STONHELM"},  {0, 0xF00333, "STONAMUL"},  {2, 0xF00345, "STONBELT"}, {7, 0xF00445, "STONRING"},
    {8, 0xF004A4, "STONSHIL"},  {3, 0xF0035C, "STONBOOT"},  {4, 0xF00391, "STONCLOK"}, {11, 0xF0047A, ""},
    {12, 0xF003F5, ""},         {18, 0xF006F2, "STONRING"}, {20, 0xF006ED, "STONRING"}, {16, 0xF006EE, "STONRING"},
    {15, 0xF006F6, "STONRING"}, {21, 0xF006F3, "STONRING"}, {19, 0xF006F7, "STONRING"}, {22, 0xF003F4, ""},
};
// Replaces the group's own tooltip for the slots of group 7 after its first.
constexpr int32_t kLaterRingTooltip = 0xF00495;
constexpr int kWeaponGroup = 14, kQuickItemGroup = 11, kOffHandGroup = 8, kPackGroup = 22;

// The entry's `abilities`: the inventory screen's choices for the slot, at most five.
void PushAbilities(lua_State* L, CScreenInventory& inventory, int slot, int selected) {
    // Without abilities no `abilities` key is written, so scripts must expect nil there.
    std::unique_ptr<CUsableAbilityList> list = inventory.GetSlotAbilityList(slot);
    if (list == nullptr || list->IsEmpty()) return;
    Open(L, "abilities");
    int key = 1;
    for (CPointerList::Position p = list->m_list.GetHeadPosition(); p != nullptr && key <= 5; ++key) {
        const auto* ability = static_cast<const CUsableAbility*>(list->m_list.GetNext(p));
        OpenIndex(L, key);
        Text(L, "icon", std::string(ability->m_icon.View()));
        Text(L, "text", Fetch(int32_t(ability->m_nameRef)));
        Number(L, "itemNum", ability->m_ref.m_slot);
        // `selected` counts from 0 while the Lua keys count from 1, so a selection of 1 marks
        // entry 2.
        Number(L, "selected", key - 1 == selected ? 1 : 0);
        Close(L);
    }
    Close(L);
}

}  // namespace chartable

using namespace chartable;

// Adds a named sub-table to the table on top of the stack. The last two arguments reach the script
// for the name "str" alone and are dropped for other names.
void PushAttributeEntry(lua_State* L, const char* name, int32_t strRef, int32_t current, int32_t base, int32_t extra,
                        int32_t extraBase) {
    Open(L, name);
    Number(L, "current", current);
    Number(L, "strRef", Ref(strRef));
    Number(L, "base", base);
    if (std::string_view(name) == "str") {
        Number(L, "extra", extra);
        Number(L, "extraBase", extraBase);
    }
    Close(L);
}

// Leaves the global table on the stack for the caller to fill and pop. A global that is missing or
// holds something other than a table is replaced by a new one; the duplicate is needed because
// lua_setglobal pops the value it stores.
void PushGlobalTable(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setglobal(L, name);
}

// Callers count index from 1 and advance it per pushed entry, which keeps the rows a gapless Lua
// sequence. Both references pass through Ref, so -1 arrives as 4294967295.
void PushTextEntry(lua_State* L, int index, int32_t strRef, const std::string& text, int32_t helpStrRef) {
    lua_pushinteger(L, index);
    lua_createtable(L, 0, 6);
    Text(L, "current", text);
    Number(L, "strRef", Ref(strRef));
    Number(L, "helpStrRef", Ref(helpStrRef));
    lua_rawset(L, -3);
}

void PushNamedTextEntry(lua_State* L, const char* name, int32_t strRef, const std::string& text, int32_t helpStrRef) {
    Open(L, name);
    Text(L, "current", text);
    Number(L, "strRef", Ref(strRef));
    Number(L, "helpStrRef", Ref(helpStrRef));
    Close(L);
}

// Fills the table already on top of the stack; the caller opens and stores it. Unlike the text
// entries, name and description go out without Ref, so a reference of -1 stays -1 here.
void PushSpellEntryTable(lua_State* L, const std::string& icon, int32_t name, int32_t description, int memorizedCount,
                         int castableCount, int level, int index, int memorizedIndex, const std::string& resref) {
    Text(L, "icon", icon);
    Number(L, "name", name);
    Number(L, "description", description);
    Number(L, "memorizedCount", memorizedCount);
    Number(L, "castableCount", castableCount);
    Number(L, "level", level);
    Number(L, "index", index);
    Number(L, "memorizedIndex", memorizedIndex);
    Text(L, "resref", resref);
}

// Asks the script function `t` for the text of a key. The result is empty when `t` is not a
// function, when the call fails or when it returns something other than a string.
std::string UIScriptLabel(lua_State* L, const char* key) {
    std::string label;
    lua_getglobal(L, "t");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return label;
    }
    lua_pushstring(L, key);
    // On success and on error alike lua_pcall replaces function and argument with one value, so
    // the single pop below fits both. lua_type is stricter than lua_isstring, which would also
    // accept a number.
    if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copied before the pop, since Lua may free the string once it is off the stack.
        label.assign(text, length);
    }
    lua_pop(L, 1);
    return label;
}

// Searches from the last effect to the first and appends a line for the first one found with
// opcode 12. Two dice of six sides with parameter 3 and the separator "d" give "2d6 + 3" after the
// label. Without such an effect `out` stays untouched and the result is false.
bool CGameSprite::FormatDamageLine(const char* label, const char* separator, std::span<const CEffectBlock> effects,
                                   std::string& out) {
    int32_t bonus = 0;
    for (size_t i = effects.size(); i-- > 0;) {
        const CEffectBlock& effect = effects[i];
        if (effect.m_nOpcode != 12) continue;
        bonus += effect.m_nParam1;
        char text[160];
        char plus[24] = "";
        if (bonus != 0) std::snprintf(plus, sizeof plus, " + %d", int(bonus));
        std::snprintf(text, sizeof text, "\n%s: %d%s%d%s", label, int(effect.m_nDiceCount), separator,
                      int(effect.m_nDiceSides), plus);
        out += text;
        return true;
    }
    return false;
}

// The product is formed in 64 bits, as a value above 42949672 times 100 would overflow 32. The
// division rounds down, so three equal members show 33 each and the shares need not add up to 100.
// A sum of 0 gives 0 instead of a division by zero.
uint32_t CGameSprite::GetPartyShare(uint32_t value, uint64_t sum) {
    return sum == 0 ? 0 : uint32_t(uint64_t(value) * 100 / sum);
}

// The first occupied slot of the off-hand group decides. Its item counts unless it is of type 12,
// has no abilities, or is refused by the check for two-handed and ranged weapons.
bool CGameSprite::HasOffHandWeapon() const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return false;
    for (int i = 0; i < rules->GetItemSlotCount(kOffHandGroup); ++i) {
        const CItemInstance* item = GetItemInSlot(rules->GetItemSlot(kOffHandGroup, i));
        if (item == nullptr) continue;
        return item->GetItemType() != 12 && item->GetAbilityCount() > 0 && !HasTwoHandedOrRangedWeapon(item->GetItemType());
    }
    return false;
}

bool CGameSprite::HasEquippedEffect(int32_t opcode, int32_t parameter2) const {
    for (const CActiveEffect* effect : m_equippedEffects.GetEffects())
        if (effect->m_body.m_nOpcode == opcode && effect->m_body.m_nParam2 == parameter2) return true;
    return false;
}

int32_t CGameSprite::GetTHAC0() const { return GetActiveStats().GetStat(7); }

// The smallest roll is one per die and the largest is the number of sides per die, each plus the
// ability's damage bonus: 2 dice of 4 sides with bonus 1 give 3 to 9. Strength and other bonuses
// of the creature are not part of it. Both results are 0 when there is no weapon, no ability or no
// ability data.
void CGameSprite::GetWeaponDamageRange(bool offHand, int32_t& minimum, int32_t& maximum) const {
    minimum = maximum = 0;
    const CRuleBook* rules = GetActiveRuleBook();
    const CItemInstance* weapon = nullptr;
    if (!offHand) weapon = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    else if (rules != nullptr)
        for (int i = 0; i < rules->GetItemSlotCount(kOffHandGroup) && weapon == nullptr; ++i)
            weapon = GetItemInSlot(rules->GetItemSlot(kOffHandGroup, i));
    // The main hand uses the selected ability, with a negative selection read as 0; the off hand
    // uses ability 0.
    const uint8_t* bytes = weapon != nullptr && weapon->GetAbilityCount() > 0
                               ? weapon->GetAbility(offHand ? 0 : std::max<int>(0, m_inventory.m_selectedAbility))
                               : nullptr;
    if (bytes == nullptr) return;
    const CItemAbility ability = CItemAbility::FromBytes(bytes);
    minimum = int32_t(ability.m_nDiceThrown) + ability.m_nDamageBonus;
    maximum = int32_t(ability.m_nDiceThrown) * ability.m_nDiceSides + ability.m_nDamageBonus;
}

// Adds `equipment` to the table on top of the stack, keyed by slot number. Without a script state
// or rule book it returns before pushing anything, so the caller's stack is unchanged.
void CGameSprite::BuildEquipmentTable() {
    lua_State* L = g_pScriptState;
    const CRuleBook* rules = GetActiveRuleBook();
    if (L == nullptr || rules == nullptr) return;
    CScreenInventory* inventory = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr;
    const bool open = inventory != nullptr && g_pVastelHollin->GetActiveEngine() == inventory;
    // Two levels of detail: `open` lets the inventory screen add its per-slot state, while `shown`
    // also needs a selected member and lets the pack slots in.
    const bool shown = open && inventory->GetSelectedMember() != nullptr;
    const CDuskmantle* mode3 = g_nEngineMode == 3 && g_pVastelHollin != nullptr ? g_pVastelHollin->m_pGameRules.get() : nullptr;
    const int packCount = rules->GetItemSlotCount(kPackGroup);
    // The last pack slot sets the upper end of the loop. With no pack slots it is -1, the loop
    // does not run and `equipment` is an empty table.
    const int last = packCount > 0 ? rules->GetItemSlotAltIndex(kPackGroup, packCount - 1) : -1;
    Open(L, "equipment");
    for (int slot = 0; slot <= last; ++slot) {
        const SEquipmentGroup* group = nullptr;
        int position = -1;
        // `position` doubles as the found mark: it stops the inner loop and then the outer one,
        // and keeps the slot's place within its group for the ring tooltip and the quick buttons.
        for (const SEquipmentGroup& g : kEquipmentGroups) {
            for (int i = 0; i < rules->GetItemSlotCount(g.group) && position < 0; ++i)
                if (rules->GetItemSlotAltIndex(g.group, i) == slot) position = i;
            if (position >= 0) {
                group = &g;
                break;
            }
        }
        if (group == nullptr || (group->group == kPackGroup && !shown)) continue;
        int32_t tooltip = group->group == 7 && position > 0 ? kLaterRingTooltip : group->tooltip;
        const CItemInstance* item = nullptr;
        if (group->group == kPackGroup) {
            item = inventory->GetSlotItem(slot);
        } else {
            // Slot numbers here are the screen's numbering. The inventory screen, or without it
            // the rule book, converts them to the creature's own slot index before the item is
            // read.
            const int index = inventory != nullptr ? inventory->GetSlotAltIndex(slot, false)
                                                   : rules->GetItemSlot(group->group, position);
            item = GetItemInSlot(index);
        }
        // An item with a name reference overrides the slot's tooltip.
        if (item != nullptr && item->GetNameStrref() != -1) tooltip = item->GetNameStrref();
        lua_pushinteger(L, slot);
        lua_newtable(L);
        // The key goes first, because the rawset after the branches needs it directly below the
        // one table that either branch leaves.
        lua_pushstring(L, "item");
        if (item != nullptr) {
            item->PushItemTable(L);
        } else {
            lua_newtable(L);
            Text(L, "icon", group->emptyIcon);
        }
        lua_rawset(L, -3);
        Text(L, "slotName", inventory != nullptr ? inventory->GetSlotName(slot).c_str() : "");
        Text(L, "tooltip", Fetch(tooltip));
        Number(L, "id", slot);
        // Set for a bare slot whose group has an image to show; a bare slot of a group without one
        // reports 0.
        Number(L, "empty", item == nullptr && group->emptyIcon[0] != 0 ? 1 : 0);
        if (open) {
            Number(L, "abilityMode", inventory->HasAbilityChoice(slot) ? 1 : 0);
            Number(L, "useMode", inventory->GetItemUseKind(slot));
            Number(L, "valid", inventory->IsSlotAvailable(slot) ? 1 : 0);
            Number(L, "highlight", inventory->GetSlotState(slot));
            if (mode3 != nullptr) {
                const char* placeholder = mode3->GetInventorySlotIcon(*this, slot);
                Text(L, "placeholder", placeholder != nullptr ? placeholder : "");
            }
            // A creature without button records has no ability list to show for the slot.
            int index = -1;
            // Clamped to the last existing button record: position 3 with 2 records gives 1. With
            // 0 records the result is -1 and the ability list is skipped.
            if (group->group == kWeaponGroup) index = std::min(position, m_quickButtons.m_nWeapons - 1);
            else if (group->group == kQuickItemGroup) index = std::min(position, m_quickButtons.m_nItems - 1);
            if (index >= 0) {
                const int selected = group->group == kWeaponGroup ? m_inventory.m_selectedAbility
                                                                  : m_quickButtons.m_items[index].m_ref.m_abilityIndex;
                PushAbilities(L, *inventory, slot, selected);
            }
        }
        lua_rawset(L, -3);
    }
    Close(L);
}

// Adds both spell books, the contingencies, the sequencers and the book flags to the table on top
// of the stack. For the books, the `...Spells` table lists known spells per level and the
// `...Details` table holds the slot figures per level.
void CGameSprite::BuildSpellTables() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    struct SBook {
        const char* spells;
        const char* details;
        int levels;
        // `known` and `memorized` point to arrays with one list per spell level, while firstRecord
        // is where the book's levels start among the memorization records.
        CPointerList* known;
        CPointerList* memorized;
        int firstRecord;
    };
    const SBook books[] = {
        {"priestSpells", "priestDetails", kPriestLevels, m_knownPriestSpells, m_memorizedPriestSpells, 0},
        {"mageSpells", "mageDetails", kWizardLevels, m_knownWizardSpells, m_memorizedWizardSpells, kPriestLevels},
    };
    for (const SBook& book : books) {
        Open(L, book.spells);
        for (int level = 0; level < book.levels; ++level) {
            // The Lua keys count levels from 1, but the `level` and `index` fields inside an entry
            // count from 0. The first spell of the first level is found at [1][1] and carries 0
            // and 0.
            OpenIndex(L, level + 1);
            int index = 0;
            for (CPointerList::Position p = book.known[level].GetHeadPosition(); p != nullptr; ++index) {
                const auto* known = static_cast<const CCreatureSpell*>(book.known[level].GetNext(p));
                // Matches the memorized copies to this known spell by resource name. For a list A,
                // B, A whose first A is ready, A gets memorized 2, castable 1 and last 2; a spell
                // without copies keeps -1 as its memorizedIndex.
                int memorized = 0, castable = 0, last = -1, position = 0;
                for (CPointerList::Position q = book.memorized[level].GetHeadPosition(); q != nullptr; ++position) {
                    const auto* copy = static_cast<const CCreatureMemorizedSpell*>(book.memorized[level].GetNext(q));
                    // The loop header advances `position`, so copies of other spells are counted
                    // too and `last` is a place in the whole list of the level.
                    if (copy->m_resRef != known->m_resRef) continue;
                    ++memorized;
                    if ((copy->m_flags & CCreatureMemorizedSpell::kReady) != 0) ++castable;
                    last = position;
                }
                CSpellFileRef spell(known->m_resRef);
                CResourceName icon;
                spell.GetIconResRef(icon);
                OpenIndex(L, index + 1);
                PushSpellEntryTable(L, std::string(icon.View()), spell.GetNameStrref(), spell.GetDescriptionStrref(),
                                    memorized, castable, level, index, last, std::string(known->m_resRef.View()));
                lua_rawset(L, -3);
            }
            lua_rawset(L, -3);
        }
        Close(L);
        Open(L, book.details);
        for (int level = 0; level < book.levels; ++level) {
            // The memorization records are one run, priest levels first, so the wizard levels
            // start at kPriestLevels.
            const CCreatureSpellSlots* record = GetMemorizationRecord(book.firstRecord + level);
            int castable = 0;
            for (CPointerList::Position q = book.memorized[level].GetHeadPosition(); q != nullptr;) {
                const auto* copy = static_cast<const CCreatureMemorizedSpell*>(book.memorized[level].GetNext(q));
                if ((copy->m_flags & CCreatureMemorizedSpell::kReady) != 0) ++castable;
            }
            OpenIndex(L, level + 1);
            Number(L, "maxMemorized", record != nullptr ? record->m_slots : 0);
            // This is the number of memorized copies still ready to cast, not of slots left free.
            Number(L, "slotsRemaining", castable);
            lua_rawset(L, -3);
        }
        Close(L);
    }
    const CCreatureStats& stats = *m_derivedStats;
    const auto pushContingencies = [&](const char* key, const CContingencyList& list, bool dispellable) {
        Open(L, key);
        int n = 1;
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
            const auto* contingency = static_cast<const CContingency*>(list.GetNext(p));
            // Entries without bit 1 are passed over. As n advances on pushed entries alone, the
            // keys stay gapless and a script can walk them with ipairs.
            if ((contingency->m_dwFlags & 1) == 0) continue;
            OpenIndex(L, n++);
            // Condition and target are written for the contingency list; sequencer entries lack
            // both fields.
            if (dispellable) {
                Number(L, "condition", Ref(contingency->m_nConditionStrref));
                Number(L, "target", Ref(contingency->m_nTargetStrref));
            }
            Text(L, "resref", contingency->m_pEffect != nullptr ? std::string(contingency->m_pEffect->m_body.m_resource.View()) : "");
            Bool(L, "dispellable", dispellable);
            Open(L, "spells");
            int s = 1;
            for (const CResourceName& name : contingency->m_spells) {
                if (!name.IsSet()) continue;
                CSpellFileRef spell(name);
                CResourceName icon;
                spell.GetIconResRef(icon);
                OpenIndex(L, s++);
                // Stored spells have no place in a book, so the counts are fixed at 1 and the
                // level and indices at 0.
                PushSpellEntryTable(L, std::string(icon.View()), spell.GetNameStrref(), spell.GetDescriptionStrref(), 1,
                                    1, 0, 0, 0, std::string(name.View()));
                lua_rawset(L, -3);
            }
            Close(L);
            lua_rawset(L, -3);
        }
        Close(L);
    };
    pushContingencies("contingencySpells", stats.m_contingencies, true);
    pushContingencies("sequencerSpells", stats.m_contingencies2, false);
    const CObjectSpecifier& who = m_secondSpecifier;
    Bool(L, "hasMageBook", who.HasClass(1) || who.HasClass(5));
    Bool(L, "hasSorcererBook", who.HasClass(19));
    // Class 6 counts here while bit 0x10 of its kit mask is clear; the other three classes count
    // regardless of kit.
    Bool(L, "hasClericBook",
         who.HasClass(3) || who.HasClass(11) || who.HasClass(12) || (who.HasClass(6) && (GetKitUsabilityMask() & 0x10) == 0));
    Bool(L, "hasShamanBook", who.HasClass(21));
}

// Rebuilds the creature's entry in the global `characters` table from scratch. The entry stays on
// top of the stack while the helpers add their parts, and it becomes visible to scripts when it is
// stored under the creature's id near the end. Current figures come mostly from m_derivedStats,
// base figures from m_storedStats.
void CGameSprite::BuildCharacterTable() {
    lua_State* L = g_pScriptState;
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    if (L == nullptr || game == nullptr || rules == nullptr) return;
    // Remembered so that the stack can be cut back to this height at the end, whatever is still on
    // it.
    const int top = lua_gettop(L);
    const CCreatureStats& stats = *m_derivedStats;
    const CCreatureStats& active = GetActiveStats();
    const CCreatureBaseStats& stored = m_storedStats;
    const bool offHand = HasOffHandWeapon();
    const CDuskmantle* mode3 = g_nEngineMode == 3 && g_pVastelHollin != nullptr ? g_pVastelHollin->m_pGameRules.get() : nullptr;

    // 2
    PushGlobalTable(L, "characters");
    lua_pushinteger(L, m_id);
    lua_newtable(L);
    BuildEquipmentTable();
    BuildSpellTables();
    Text(L, "portrait", std::string(stored.m_resLargePortrait.View()));
    // 3
    Open(L, "attr");
    // The exceptional part is sent for a strength of exactly 18 and is 0 otherwise, judged
    // separately for the current and the stored value.
    PushAttributeEntry(L, "str", 0xF004BA, stats.GetStat(36), stored.m_nSTR, stats.GetStat(36) == 18 ? stats.GetStat(37) : 0,
                       stored.m_nSTR == 18 ? stored.m_nSTRExtra : 0);
    PushAttributeEntry(L, "dex", 0xF003B3, stats.GetStat(40), stored.m_nDEX, 0, 0);
    PushAttributeEntry(L, "con", 0xF003A1, stats.GetStat(41), stored.m_nCON, 0, 0);
    PushAttributeEntry(L, "int", 0xF00407, stats.GetStat(38), stored.m_nINT, 0, 0);
    PushAttributeEntry(L, "wis", 0xF004DC, stats.GetStat(39), stored.m_nWIS, 0, 0);
    PushAttributeEntry(L, "cha", 0xF0038B, stats.GetStat(42), stored.m_nCHR, 0, 0);
    Close(L);
    CTextString armourText, hitPointText, toHitText, damageText;
    BuildStatisticsText(armourText, hitPointText, toHitText, damageText);
    Open(L, "AC");
    Number(L, "current", stats.GetStat(2));
    Number(L, "crushing", stats.GetStat(3));
    Number(L, "missile", stats.GetStat(4));
    Number(L, "piercing", stats.GetStat(5));
    Number(L, "slashing", stats.GetStat(6));
    Text(L, "details", Trim(armourText.c_str()));
    Close(L);
    Open(L, "HP");
    Number(L, "current", GetStoredHitPoints());
    Number(L, "max", stats.GetStat(CCreatureStats::kStatMaxHitPoints));
    Text(L, "details", Trim(hitPointText.c_str()));
    Close(L);
    // 4
    const auto split = [&](const CTextString& built) {
        // The built text holds both hands separated by a blank line. "A\n\nB" gives details "A"
        // and detailsOffhand "B", the 2 skipping both line breaks. Without a blank line the whole
        // text is details and the second key is absent.
        const std::string text = built.c_str();
        const size_t blank = text.find("\n\n");
        if (blank == std::string::npos) {
            Text(L, "details", text);
            return;
        }
        Text(L, "details", text.substr(0, blank));
        Text(L, "detailsOffhand", text.substr(blank + 2));
    };
    Open(L, "THAC0");
    Number(L, "current", GetTHAC0());
    // Lower is better for this number, so the bonuses are subtracted: 15 with bonuses of 1 and 2
    // gives 12.
    if (offHand) Number(L, "offhand", stats.GetStat(7) - active.GetStat(151) - stats.GetStat(85));
    split(toHitText);
    Close(L);
    Open(L, "damage");
    int32_t low = 0, high = 0;
    GetWeaponDamageRange(false, low, high);
    Number(L, "min", low);
    Number(L, "max", high);
    if (offHand) {
        GetWeaponDamageRange(true, low, high);
        Number(L, "minOffhand", low);
        Number(L, "maxOffhand", high);
    }
    split(damageText);
    Close(L);
    // A stored name reference of -1 means the creature has no string-table name, and GetName
    // supplies the text.
    Text(L, "name", int32_t(stored.m_nNameStrRef) == -1 ? GetName().c_str() : Fetch(int32_t(stored.m_nNameStrRef)));
    CTextString title;
    const uint32_t kit = GetKit();
    rules->GetClassTitleMixed(m_secondSpecifier.GetClass(), kit, stored.m_nFlags, title, this);
    Text(L, "class", title.c_str());
    int32_t race = m_secondSpecifier.m_race;
    // In engine mode 3 the creature's local variable RACE takes precedence over the specifier's
    // race, with 0 when the variable is not set.
    if (mode3 != nullptr && m_localVariables != nullptr) race = m_localVariables->GetInt("RACE", 0);
    Number(L, "race", race);
    if (mode3 != nullptr) mode3->PushFactionsTable(L, *this);
    // 5
    const uint8_t alignment = GetAlignment(m_secondSpecifier);
    // The three bits of 0x58 must be set together; 0x48 alone does not count.
    const bool fromVariables = g_nEngineMode == 3 && (stored.m_nFlags & 0x58) == 0x58;
    const SAlignmentRow* row = FindAlignment(alignment);
    Number(L, "alignment", Ref(row != nullptr ? row->name : -1));
    Number(L, "alignmentHelp", Ref(row != nullptr ? row->help : -1));
    if (g_nEngineMode == 3)
        Number(L, "alignmentFrame", fromVariables ? (row != nullptr ? row->frame : 0) : CDuskmantle::GetAlignmentFrame(m_secondSpecifier.m_alignment));
    constexpr int32_t kGenders[] = {0xF00455, 0xF003E3, 0xF002D1, 0xF00737, 0xF00213};
    const uint8_t gender = m_secondSpecifier.m_gender;
    // Genders run from 1 to 5 and index the table from 0. Other values give -1 and do not read
    // outside it.
    Number(L, "gender", Ref(gender >= 1 && gender <= 5 ? kGenders[gender - 1] : -1));
    Number(L, "gold", game->m_nPartyGold);
    Open(L, "colors");
    Number(L, "hair", ColorPosition(6, stored.m_colors[6]));
    Number(L, "skin", ColorPosition(3, stored.m_colors[3]));
    Number(L, "major", ColorPosition(2, stored.m_colors[2]));
    Number(L, "minor", ColorPosition(1, stored.m_colors[1]));
    Close(L);
    Number(L, "PC", (stored.m_nFlags & 0x800) != 0 ? 1 : 0);
    Number(L, "biography", Ref(int32_t(stored.m_soundSet[CCreatureBaseStats::kBiographyEntry])));
    Text(L, "kitDesc", "");
    // Without an item in the selected weapon slot the weaponName key is absent.
    if (const CItemInstance* weapon = GetItemInSlot(m_inventory.m_selectedWeaponSlot))
        Text(L, "weaponName", Fetch(weapon->GetNameStrref()));
    // 7
    Open(L, "statusEffects");
    for (int32_t icon : m_stateIconCells) {
        // The key is the icon number as a string, so scripts must look up "12" and not 12. The
        // same string names the row in the description table, and atoi gives 0 for a cell that is
        // not a number.
        const std::string key = Format("%d", icon);
        Open(L, key.c_str());
        Number(L, "current", icon);
        Text(L, "bam", "STATES");
        Number(L, "strRef", std::atoi(rules->m_tabStatDesc.GetAt(CTextString("DESCRIPTION"), CTextString(key.c_str())).c_str()));
        Close(L);
    }
    Close(L);
    // 8
    PushPartyStatistics(L);
    // 9, 10
    const std::string details = BuildDetailText(L);
    // Stores the entry and pops it, leaving `characters` on top. Fields added after this must
    // fetch the entry again, as the engine mode 3 block does.
    lua_rawset(L, -3);
    // 20: the entry is in place; qrmPortrait goes onto it there.
    if (g_nEngineMode == 3) {
        lua_pushinteger(L, m_id);
        lua_rawget(L, -2);
        CTextString part;
        if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) animation->GetPartResRef(part, 0);
        // Three characters from position 4, no further than the name goes.
        const std::string name = part.c_str();
        // The length test is needed because substr throws when its start lies past the end. A part
        // name ABCDEFGH gives STPEFG, and a name of four characters or fewer gives plain STP.
        Text(L, "qrmPortrait", "STP" + (name.size() > 4 ? name.substr(4, 3) : std::string()));
        lua_pop(L, 1);
    }
    (void)details;
    lua_settop(L, top);
    // The entry replaced above is garbage now. A full collection frees it at once, at the cost of
    // a complete cycle per build.
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// Adds `Stats` to the entry on top of the stack: this creature's own records as texts, then its
// percentage of what the current party members achieved together.
void CGameSprite::PushPartyStatistics(lua_State* L) {
    CVelGame* game = Game();
    const CPartyMemberStatistics& own = m_partyStatistics;
    Open(L, "Stats");
    const int32_t foe = own.GetBestEnemy();
    PushNamedTextEntry(L, "bestenemy", 11947, foe != -1 ? Fetch(foe) : std::string(), 0);
    std::string time;
    if (game != nullptr) time = game->GetWorldTimer().FormatTimeString(own.GetTimeInParty(game->GetGameTime()), 0xF0023F).c_str();
    PushNamedTextEntry(L, "timespent", 11948, time, 0);
    std::string favourite;
    if (const CResourceName spell = own.GetFavouriteSpell(); spell.IsSet()) {
        CSpellFileRef file(spell);
        // A favourite whose spell file is not valid shows this fixed text instead of a name.
        favourite = file.IsValid() ? Fetch(file.GetNameStrref()) : "Bad spell resref";
    }
    PushNamedTextEntry(L, "favspell", 11949, favourite, 0);
    favourite.clear();
    if (const CResourceName weapon = own.GetFavouriteWeapon(); weapon.IsSet()) {
        CItemInstance item;
        item.SetResRef(weapon);
        const uint16_t type = item.GetItemType();
        // The token has to be set before the sentence is fetched in the next statement, so that
        // the sentence can name the weapon.
        if (g_pVastelHollin != nullptr)
            g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(CTextString("WEAPONNAME")) = FetchString(item.GetNameStrref());
        favourite = Fetch(type == 5 ? 0xF004D6 : type == 14 ? 0xF004D8 : type == 31 ? 0xF004D9 : 0xF004D7);
    }
    PushNamedTextEntry(L, "favweapon", 11950, favourite, 0);
    PushNamedTextEntry(L, "chapxpvalue", 11953, Format("%d", int(own.m_nChapterKillsXP)), 0);
    PushNamedTextEntry(L, "chapkills", 11954, Format("%d", int(own.m_nChapterKills)), 0);
    PushNamedTextEntry(L, "gamexpvalue", 11953, Format("%d", int(own.m_nGameKillsXP)), 0);
    PushNamedTextEntry(L, "gamekills", 11954, Format("%d", int(own.m_nGameKills)), 0);
    // Order: chapter experience, chapter kills, game experience, game kills. The values, keys and
    // references below use the same order and must change together.
    uint64_t sums[4] = {};
    if (game != nullptr)
        for (int place = 0; place < game->GetPartyCount(); ++place)
            if (const CGameSprite* member = FindCreatureById(game->GetPartyId(place))) {
                const CPartyMemberStatistics& s = member->m_partyStatistics;
                sums[0] += s.m_nChapterKillsXP;
                sums[1] += s.m_nChapterKills;
                sums[2] += s.m_nGameKillsXP;
                sums[3] += s.m_nGameKills;
            }
    const uint32_t values[4] = {own.m_nChapterKillsXP, own.m_nChapterKills, own.m_nGameKillsXP, own.m_nGameKills};
    const char* const keys[4] = {"partychapxp", "partychapkills", "partygamexp", "partygamekills"};
    const int32_t refs[4] = {11951, 11952, 11951, 11952};
    for (int i = 0; i < 4; ++i) {
        const int32_t share = int32_t(GetPartyShare(values[i], sums[i]));
        // Percentages have no separate base, so the share fills both fields.
        PushAttributeEntry(L, keys[i], refs[i], share, share, 0, 0);
    }
    Close(L);
}

// Builds the long detail text and, in the same pass, the tables a script can lay out itself, so a
// change to a line usually needs its entry changed as well. The creature's entry must be on top of
// the stack. The rule book is dereferenced without a test, which relies on the check at the start
// of BuildCharacterTable.
std::string CGameSprite::BuildDetailText(lua_State* L) {
    const CRuleBook& rules = *GetActiveRuleBook();
    CVelGame* game = Game();
    const CCreatureStats& s = *m_derivedStats;
    const CObjectSpecifier& who = m_secondSpecifier;
    std::string out;
    const auto line = [&](int32_t label, const std::string& value) { out += Fetch(label) + ": " + value + "\n"; };
    const auto number = [](int v) { return Format("%d", v); };
    // Adds a plus sign to positive values and leaves zero bare: 3 gives "+3", 0 gives "0", -2
    // gives "-2".
    const auto signedNumber = [](int v) { return Format(v == 0 ? "%d" : "%+d", v); };
    // The class levels go into the creature's entry, still on top of the stack.
    CTextString classLevels;
    BuildClassLevelTable(classLevels);
    // This table stays open until the end of the method, so what follows, from numAttacks and
    // currentScript to the details text, becomes a field of `proficiencies` and not of the entry
    // itself.
    Open(L, "proficiencies");
    // 1
    if ((s.m_dwStateFlags & 0x800) != 0) out += Fetch(0xF003AB) + "\n";
    // 2
    out += std::string(classLevels.c_str()) + "\n";
    // 3
    out += Fetch(0xF00478) + "\n";
    line(0xF00344, number(s.GetStat(7)));
    // 4
    const CItemInstance* selected = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    if (HasOffHandWeapon() && selected != nullptr && (selected->m_dwFlags & 0x2000) == 0) {
        line(0xF004BD, number(s.GetStat(7) - s.GetStat(84)));
        line(0xF004BC, number(s.GetStat(7) - s.GetStat(85)));
    } else {
        line(0xF004BD, number(s.GetStat(7) - s.GetStat(84)));
    }
    // 5
    const int n = s.GetStat(8);
    // Values up to 5 are whole attacks; above that they stand for halves: 6 gives 1/2, 7 gives 3/2
    // and 10 gives 9/2.
    std::string attacks = n <= 5 ? Format("%d", n) : Format("%d/2", 2 * n - 11);
    // This state doubles the rate, which makes halves whole: 2 becomes 4, and 7, meaning 3/2,
    // becomes 3. An equipped effect with opcode 1 and parameter 3 keeps the undoubled figure.
    if ((s.m_dwStateFlags & 0x8000) != 0 && !HasEquippedEffect(1, 3)) attacks = Format("%d", n <= 5 ? 2 * n : 2 * n - 11);
    out += UIScriptLabel(L, "NUM_ATTACKS_LABEL") + ": " + attacks + "\n";
    PushNamedTextEntry(L, "numAttacks", 0xF00469, attacks, 0);
    // 6
    line(0xF0044D, number(s.GetStat(25)));
    PushNamedTextEntry(L, "lore", 0xF0044D, number(s.GetStat(25)), 0);
    // 7
    const int reputation = game != nullptr ? game->m_nReputation / 10 : 0;
    const std::string standing = Fetch(rules.GetReputationTextStrref(reputation)) + Format(" (%d)", reputation);
    line(0xF00483, standing);
    PushNamedTextEntry(L, "reputation", 0xF00483, standing, 0);
    // 8
    struct SSkill {
        const char* name;
        int32_t label, stat, help;
    };
    constexpr SSkill kSkills[] = {{"OPEN_LOCKS", 0xF0046C, 26, 0xF001B9},      {"FIND_TRAPS", 0xF003EB, 28, 0xF0013A},
                                  {"PICK_POCKETS", 0xF0046E, 29, 0xF001BE},    {"MOVE_SILENTLY", 0xF0045A, 27, 0xF001B3},
                                  {"HIDE_IN_SHADOWS", 0xF003FB, 135, 0xF00172}, {"DETECT_ILLUSION", 0xF003B2, 136, 0xF00139},
                                  {"SET_TRAPS", 0xF004A3, 137, 0xF001CA}};
    Open(L, "class_skills");
    // Shared by the lambdas below, so rows from different classes follow one another without gaps.
    int skillIndex = 1;
    const auto skill = [&](int32_t label, const std::string& value, int32_t help) {
        line(label, value);
        PushTextEntry(L, skillIndex++, label, value, help);
    };
    for (const SSkill& k : kSkills)
        if (rules.GetThiefSkillClassBonus(*this, CTextString(k.name), 0) != 0) skill(k.label, number(s.GetStat(k.stat)), k.help);
    const auto sneak = [&](int classId) {
        (void)classId;
        // The game option picks between two sets of rows: a number of six-sided dice with the
        // crippling strike value, or a single damage multiplier.
        if (game != nullptr && game->m_options.m_b3EThiefSneakAttack != 0) {
            const int dice = rules.GetSneakAttackDice(who, s, GetKit());
            char text[64];
            std::snprintf(text, sizeof text, "%s: %dd%d\n", Fetch(0xF00325).c_str(), dice, 6);
            out += text;
            PushTextEntry(L, skillIndex++, 0xF00325, Format(" %dd6", dice), dice);
            skill(0xF003A6, number(rules.GetCripplingStrikeValue(who, s, GetKit())), dice);
        } else {
            out += Fetch(0xF0033C) + Format(": x%d\n", s.GetStat(56));
            PushTextEntry(L, skillIndex++, 0xF0033C, number(s.GetStat(56)), 0);
        }
    };
    // 9 - 11
    if (who.HasClass(4)) sneak(4);
    if (who.HasClass(12)) {
        const std::string enemy = Fetch(rules.GetHatedRaceEntry(m_storedStats.m_nHatedRace));
        skill(0xF003F9, enemy, 0);
        if ((GetKitUsabilityMask() & 0x10000) != 0) sneak(12);
    }
    // GetClass is compared as a whole here, unlike HasClass above, so the rows depend on the
    // creature's exact class number.
    if (g_nEngineMode != 3 && who.GetClass() == 6) {
        skill(0xF004C8, number(s.GetStat(55)), 0);
        if ((GetKitUsabilityMask() & 0x30) == 0) skill(0xF0043D, number(s.GetStat(57)), 0);
    } else if (g_nEngineMode != 3 && who.GetClass() == 3) {
        skill(0xF004C8, number(s.GetStat(55)), 0);
    }
    Close(L);
    // 12
    std::string script = "None";
    if (const CCompiledScript* slot = GetScriptAtPosition(4)) {
        script = std::string(slot->m_resourceName.View());
        // The character passes through unsigned char because std::tolower is undefined for
        // negative values other than EOF.
        std::transform(script.begin(), script.end(), script.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    }
    Text(L, "currentScript", script);
    out += Fetch(0xF00331) + ": " + script + "\n \n";
    // 13
    out += Fetch(0xF004A0) + "\n";
    // Labels and stored saves run parallel to stats 9 to 13; a reordering must touch both arrays
    // and keep to the order of the stats.
    const int32_t saveLabels[5] = {0xF0049C, 0xF0049F, 0xF0049D, 0xF0049B, 0xF0049E};
    const int storedSaves[5] = {m_storedStats.m_nSaveVsDeath, m_storedStats.m_nSaveVsWands, m_storedStats.m_nSaveVsPolymorph,
                                m_storedStats.m_nSaveVsBreath, m_storedStats.m_nSaveVsSpell};
    std::string saves;
    for (int i = 0; i < 5; ++i) {
        // A lower save is better, so this state improves the current figure by 4, from 12 to 8 for
        // instance, while the stored one is shown as it is.
        const int c = s.GetStat(9 + i) - (s.TestStateFlag22() ? 4 : 0);
        saves += std::string(FormatStatLine(saveLabels[i], storedSaves[i], c).c_str()) + "\n";
    }
    out += saves;
    Text(L, "savingThrows", saves);
    // 14, 15
    const auto proficiencies = [&](int first, int last, const char* label, const char* key) {
        std::string lines;
        for (int id = first; id <= last; ++id) {
            CTextString line;
            // An empty line means there is nothing to show for this id, and it is left out.
            if (PushStatEntry(line, GetProficiency(id), rules.GetProficiencyNameStrref(id), false).IsEmpty()) continue;
            lines += std::string(line.c_str()) + "\n";
        }
        // The heading appears when there is at least one line, but the table entry is written in
        // both cases, with empty text if need be.
        if (!lines.empty()) out += "\n" + UIScriptLabel(L, label) + "\n" + lines + "\n";
        PushNamedTextEntry(L, key, -1, lines, 0);
    };
    proficiencies(89, 110, "PROFICIENCIES_LABEL", "weapons");
    proficiencies(111, 133, "FIGHTING_STYLES_LABEL", "fightingstyles");
    // 16
    if (s.GetStat(3) != 0 || s.GetStat(4) != 0 || s.GetStat(5) != 0 || s.GetStat(6) != 0) {
        out += "\n" + Fetch(0xF00337) + "\n";
        const int32_t labels[4] = {0xF00327, 0xF00328, 0xF00329, 0xF0032A};
        for (int i = 0; i < 4; ++i)
            if (s.GetStat(3 + i) != 0) out += Fetch(labels[i]) + ": " + Format("%+d", s.GetStat(3 + i)) + "\n";
    }
    // 17
    out += "\n" + Fetch(0xF00326) + "\n";
    Open(L, "ability");
    int abilityIndex = 1;
    // Writes a text line and, if `entry` is set, a table row. The index moves on for pushed rows
    // alone, so a text-only line leaves no gap.
    const auto bonus = [&](int32_t label, int value, bool entry) {
        out += Fetch(label) + ": " + signedNumber(value) + "\n";
        if (entry) PushTextEntry(L, abilityIndex++, label, signedNumber(value), 0);
    };
    const int strength = s.GetStat(36), exceptional = s.GetStat(37);
    const int32_t strengthLabels[4] = {0xF004C2, 0xF003A8, 0xF0046B, 0xF004DB};
    // Each figure adds the same column of two tables, one read at the strength and one at its
    // exceptional part.
    for (int c = 0; c < 4; ++c)
        bonus(strengthLabels[c], Cell(rules.m_tabSTRMOD, c, strength) + Cell(rules.m_tabSTRMODEX, c, exceptional), true);
    const int dexterity = s.GetStat(40);
    bonus(0xF00336, Cell(rules.m_tabDEXMOD, 2, dexterity), false);
    bonus(0xF00458, Cell(rules.m_tabDEXMOD, 1, dexterity), true);
    bonus(0xF0047F, Cell(rules.m_tabDEXMOD, 0, dexterity), true);
    int32_t conBonus = 0, minimumRoll = 0;
    // A dual-classed creature's bonus is its first component's.
    int first = 0, second = 0;
    who.GetClassComponents(first, second);
    // Two differing components mean the first one's class sets the bonus; otherwise the rule book
    // picks the class.
    const int conClass = first != second ? first : CRuleBook::GetConHitPointClass(who.GetClass(), s);
    rules.GetConHitPointBonus(conClass, s.GetStat(41), conBonus, minimumRoll);
    bonus(0xF003FC, conBonus, true);
    if (who.HasClass(1)) {
        for (const auto& [label, value] : {std::pair{0xF0052F, rules.GetIntModFirstValue(s)},
                                           std::pair{0xF00530, rules.GetIntModSecondValue(s)}}) {
            const std::string text = Fetch(label) + Format(": %d", value);
            out += text + "\n";
            // The label is already inside the text, hence the reference of -1.
            PushTextEntry(L, abilityIndex++, -1, text, 0);
        }
    }
    if (who.HasClass(1) || who.HasClass(5)) {
        // A percentage: the value followed by a percent sign.
        const int learn = Cell(rules.m_tabINTMOD, 0, s.GetStat(38));
        out += Fetch(0xF0043E) + Format(": %d%%", learn) + "\n";
        PushTextEntry(L, abilityIndex++, 0xF0043E, Format("%d%%", learn), 0);
    }
    // These tables run across, so the value less one is the column: charisma 18 reads column 17,
    // reputation 12 column 11. Reputation 0 gives -1, outside the table, and so its default.
    bonus(0xF00480, Cell(rules.m_tabRModCHR, s.GetStat(42) - 1, 0) + Cell(rules.m_tabRModRep, reputation - 1, 0), true);
    if (std::any_of(std::begin(kBonusPriestClasses), std::end(kBonusPriestClasses),
                    [&](int c) { return who.HasClass(c); })) {
        // Gathered before anything is written, so the heading appears only if some level has a
        // bonus.
        std::vector<std::pair<int, int32_t>> bonuses;
        for (int level = 1; level <= kPriestLevels; ++level) {
            int32_t wisdomBonus = 0;
            rules.GetMaxPriestSpells(who, s, level, wisdomBonus);
            if (wisdomBonus > 0) bonuses.emplace_back(level, wisdomBonus);
        }
        if (!bonuses.empty()) {
            out += Fetch(0xF00475) + "\n";
            PushTextEntry(L, abilityIndex++, 0xF00475, "", 0);
            for (const auto& [level, extra] : bonuses) {
                const std::string text = Format("Level %d: +%d", level, extra);
                line(0xF00476, text);
                PushTextEntry(L, abilityIndex++, 0xF00476, text, 0);
            }
        }
    }
    Close(L);
    // 18
    std::string resistances = "\n" + Fetch(0xF00485) + "\n";
    bool any = false;
    for (int id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 73, 74})
        if (s.GetStat(id) != 0) {
            resistances += Fetch(GetStatDescriptionRef(id)) + ": " + number(s.GetStat(id)) + "\n";
            any = true;
        }
    // Stands in when each of the listed stats is 0, so the section is not left with a bare
    // heading.
    if (!any) resistances += Fetch(0xF00486);
    out += resistances;
    // The false keeps the leading line break and cuts the trailing one.
    Text(L, "resistances", Trim(resistances, false));
    // 19
    if (GetWeaponStyleBonusCount() > 0) {
        const int style = GetWeaponStyle();
        const std::string styleText = BuildWeaponStyleText(style, GetProficiency(style)).c_str();
        Text(L, "weaponStyleBonus", styleText);
        out += "\n" + Fetch(0xF004D5) + "\n" + styleText;
    } else {
        // Assigning nil leaves the key absent, so a script can test for it.
        lua_pushnil(L);
        lua_setfield(L, -2, "weaponStyleBonus");
    }
    // 20
    Text(L, "details", out);
    if (g_nEngineMode == 3 && g_pVastelHollin != nullptr && g_pVastelHollin->m_pGameRules != nullptr) {
        CTextString property;
        g_pVastelHollin->m_pGameRules->BuildPropertyText(property, *this);
        Text(L, "qrmDetails", property.c_str());
    }
    // Closes `proficiencies`, putting the creature's entry back on top for BuildCharacterTable to
    // store.
    Close(L);
    return out;
}
