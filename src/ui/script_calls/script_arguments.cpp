/*
 * Reads the arguments of script functions straight from the Lua stack, giving a neutral value
 * where an argument is missing or of the wrong kind. ScriptArgFromTop turns a position into a
 * stack index, and the readers accept its 0 as a missing argument, so its result can be passed on
 * unchecked.
 */
#include "ui/script_calls/script_arguments.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/menus/menu_table.h"

int ScriptArgFromTop(lua_State* L, int count, int position) {
    // With count 3 and five values on the stack, position 1 gives 5 - (3 - 1) = 3; with two values
    // it gives 0.
    const int index = lua_gettop(L) - (count - position);
    return index >= 1 ? index : 0;
}

bool ScriptArgPresent(lua_State* L, int index) {
    return index >= 1 && index <= lua_gettop(L) && !lua_isnil(L, index);
}

double ScriptArgReal(lua_State* L, int index) {
    if (index < 1 || index > lua_gettop(L)) return 0.0;
    int isNumber = 0;
    // Text that Lua can convert counts as a number here, so "12" reads 12.
    const double value = lua_tonumberx(L, index, &isNumber);
    return isNumber != 0 ? value : 0.0;
}

int32_t ScriptArgInt(lua_State* L, int index) { return ScriptNumberToInt(ScriptArgReal(L, index)); }

const char* ScriptArgText(lua_State* L, int index) {
    if (index < 1 || index > lua_gettop(L)) return nullptr;
    const int type = lua_type(L, index);
    // lua_tostring turns a number into text in its stack slot, so a later lua_type on that
    // argument sees a string.
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, index) : nullptr;
}

CUIMenuItem* ScriptArgItem(lua_State* L, int index) {
    // lua_touserdata would also answer for a full user value, so the type is tested first; the
    // cast waits until UIIsLiveItem accepts the address.
    if (index < 1 || index > lua_gettop(L) || lua_type(L, index) != LUA_TLIGHTUSERDATA) return nullptr;
    void* address = lua_touserdata(L, index);
    return UIIsLiveItem(address) ? static_cast<CUIMenuItem*>(address) : nullptr;
}
