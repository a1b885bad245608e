// The store menus' global functions. The two panel updates are kept for the menus that call them
// and do nothing: the store screen's own methods fill the panels.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ui/script_calls/script_arguments.h"

namespace {

int StoreUpdateNothing(lua_State*) { return 0; }

const luaL_Reg kStoreGlobalFunctions[] = {
    {"Velmora_UpdateStoreMainPanel", StoreUpdateNothing},
    {"Velmora_UpdateStoreRequesterPanel", StoreUpdateNothing},
};

}  // namespace

void RegisterGlobalStoreFunctions(lua_State* L) {
    for (const luaL_Reg& f : kStoreGlobalFunctions) lua_register(L, f.name, f.func);
}
