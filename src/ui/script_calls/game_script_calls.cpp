/*
 * Carries calls and values between the game and the UI scripts through the shared Lua state
 * g_pScriptState. The calling functions use one stack layout: the traceback handler first, then
 * the function, then its arguments, and lua_settop at the end clears whatever the call left. The
 * readers and writers of globals balance their own pushes and pops instead. UIPushSaveSlotTable
 * leaves its table on the stack on purpose, and UISetTopTableText and UISetTopTableInt can add
 * fields to it while it is still on top. Without a script state the functions change nothing and
 * answer false, empty text or the fallback.
 */
#include "ui/script_calls/game_script_calls.h"

#include <SDL_log.h>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/script_calls/ui_script_file.h"

bool UICallScriptFunction(const char* name, std::initializer_list<UIScriptArg> args) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return false;
    const int top = lua_gettop(L);
    // Has to go in before the function, so that it sits at top + 1, the fixed index given to
    // lua_pcall. The call consumes the function and its arguments but not the handler, which is
    // left for lua_settop.
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    for (const UIScriptArg& arg : args) {
        // The text is tested first, then the boolean mark. An argument built from a null text
        // pointer has neither, so the script receives the integer 0.
        if (arg.m_text != nullptr) lua_pushstring(L, arg.m_text);
        else if (arg.m_bBoolean) lua_pushboolean(L, arg.m_nValue);
        else lua_pushinteger(L, arg.m_nValue);
    }
    // The handler has logged the message and its traceback.
    const bool ran = lua_pcall(L, int(args.size()), 0, top + 1) == LUA_OK;
    if (!ran) SDL_Log("Error calling %s()", name);
    lua_settop(L, top);
    return ran;
}

int32_t UICallScriptNumber(const char* name, std::initializer_list<UIScriptArg> args, int32_t fallback) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return fallback;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, name);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return fallback;
    }
    for (const UIScriptArg& arg : args) {
        if (arg.m_text != nullptr) lua_pushstring(L, arg.m_text);
        else if (arg.m_bBoolean) lua_pushboolean(L, arg.m_nValue);
        else lua_pushinteger(L, arg.m_nValue);
    }
    // Stays the answer unless the call succeeds and returns a real number; a numeric text such as
    // "5" does not replace it.
    int32_t value = fallback;
    // After a failure the error value sits where the result would be, so the result's type is
    // looked at only once the call has succeeded.
    if (lua_pcall(L, int(args.size()), 1, top + 1) != LUA_OK) SDL_Log("Error calling %s()", name);
    else if (lua_type(L, -1) == LUA_TNUMBER) value = ScriptNumberToInt(lua_tonumber(L, -1));
    lua_settop(L, top);
    return value;
}

bool UICallScriptBool(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return false;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, name);
    bool value = false;
    if (lua_isfunction(L, -1)) {
        // One result is requested, so a function that returns nothing yields nil and reads as
        // false. By Lua's truth rule a returned 0 or empty text is true.
        if (lua_pcall(L, 0, 1, top + 1) != LUA_OK) SDL_Log("Error calling %s()", name);
        else value = lua_toboolean(L, -1) != 0;
    }
    lua_settop(L, top);
    return value;
}

void UISetScriptLightUserData(const char* name, void* value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    // Lua stores only the address and never frees it, so the object has to outlive its use by the
    // scripts.
    lua_pushlightuserdata(L, value);
    UISetScriptGlobal(L, name);
}

std::string UICallScriptText(const char* name, const char* argument) {
    lua_State* L = g_pScriptState;
    std::string text;
    if (L == nullptr || name == nullptr) return text;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, name);
    if (lua_isfunction(L, -1)) {
        // A null pointer would be pushed as nil; the empty text keeps the parameter a string.
        lua_pushstring(L, argument != nullptr ? argument : "");
        if (lua_pcall(L, 1, 1, top + 1) != LUA_OK) SDL_Log("Error calling %s()", name);
        else if (lua_type(L, -1) == LUA_TSTRING) {
            size_t length = 0;
            // The pointer belongs to Lua and is good only while the string is on the stack, so the
            // bytes are copied before lua_settop. Passing the length keeps embedded zero bytes.
            const char* result = lua_tolstring(L, -1, &length);
            text.assign(result, length);
        }
    }
    lua_settop(L, top);
    return text;
}

