/*
 * Exchanges message text and conversation entries with the UI scripts: it reads text globals,
 * wraps text in colour escapes, calls addDialogMessage and appends choices to a script table. The
 * two functions that run script code push the traceback handler first, at top + 1, and restore the
 * saved stack height on each way out.
 */
#include "ui/script_calls/message_script_calls.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <SDL.h>

#include <cstdio>

#include "core/settings/script_state.h"
#include "ui/script_calls/ui_script_file.h"

bool UIGetScriptText(const char* name, std::string& out) {
    out.clear();
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    UIPushScriptGlobal(L, name);
    // Only a real string counts: a number would be turned into a text in place.
    const bool text = lua_type(L, -1) == LUA_TSTRING;
    if (text) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        out.assign(bytes, length);
    }
    lua_pop(L, 1);
    return text;
}

std::string UIColourText(uint32_t colour, const char* text) {
    char escape[16];
    // The alpha byte is forced to FF whatever the caller passed. Colour 0x123456 becomes
    // 0xFF123456 and prints as "^0xff123456", 11 characters, which fits the buffer with its
    // terminator.
    std::snprintf(escape, sizeof escape, "^%#010x", unsigned(colour | 0xFF000000u));
    return std::string(escape) + (text != nullptr ? text : "") + "^-";
}

bool UICallAddDialogMessage(const char* line, int32_t marker, bool flag) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, "addDialogMessage");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, line);
    // Nil still fills the second place, so the flag stays the third argument.
    if (marker == -1)
        lua_pushnil(L);
    else
        lua_pushinteger(L, marker);
    lua_pushboolean(L, flag ? 1 : 0);
    const bool ran = lua_pcall(L, 3, 0, top + 1) == LUA_OK;
    if (!ran) SDL_Log("Error calling addDialogMessage()");
    lua_settop(L, top);
    return ran;
}

bool UIAppendDialogChoice(const char* table, int32_t marker, const char* text) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    // The name serves both as Lua source here and as a global's name below, so it has to work as
    // both. With two entries in the table the chunk returns 3.
    const std::string chunk = std::string("return #") + table + " + 1";
    // The order matters: a chunk that does not compile is never called, and the result's type is
    // checked only after a successful call.
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, top + 1) != LUA_OK ||
        lua_type(L, -1) != LUA_TNUMBER) {
        SDL_Log("Error evaluating %s", chunk.c_str());
        lua_settop(L, top);
        return false;
    }
    const lua_Integer index = lua_tointeger(L, -1);
    // The chunk returned just the number, so the table itself has to be fetched.
    UIPushScriptGlobal(L, table);
    // A text has a length too, but takes no entries.
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_newtable(L);
    lua_pushinteger(L, marker);
    lua_setfield(L, -2, "marker");
    lua_pushstring(L, text);
    lua_setfield(L, -2, "text");
    // The raw store bypasses a __newindex metamethod and takes the entry off the stack.
    lua_rawseti(L, -2, int(index));
    lua_settop(L, top);
    return true;
}
