/*
 * Builds the save list as two tables that stay on the shared Lua stack across calls: the outer
 * table at base + 1 and its `files` array at base + 2. UIBeginGameSaves records the base, entries
 * and fields are added next, and UIPublishGameSaves stores the result and ends the build. Code
 * running in between must leave both slots in place. UICallScriptText is independent of the build.
 */
#include "ui/script_calls/save_list_script_calls.h"

#include <SDL_log.h>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The stack height before the table was begun; -1 while none is being built.
int g_nGameSavesBase = -1;

}  // namespace

void UIBeginGameSaves() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    // Beginning again before publishing discards the unfinished tables instead of stacking new
    // ones above them.
    if (g_nGameSavesBase >= 0) lua_settop(L, g_nGameSavesBase);
    g_nGameSavesBase = lua_gettop(L);
    lua_newtable(L);
    lua_newtable(L);
}

void UIAppendGameSaveEntry() {
    lua_State* L = g_pScriptState;
    if (L == nullptr || g_nGameSavesBase < 0) return;
    // Exactly one value may lie above the two tables. With a base of 4 the height must be 7; with
    // two values pushed it is 8, and both are dropped.
    if (lua_gettop(L) != g_nGameSavesBase + 3) {
        lua_settop(L, g_nGameSavesBase + 2);
        return;
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    // The length is read while `files` is at -2 beneath the entry. An empty array has length 0, so
    // the first entry gets index 1.
    lua_rawseti(L, -2, int(lua_rawlen(L, -2)) + 1);
}

void UISetGameSavesInt(const char* field, int32_t value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || g_nGameSavesBase < 0) return;
    lua_pushinteger(L, value);
    // Addressed from the base because `files` lies above the outer table.
    lua_setfield(L, g_nGameSavesBase + 1, field);
}

void UISetGameSavesCurrentInfo(const char* chapter, const char* time) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || g_nGameSavesBase < 0) return;
    lua_newtable(L);
    lua_pushstring(L, chapter);
    lua_setfield(L, -2, "chapter");
    lua_pushstring(L, time);
    lua_setfield(L, -2, "time");
    lua_setfield(L, g_nGameSavesBase + 1, "currentGameInfo");
}

void UIPublishGameSaves() {
    lua_State* L = g_pScriptState;
    if (L == nullptr || g_nGameSavesBase < 0) return;
    // Drops leftovers so that `files` is on top and the outer table at -2, as the next store
    // needs.
    lua_settop(L, g_nGameSavesBase + 2);
    lua_setfield(L, -2, "files");
    UISetScriptGlobal(L, "gameSaves");
    lua_settop(L, g_nGameSavesBase);
    // Marks the build as over, so a late append or field call does nothing.
    g_nGameSavesBase = -1;
}

bool UICallScriptText(const char* name, std::string& out) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, name);
    // While this stays false, out keeps whatever the caller had in it.
    bool answered = false;
    if (lua_isfunction(L, -1)) {
        if (lua_pcall(L, 0, 1, top + 1) != LUA_OK) {
            SDL_Log("Error calling %s()", name);
        } else if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
            // A number is turned into text in its stack slot, so a result of 7 answers "7"; the
            // bytes are copied before the slot is dropped.
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            out.assign(text, length);
            answered = true;
        }
    }
    lua_settop(L, top);
    return answered;
}
