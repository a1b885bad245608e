// A saved game's option script over any text, in a fresh state per input with every library open:
// whatever the text does, it ends within its bounds, the state's globals other than "saveOptions"
// stay as they were, and "saveOptions" is either untouched or a table.
#include <cstdlib>
#include <string_view>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "ui/script_calls/save_options_script.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushinteger(L, 7);
    lua_setglobal(L, "marker");
    lua_pushliteral(L, "before");
    lua_setglobal(L, "saveOptions");
    UIRunSaveOptionsScript(L, std::span<const uint8_t>(data, size), "options");
    Check(lua_gettop(L) == 0);
    lua_getglobal(L, "marker");
    Check(lua_tointeger(L, -1) == 7);
    lua_getglobal(L, "os");
    Check(lua_istable(L, -1));
    lua_getglobal(L, "saveOptions");
    Check(lua_istable(L, -1) || (lua_isstring(L, -1) && std::string_view(lua_tostring(L, -1)) == "before"));
    // String methods come back after the run.
    Check(luaL_dostring(L, "return ('ab'):upper()") == LUA_OK);
    lua_close(L);
    return 0;
}
