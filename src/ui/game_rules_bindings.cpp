/*
 * Publishes the game rules object to scripts as a table of two C functions, which test g_QRM again
 * on each call.
 */
#include "ui/game_rules_bindings.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "rules/duskmantle.h"

namespace {

// Arguments are read before anything with a destructor exists: luaL_check* may leave by longjmp.
int GetBestiaryKnown(lua_State* L) {
    // Argument 1 is the table itself, passed by the colon call, so the number is argument 2.
    const int n = ScriptNumberToInt(luaL_checknumber(L, 2));
    // Without a rules object the answer is false.
    lua_pushboolean(L, g_QRM != nullptr && g_QRM->GetBestiaryKnown(n));
    return 1;
}

int SetBestiaryKnown(lua_State* L) {
    const int n = ScriptNumberToInt(luaL_checknumber(L, 2));
    if (g_QRM) g_QRM->SetBestiaryKnown(n);
    return 0;
}

}  // namespace

void RegisterGameRulesGlobal(lua_State* L) {
    if (!L) return;
    if (!g_QRM) {
        // Assigning nil also clears a table left by an earlier call.
        lua_pushnil(L);
        lua_setglobal(L, "g_QRM");
        return;
    }
    lua_newtable(L);
    lua_pushcfunction(L, GetBestiaryKnown);
    lua_setfield(L, -2, "GetBestiaryKnown");
    lua_pushcfunction(L, SetBestiaryKnown);
    lua_setfield(L, -2, "SetBestiaryKnown");
    lua_setglobal(L, "g_QRM");
}
