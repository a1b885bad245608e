/*
 * Reads the scripts' debug answer with both globals taken from one state: the table stays on the
 * stack while the index is read above it, and the type of the entry at that index decides the
 * result.
 */
#include "ui/script_calls/dialogue_script_calls.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/script_calls/ui_script_file.h"

EDebugResponse UIReadDebugResponse(int32_t& index, int32_t& entry) {
    index = 0;
    entry = 0;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return EDebugResponse::kNoTable;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, "debugResponseTable");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return EDebugResponse::kNoTable;
    }
    UIPushScriptGlobal(L, "debugResponseIndex");
    // A numeric text such as "2" fails this type test, so index stays 0.
    if (lua_type(L, -1) == LUA_TNUMBER) index = ScriptNumberToInt(lua_tonumber(L, -1));
    // Brings the table back to -1, where the raw read expects it.
    lua_pop(L, 1);
    // Raw: the table's own entries, whatever its metatable says.
    lua_rawgeti(L, -1, index);
    EDebugResponse result = EDebugResponse::kOther;
    if (lua_isnil(L, -1)) {
        result = EDebugResponse::kNil;
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        entry = ScriptNumberToInt(lua_tonumber(L, -1));
        result = EDebugResponse::kNumber;
    }
    lua_settop(L, top);
    return result;
}
