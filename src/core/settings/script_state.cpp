#include "core/settings/script_state.h"

#include "core/settings/options_store.h"

#include <SDL.h>

#include <climits>
#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

lua_State* g_pScriptState = nullptr;

namespace {

const char kOptionsBootstrap[] =
    "options = {}\n"
    "function SetPrivateProfileString(section, key, value)\n"
    "  if options[section] == nil then options[section] = {} end\n"
    "  options[section][key] = value\n"
    "end\n";

const char kSectionBootstrap[] =
    "function getOptionsSection(section, fn, user)\n"
    "  for name, entries in pairs(options) do\n"
    "    if name == section then\n"
    "      for key, value in pairs(entries) do\n"
    "        Hollin_GetSectionCallback(fn, key, value, user)\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n";

const char kLanguagesBootstrap[] =
    "languages = {}\n"
    "function setLanguageVisible(locale)\n"
    "  languages[locale] = {0, 0, locale}\n"
    "end\n";

// Hollin_GetSectionCallback (callback, key, value, user): hands one key of a section to the native
// callback of the running walk.
int HollinGetSectionCallback(lua_State* L) {
    void* fn = lua_touserdata(L, 1);
    const char* key = lua_tostring(L, 2);
    const char* value = lua_tostring(L, 3);
    void* user = lua_touserdata(L, 4);
    OptionsSectionCallback callback = ActiveOptionsSectionCallback();
    if (callback == nullptr || fn != reinterpret_cast<void*>(callback)) {
        SDL_Log("Hollin_GetSectionCallback: no such section walk");
        return 0;
    }
    // Values without a text form (tables, booleans) are not options the engine can read.
    if (key != nullptr && value != nullptr) callback(key, value, user);
    return 0;
}

void RunBootstrap(lua_State* L, const char* text, const char* name) {
    if (luaL_loadbufferx(L, text, SDL_strlen(text), name, "t") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        SDL_Log("Error [%s]", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

}  // namespace

int ScriptPrintCallback(lua_State* L) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        const char* text = lua_tostring(L, i);
        if (text != nullptr)
            SDL_Log("LPRINT: %s", text);
        else
            SDL_Log("Unable to convert arg %d a %s to string", i, luaL_typename(L, i));
    }
    return 0;
}

int ScriptPanicCallback(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    SDL_Log("LUA ERROR: %s", text != nullptr ? text : "(error object is not a string)");
    return 0;
}

lua_State* CreateScriptState() {
    lua_State* L = luaL_newstate();
    if (L == nullptr) return nullptr;

    luaL_requiref(L, "_G", luaopen_base, 1);
    lua_pop(L, 1);
    lua_register(L, "print", ScriptPrintCallback);

    static const luaL_Reg kLibraries[] = {
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_BITLIBNAME, luaopen_bit32}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& lib : kLibraries) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    lua_atpanic(L, ScriptPanicCallback);

    RunBootstrap(L, kOptionsBootstrap, "=options");
    lua_register(L, "Hollin_GetSectionCallback", HollinGetSectionCallback);
    RunBootstrap(L, kSectionBootstrap, "=getOptionsSection");
    RunBootstrap(L, kLanguagesBootstrap, "=languages");

    g_pScriptState = L;
    return L;
}

int ScriptNumberToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}