int32_t UIGetScriptGlobalInt(const char* name, int32_t fallback) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return fallback;
    UIPushScriptGlobal(L, name);
    const int32_t value = lua_type(L, -1) == LUA_TNUMBER ? int32_t(lua_tointeger(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

int32_t UIGetScriptTableInt(const char* table, const char* field, int32_t fallback) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return fallback;
    UIPushScriptGlobal(L, table);
    int32_t value = fallback;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, field);
        // The raw read ignores an __index metamethod, so a field the table merely inherits counts
        // as missing.
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TNUMBER) value = int32_t(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return value;
}

namespace {

// The global table on top of the stack, made when the global holds none.
void PushGlobalTable(lua_State* L, const char* table) {
    UIPushScriptGlobal(L, table);
    if (lua_istable(L, -1)) return;
    // Whatever the global held that was no table, a number for instance, is dropped here and
    // replaced below.
    lua_pop(L, 1);
    lua_newtable(L);
    // Storing the global uses up one reference; the second keeps the table on top for the caller.
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, table);
}

}  // namespace

void UISetScriptTableInt(const char* table, const char* field, int32_t value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushGlobalTable(L, table);
    lua_pushstring(L, field);
    lua_pushinteger(L, value);
    // The key and value lie above the table, which puts it at -3. The raw write takes both off,
    // leaving only the table to pop.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void UISetScriptTableIndexText(const char* table, int32_t index, const char* text) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushGlobalTable(L, table);
    // Null is stored as an empty text, because pushing it directly would give nil and erase the
    // element.
    lua_pushstring(L, text != nullptr ? text : "");
    lua_rawseti(L, -2, index);
    lua_pop(L, 1);
}

namespace {

// Expects the table on top and leaves it there, so calls can follow one another without tracking
// the stack. A null text becomes an empty one, so the field always exists.
void SetText(lua_State* L, const char* field, const char* text) {
    lua_pushstring(L, field);
    lua_pushstring(L, text != nullptr ? text : "");
    lua_rawset(L, -3);
}

// Takes lua_Number so that flags, the slot index and the double file time share one path.
void SetNumber(lua_State* L, const char* field, lua_Number value) {
    lua_pushstring(L, field);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

void SetPointer(lua_State* L, const char* field, const void* pointer) {
    lua_pushstring(L, field);
    // Lua's signature wants a non-const pointer; the cast changes nothing in the object, and only
    // its address is stored.
    lua_pushlightuserdata(L, const_cast<void*>(pointer));
    lua_rawset(L, -3);
}

}  // namespace

void UIPushSaveSlotTable(const UISaveSlotFields& f) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_newtable(L);
    SetText(L, "fileName", f.m_fileName);
    SetText(L, "slotName", f.m_slotName);
    SetText(L, "sName", f.m_displayName);
    SetPointer(L, "screenshot", f.m_screenshot);
    // Flags go in as the numbers 1 and 0. Lua treats 0 as true, so a script has to compare the
    // value instead of testing it bare.
    SetNumber(L, "hasScreenShot", f.m_bHasScreenShot ? 1 : 0);
    // The longest name, "hasPortrait5", takes 12 characters and its terminator, 13 of the 16
    // bytes. More digits or a longer prefix must still fit, or the name is cut short.
    char field[16];
    for (int i = 0; i < 6; ++i) {
        SDL_snprintf(field, sizeof field, "portrait%d", i);
        SetPointer(L, field, f.m_portraits[i]);
        SDL_snprintf(field, sizeof field, "hasPortrait%d", i);
        SetNumber(L, field, f.m_bHasPortrait[i] ? 1 : 0);
    }
    SetText(L, "time", f.m_time);
    SetText(L, "chapter", f.m_chapter);
    SetNumber(L, "slotIndex", f.m_nSlotIndex);
    SetNumber(L, "fileTime", f.m_fileTime);
}

void UISetTopTableText(const char* field, const char* text) {
    lua_State* L = g_pScriptState;
    // When the top value is no table the field is dropped and the stack stays as it was.
    if (L != nullptr && lua_istable(L, -1)) SetText(L, field, text);
}

void UISetTopTableInt(const char* field, int32_t value) {
    lua_State* L = g_pScriptState;
    if (L != nullptr && lua_istable(L, -1)) SetNumber(L, field, value);
}
