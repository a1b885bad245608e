/*
 * Lets scripts create the two console objects and runs the console's start-up chunks. Each class
 * is registered with a `new` that ends in NewObject, which keeps the object on the C++ side and
 * gives the script a reference to it. The class has to be registered by the time
 * RunConsoleAutoScript's chunk calls CLUAConsole:new().
 */
#include "ui/script_calls/lua_console.h"

#include <memory>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"

namespace {

// Console objects scripts made: kept, never freed before the process ends.
template <class T>
std::vector<std::unique_ptr<T>>& MadeObjects() {
    // Each T gets its own list. The objects are allocated separately, so the addresses given to
    // scripts stay valid when the vector grows.
    static std::vector<std::unique_ptr<T>> objects;
    return objects;
}

template <class T>
int NewObject(lua_State* L, const char* className) {
    CBindCall call(L, "new");
    call.ClassTable(className);
    call.End();
    T* object = MadeObjects<T>().emplace_back(std::make_unique<T>()).get();
    BindPushObject(L, object, className);
    return 1;
}

int NewConsole(lua_State* L) { return NewObject<CLUAConsole>(L, "CLUAConsole"); }
int NewCheats(lua_State* L) { return NewObject<CLUACheats>(L, "CLUACheats"); }

// Loads a chunk and calls it protected; any error value is dropped unread.
void RunQuietly(lua_State* L, int loadStatus) {
    // A failed load skips the call, and either failure leaves one error value to pop. Success may
    // leave several results, so callers restore the stack height themselves.
    if (loadStatus != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) lua_pop(L, 1);
}

void RunAutoFile(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    // Mode "t" accepts source text only; a precompiled chunk fails to load.
    RunQuietly(L, luaL_loadfilex(L, name, "t"));
    lua_settop(L, top);
}

}  // namespace

void BindLuaConsoleClass(lua_State* L) {
    constexpr SBindFunction kFunctions[] = {{"new", NewConsole}};
    BindAddClass(L, "CLUAConsole", nullptr, kFunctions);
}

void BindLuaCheatsClass(lua_State* L) {
    constexpr SBindFunction kFunctions[] = {{"new", NewCheats}};
    BindAddClass(L, "CLUACheats", nullptr, kFunctions);
}

void RunConsoleAutoScript() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    OpenScriptPackage(L);
    const int top = lua_gettop(L);
    RunQuietly(L, luaL_loadstring(L, "C = CLUAConsole:new()"));
    lua_settop(L, top);
    // Comes after `C` is made so that the file can use it, and runs even when making it failed.
    RunAutoFile("luaAuto.cfg");
}

void RunConsoleAutoScriptS() { RunAutoFile("luaAutoS.cfg"); }
