/*
 * Publishes one character to the UI scripts as a fresh table in the global `characters`.
 * UISetCharacterTable finds or makes that global, fills the new table from the inside out and
 * stores it under the character's id, so an earlier table for the same id is replaced whole. The
 * field helpers each store into the table on top of the stack.
 */
#include "ui/script_calls/character_table_calls.h"

#include <lua.hpp>

#include "core/settings/script_state.h"
#include "rules/item_instance.h"

namespace {

void SetNumberField(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void SetTextField(lua_State* L, const char* key, const CTextString& value) {
    lua_pushstring(L, value.c_str());
    lua_setfield(L, -2, key);
}

void PushEquipmentEntry(lua_State* L, const SEquipmentEntry& entry) {
    lua_newtable(L);
    if (entry.m_pItem != nullptr) {
        entry.m_pItem->PushItemTable(L);
    } else {
        lua_newtable(L);
        SetTextField(L, "icon", entry.m_emptyIcon);
    }
    lua_setfield(L, -2, "item");
    SetTextField(L, "slotName", entry.m_slotName);
    // The unsigned cast turns the default -1 into 4294967295 for the scripts.
    SetNumberField(L, "tooltip", double(uint32_t(entry.m_nTooltip)));
    SetNumberField(L, "id", entry.m_nSlot);
    // 1 needs both no item and an icon for the empty slot; an entry with neither reads 0.
    SetNumberField(L, "empty", entry.m_pItem == nullptr && !entry.m_emptyIcon.IsEmpty() ? 1 : 0);
    if (!entry.m_bInventory) return;
    SetNumberField(L, "abilityMode", entry.m_nAbilityMode);
    SetNumberField(L, "useMode", entry.m_nUseMode);
    SetNumberField(L, "valid", entry.m_nValid);
    SetNumberField(L, "highlight", entry.m_nHighlight);
}

}  // namespace

void UISetCharacterTable(const SCharacterTable& table) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, "characters");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, "characters");
        lua_pushvalue(L, -2);
        // The stack holds globals, new table, key and value, so -4 is the globals table; the new
        // table stays on top afterwards.
        lua_rawset(L, -4);
    }
    lua_newtable(L);
    SetTextField(L, "name", table.m_name);
    lua_newtable(L);
    SetNumberField(L, "current", table.m_nHitPoints);
    SetNumberField(L, "max", table.m_nMaxHitPoints);
    lua_setfield(L, -2, "HP");
    SetNumberField(L, "gold", table.m_nGold);
    lua_newtable(L);
    for (const SEquipmentEntry& entry : table.m_equipment) {
        PushEquipmentEntry(L, entry);
        lua_rawseti(L, -2, entry.m_nSlot);
    }
    lua_setfield(L, -2, "equipment");
    lua_rawseti(L, -2, table.m_nId);
    lua_pop(L, 2);
}
