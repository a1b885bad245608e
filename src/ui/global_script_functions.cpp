/*
 * Gives Lua scripts two global functions that hand their arguments to the DLC registry.
 * Registration walks a table of names and functions and binds each entry in the shared script
 * state; after that Lua calls in with its arguments on the stack, and neither function returns a
 * value to the script.
 */
#include "ui/global_script_functions.h"

#include <cmath>
#include <climits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/script_state.h"
#include "resources/dlc_registry.h"

namespace {

// Script numbers become ints by truncation, kept inside the int range.
int TruncateToInt(lua_Number value) {
    // NaN fails both range tests below, and converting it to int is undefined.
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(value);
}

// Velmora_AddDLC (name, text, string reference, number, text, text).
int Velmora_AddDLC(lua_State* L) {
    // A missing name raises a Lua error here, before the registry is touched.
    const char* name = luaL_checkstring(L, 1);
    const char* text = luaL_optstring(L, 2, "");
    const int displayName = TruncateToInt(luaL_optnumber(L, 3, 0));
    const int value = TruncateToInt(luaL_optnumber(L, 4, 0));
    const char* text2 = luaL_optstring(L, 5, "");
    const char* text3 = luaL_optstring(L, 6, "");
    DlcRegistry().AddDlc(name, text, displayName, value, text2, text3);
    return 0;
}

// Velmora_AddDLCContent (content name, record number).
int Velmora_AddDLCContent(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const int record = TruncateToInt(luaL_checknumber(L, 2));
    DlcRegistry().AddContent(name, record);
    return 0;
}

const luaL_Reg kGlobalFunctions[] = {
    {"Velmora_AddDLC", Velmora_AddDLC},
    {"Velmora_AddDLCContent", Velmora_AddDLCContent},
};

}  // namespace

void RegisterGlobalScriptFunctions() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    for (const luaL_Reg& f : kGlobalFunctions) lua_register(L, f.name, f.func);
}
