/*
 * Hands engine data to the UI scripts as globals and as fields of the global table loot, and reads
 * lists and call results back. The loot setters start with PushLootTable, which makes the table on
 * first use, so they can be called in any order; each replaces just the field it names. Calls into
 * script functions go through ProtectedCall, which logs a failure and clears its arguments away.
 * Without a script state the setters do nothing and the readers return empty or zero results.
 */
#include "ui/script_calls/world_script_calls.h"

extern "C" {
#include <lua.h>
}

#include <SDL.h>

#include "core/settings/script_state.h"
#include "rules/item_instance.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Pushes the loot table, made and stored when the global is no table.
void PushLootTable(lua_State* L) {
    // One value is left in either case, the loot table, and the caller pops it. A global loot that
    // is not a table is overwritten.
    UIPushScriptGlobal(L, "loot");
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, "loot");
}

// Calls the global function with the arguments already pushed above it; leaves `results` values
// on success, nothing on failure.
bool ProtectedCall(lua_State* L, const char* name, int arguments, int results) {
    // `base` is the height below the arguments, to which the stack returns on failure, so the
    // arguments are consumed whether or not the call succeeds.
    const int base = lua_gettop(L) - arguments;
    lua_pushcfunction(L, UITracebackHandler);
    lua_insert(L, base + 1);
    UIPushScriptGlobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, base);
        return false;
    }
    // With one argument the order becomes handler at base + 1, function at base + 2, argument at
    // base + 3, as lua_pcall needs the function directly below its arguments.
    lua_insert(L, base + 2);
    if (lua_pcall(L, arguments, results, base + 1) != LUA_OK) {
        SDL_Log("Error calling %s()", name);
        lua_settop(L, base);
        return false;
    }
    // Removing the handler moves the results down, so they start at base + 1, where the arguments
    // were.
    lua_remove(L, base + 1);
    return true;
}

}  // namespace

void UISetScriptText(const char* name, const char* text) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    // A null text is pushed as nil, which removes the global.
    lua_pushstring(L, text);
    UISetScriptGlobal(L, name);
}

void UIClearScriptGlobal(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    // Storing nil in a table removes the key, so the global then reads as never set.
    lua_pushnil(L);
    UISetScriptGlobal(L, name);
}

// The global gets a new table each time; a script that kept the former one still sees its old
// contents.
void UISetScriptEmptyTable(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_newtable(L);
    UISetScriptGlobal(L, name);
}

int UIGetScriptTableLength(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return 0;
    lua_getglobal(L, name);
    const int length = lua_istable(L, -1) ? int(lua_rawlen(L, -1)) : 0;
    lua_pop(L, 1);
    return length;
}

// Reads a list of tables into records: field f + 1 of each entry goes to slot f, as a number or a
// text according to its type, and the other slot keeps its default.
std::vector<UIScriptRecord> UIGetScriptRecords(const char* name) {
    std::vector<UIScriptRecord> records;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return records;
    lua_getglobal(L, name);
    if (lua_istable(L, -1)) {
        const int count = int(lua_rawlen(L, -1));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            // Entries that are not tables are skipped without a placeholder, so positions can
            // shift: in a list of table, number, table, the third entry becomes records[1].
            if (lua_istable(L, -1)) {
                UIScriptRecord& record = records.emplace_back();
                for (int f = 0; f < UIScriptRecord::kFields; ++f) {
                    lua_rawgeti(L, -1, f + 1);
                    if (lua_type(L, -1) == LUA_TNUMBER) record.m_nNumber[f] = ScriptNumberToInt(lua_tonumber(L, -1));
                    // lua_tostring would turn a number field into a text in place: read texts only.
                    if (lua_type(L, -1) == LUA_TSTRING) record.m_text[f] = lua_tostring(L, -1);
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return records;
}

bool UICallScriptRect(const char* function, const char* argument, int32_t out[4]) {
    // Cleared first, so a failed call leaves four zeros, as does each result that is not a number.
    for (int i = 0; i < 4; ++i) out[i] = 0;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    lua_pushstring(L, argument);
    // Four results are always delivered: lua_pcall fills missing ones with nil and drops extra
    // ones, so the reads from -4 to -1 and the pop of 4 stay right.
    if (!ProtectedCall(L, function, 1, 4)) return false;
    for (int i = 0; i < 4; ++i)
        if (lua_type(L, -4 + i) == LUA_TNUMBER) out[i] = ScriptNumberToInt(lua_tonumber(L, -4 + i));
    lua_pop(L, 4);
    return true;
}

// The field gets a fresh empty table, which drops the items listed there before.
void UISetLootEmpty(const char* field) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushLootTable(L);
    lua_newtable(L);
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

void UISetLootItems(const char* field, std::span<CItemInstance* const> items) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushLootTable(L);
    lua_newtable(L);
    // Each item as its script table (name, icon, count, ...): scripts read fields, not methods.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == nullptr) continue;
        items[i]->PushItemTable(L);
        // The key is the item's index in the span, from 0, and a null item leaves a gap: A, null,
        // B is stored under 0 and 2.
        lua_rawseti(L, -2, int(i));
    }
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}

void UISetLootGroundItems(std::span<const SLootGroundEntry> entries) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushLootTable(L);
    lua_newtable(L);
    // Counts only the entries written, so keys run from 0 without gaps: with a null item in the
    // middle, the first and third entries get 0 and 1.
    int key = 0;
    for (const SLootGroundEntry& entry : entries) {
        if (entry.m_pItem == nullptr) continue;
        lua_newtable(L);
        // The item's table becomes a field of a wrapper that also carries the container and slot
        // it lies in.
        entry.m_pItem->PushItemTable(L);
        lua_setfield(L, -2, "item");
        lua_pushnumber(L, entry.m_nContainerId);
        lua_setfield(L, -2, "containerId");
        lua_pushnumber(L, entry.m_nSlot);
        lua_setfield(L, -2, "slotId");
        lua_rawseti(L, -2, key++);
    }
    lua_setfield(L, -2, "groundItems");
    lua_pop(L, 1);
}

void UISetLootText(const char* field, const char* text) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushLootTable(L);
    // A null text is stored as the empty text; pushing it as it is would give nil and remove the
    // field.
    lua_pushstring(L, text != nullptr ? text : "");
    lua_setfield(L, -2, field);
    lua_pop(L, 1);
}
