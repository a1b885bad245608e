/*
 * Connects the engine to the UI scripts' language settings through the shared Lua state: one
 * protected call, one table lookup and one global assignment. Without a state nothing is written
 * and the lookup answers false.
 */
#include "ui/script_calls/catalog_script_calls.h"

#include <SDL_log.h>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"

void UIOfferLanguage(const char* code) {
    lua_State* L = g_pScriptState;
    if (!L || !code) return;
    lua_getglobal(L, "setLanguageVisible");
    lua_pushstring(L, code);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        SDL_Log("setLanguageVisible(%s): %s", code, lua_isstring(L, -1) ? lua_tostring(L, -1) : "error");
        // A failed call leaves one error value, popped here; a successful one leaves none, as zero
        // results are requested.
        lua_pop(L, 1);
    }
}

bool UIIsLanguageOffered(const char* code) {
    lua_State* L = g_pScriptState;
    if (!L || !code) return false;
    lua_getglobal(L, "languages");
    bool offered = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, code);
        offered = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return offered;
}

void UISetTranslationFile(const char* code) {
    lua_State* L = g_pScriptState;
    if (!L) return;
    if (code) lua_pushstring(L, code);
    else lua_pushnil(L);
    lua_setglobal(L, "uiTranslationFile");
}
