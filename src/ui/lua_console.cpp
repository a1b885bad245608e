/*
 * Runs start-up Lua in the shared script state without letting a failure reach the caller: each
 * chunk is loaded, called protected, and the stack is then put back to its earlier height.
 */
#include "ui/lua_console.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"

namespace {

// Loads a chunk and calls it protected; any error value is dropped unread.
void RunQuietly(lua_State* L, int loadStatus) {
    if (loadStatus != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) lua_pop(L, 1);
}

void RunAutoFile(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    RunQuietly(L, luaL_loadfilex(L, name, "t"));
    lua_settop(L, top);
}

}  // namespace

void RunConsoleAutoScript() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    RunQuietly(L, luaL_loadstring(L, "C = CLUAConsole:new()"));
    lua_settop(L, top);
    // Comes second so that the file can use C, and runs even when making C failed.
    RunAutoFile("luaAuto.cfg");
}

void RunConsoleAutoScriptS() { RunAutoFile("luaAutoS.cfg"); }
