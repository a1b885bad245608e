#include "ui/global_script_functions.h"

#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/options_store.h"
#include "core/script_state.h"

namespace {

// Velmora_WriteINILine (file, text): writes a line of the settings file. Only the file the settings
// store lent to printIni is accepted, so a script cannot hand the engine a pointer of its own.
int Velmora_WriteINILine(lua_State* L) {
    void* handle = lua_touserdata(L, 1);
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    FILE* file = OptionsFileBeingWritten();
    if (file == nullptr || handle != file) return luaL_error(L, "Velmora_WriteINILine: not an open settings file");
    if (text != nullptr && length > 0 && std::fwrite(text, 1, length, file) != length)
        return luaL_error(L, "Velmora_WriteINILine: write failed");
    return 0;
}

const luaL_Reg kGlobalFunctions[] = {
    {"Velmora_WriteINILine", Velmora_WriteINILine},
};

}  // namespace

void RegisterGlobalScriptFunctions() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    for (const luaL_Reg& f : kGlobalFunctions) lua_register(L, f.name, f.func);
}
