/*
 * Stores the area map's notes in two global script tables, one from a note's key to its settings
 * and one from a grid point to a key. UISetMapNoteSettings and UISetAreaNoteGrid create a missing
 * table through PushNoteTable. The functions that change or read an existing note go through
 * PushSettingsEntry, which creates nothing, so UISetMapNoteSettings has to come first for a key.
 * Neither table updates the other: the caller keeps them in step.
 */
#include "ui/script_calls/map_note_script_calls.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr const char* kSettings = "mapnoteSettings";
constexpr const char* kGrid = "areaNoteGrid";

// Pushes the global table, made and stored when the global holds none.
void PushNoteTable(lua_State* L, const char* name) {
    UIPushScriptGlobal(L, name);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, name);
}

void SetIntField(lua_State* L, const char* field, int32_t value) {
    lua_pushinteger(L, value);
    // The value just pushed puts the table at -2; storing it leaves the table on top again, ready
    // for the next field.
    lua_setfield(L, -2, field);
}

void PushPoint(lua_State* L, int32_t x, int32_t y) {
    // The sizes only reserve room: no array part and two named fields.
    lua_createtable(L, 0, 2);
    SetIntField(L, "x", x);
    SetIntField(L, "y", y);
}

// Pushes the key's entry and answers true, or pushes nothing and answers false.
bool PushSettingsEntry(lua_State* L, int32_t key) {
    UIPushScriptGlobal(L, kSettings);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, key);
    // Removes the settings table from beneath the entry, so that a caller has just one value to
    // pop.
    lua_remove(L, -2);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

}  // namespace

void UISetMapNoteSettings(int32_t key, int32_t sequence, int32_t text, int32_t worldX, int32_t worldY, int32_t screenX,
                          int32_t screenY) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushNoteTable(L, kSettings);
    // A fresh table replaces the key's earlier entry whole, including fields that scripts added to
    // it.
    lua_createtable(L, 0, 4);
    SetIntField(L, "sequence", sequence);
    SetIntField(L, "text", text);
    PushPoint(L, worldX, worldY);
    lua_setfield(L, -2, "worldCoord");
    PushPoint(L, screenX, screenY);
    lua_setfield(L, -2, "screenCoord");
    lua_rawseti(L, -2, key);
    lua_pop(L, 1);
}

void UISetMapNoteField(int32_t key, const char* field, int32_t value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || !PushSettingsEntry(L, key)) return;
    SetIntField(L, field, value);
    lua_pop(L, 1);
}

void UISetMapNoteScreenCoord(int32_t key, int32_t x, int32_t y) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || !PushSettingsEntry(L, key)) return;
    // The point is a new table, not an update of the old one; a script still holding the earlier
    // screenCoord keeps the old values.
    PushPoint(L, x, y);
    lua_setfield(L, -2, "screenCoord");
    lua_pop(L, 1);
}

bool UIGetMapNoteWorldCoord(int32_t key, int32_t& x, int32_t& y) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || !PushSettingsEntry(L, key)) return false;
    lua_getfield(L, -1, "worldCoord");
    bool found = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "x");
        // With x pushed, the point table has moved from -1 to -2.
        lua_getfield(L, -2, "y");
        // Both halves must be numbers or the caller's x and y stay untouched. lua_isnumber also
        // accepts numeric text, so "12" counts.
        found = lua_isnumber(L, -2) && lua_isnumber(L, -1);
        if (found) {
            x = int32_t(lua_tointeger(L, -2));
            y = int32_t(lua_tointeger(L, -1));
        }
        lua_pop(L, 2);
    }
    lua_pop(L, 2);
    return found;
}

int32_t UIGetAreaNoteGrid(int32_t x, int32_t y) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return -1;
    const int top = lua_gettop(L);
    int32_t key = -1;
    UIPushScriptGlobal(L, kGrid);
    if (lua_istable(L, -1)) {
        // A missing column ends the search with key still -1; only a column that is a table is
        // indexed by y.
        lua_rawgeti(L, -1, x);
        if (lua_istable(L, -1)) {
            lua_rawgeti(L, -1, y);
            if (lua_isnumber(L, -1)) key = int32_t(lua_tointeger(L, -1));
        }
    }
    lua_settop(L, top);
    return key;
}

void UISetAreaNoteGrid(int32_t x, int32_t y, int32_t key) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    PushNoteTable(L, kGrid);
    lua_rawgeti(L, -1, x);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        // Clearing a point in a missing column has nothing to remove, so no column is made for it.
        if (key == -1) {
            lua_settop(L, top);
            return;
        }
        lua_newtable(L);
        lua_pushvalue(L, -1);
        // The stack holds grid, column, column, which puts the grid at -3. The store takes the
        // copy and leaves the column on top for the write below.
        lua_rawseti(L, -3, x);
    }
    // Assigning nil removes the element, so -1 is never stored as a key and reads back as "none".
    if (key == -1) lua_pushnil(L);
    else lua_pushinteger(L, key);
    lua_rawseti(L, -2, y);
    lua_settop(L, top);
}

void UISetScriptBoolean(const char* name, bool value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_pushboolean(L, value ? 1 : 0);
    UISetScriptGlobal(L, name);
}
