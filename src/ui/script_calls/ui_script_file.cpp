/*
 * Runs Lua code for the menus and carries values between the script state and the engine.
 * Definitions compile text into functions kept as registry references; the evaluators later call
 * such a reference through CallChunk, convert its result and put the stack back to its former
 * height. The UIValueAs functions sit above them and choose between a stored constant and a
 * reference to evaluate. The rest reads and writes globals directly or evaluates a one-off
 * expression. All of it works on the shared g_pScriptState, and the functions that fetch it
 * themselves return a neutral value when it is null.
 */
#include "ui/script_calls/ui_script_file.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/files/user_folders.h"
#include "core/settings/script_state.h"
#include "platform/message_box.h"
#include "ui/menus/ui_menu.h"

namespace {

// Calls the chunk protected under the traceback handler, leaving `results` results on the stack;
// false when there is no chunk or it failed (the handler has logged it). The caller restores the
// stack.
bool CallChunk(lua_State* L, int32_t reference, int results) {
    if (reference == 0) return false;
    // The handler goes below the function, so with no arguments it is at -2 when lua_pcall runs.
    // It stays on the stack afterwards, under the results or the error object, which is why
    // callers have to restore the height.
    lua_pushcfunction(L, UITracebackHandler);
    // A reference of LUA_REFNIL is not 0 and gets this far; it fetches nil, and calling that fails
    // and is logged like any other script error.
    lua_rawgeti(L, LUA_REGISTRYINDEX, reference);
    return lua_pcall(L, 0, results, -2) == LUA_OK;
}

}  // namespace

// A message box only where there is a display to show it on; the log always has the text.
void UIShowScriptError(const char* text) {
    if (platform::DisplayExists())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, GetTitleText().c_str(), text, SDL_GL_GetCurrentWindow());
}

bool UIRunScriptText(const char* text, bool quiet) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || text == nullptr) return false;
    // Either step that fails leaves exactly one error object, so a single pop clears both cases; a
    // successful run asks for no results and leaves nothing.
    if (luaL_loadstring(L, text) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        if (!quiet)
            SDL_Log("Error running \"%s\": %s", text, lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
        lua_pop(L, 1);
        return false;
    }
    return true;
}

// Only values the state keeps are used here, so an error inside cannot leak anything.
int UITracebackHandler(lua_State* L) {
    const char* message = lua_tostring(L, 1);
    // An error object may be a table or another value with no text. The description pushed here
    // stays on the stack while it is needed for the log.
    if (message == nullptr) message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    const char* traceback = "";
    static const char kTraceback[] = "return debug.traceback()";
    // The traceback comes from the script's own debug library, run under a nested protected call:
    // where that library is absent or fails, the message is logged with an empty traceback instead
    // of raising a second error.
    if (luaL_loadbufferx(L, kTraceback, sizeof kTraceback - 1, "=traceback", "t") == LUA_OK &&
        lua_pcall(L, 0, 1, 0) == LUA_OK && lua_isstring(L, -1))
        traceback = lua_tostring(L, -1);
    SDL_Log("%s\n%s\n", message, traceback);
    // Cuts the stack back to the original error object, which is then the one value handed to
    // lua_pcall's caller.
    lua_settop(L, 1);
    return 1;
}

// The result of the call is ignored because a failure is already logged; restoring the height
// removes the handler and any error object.
void UIRunChunk(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    CallChunk(L, reference, 0);
    lua_settop(L, top);
}

bool UIPushChunkResult(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    const int top = lua_gettop(L);
    if (!CallChunk(L, reference, 1)) {
        lua_settop(L, top);
        return false;
    }
    // Takes out the handler from under the result, so the stack has grown by exactly one value,
    // which the caller must pop.
    lua_remove(L, -2);
    return true;
}

double UIEvalChunkReal(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return 0.0;
    const int top = lua_gettop(L);
    double value = 0.0;
    // The type test is strict: a chunk that returns the text "5" gives 0.0, as lua_isnumber's
    // conversion is not wanted here.
    if (CallChunk(L, reference, 1) && lua_type(L, -1) == LUA_TNUMBER) value = lua_tonumber(L, -1);
    lua_settop(L, top);
    return value;
}

int32_t UIEvalChunkInt(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return 0;
    const int top = lua_gettop(L);
    int32_t value = 0;
    if (CallChunk(L, reference, 1)) {
        // Booleans are accepted so that a condition can serve as a number: a chunk returning 3 > 2
        // gives 1. Text gives 0, even when it looks like a number.
        if (lua_type(L, -1) == LUA_TNUMBER)
            value = ScriptNumberToInt(lua_tonumber(L, -1));
        else if (lua_type(L, -1) == LUA_TBOOLEAN)
            value = lua_toboolean(L, -1) ? 1 : 0;
    }
    lua_settop(L, top);
    return value;
}

CTextString UIEvalChunkText(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return CTextString();
    const int top = lua_gettop(L);
    const char* text = nullptr;
    size_t length = 0;
    // The pointer belongs to the Lua string on the stack, so the height may be restored only after
    // the text has been copied.
    if (CallChunk(L, reference, 1) && lua_isstring(L, -1)) text = lua_tolstring(L, -1, &length);
    // The copy is made once no script call is left that could leave by an error.
    CTextString result = text != nullptr ? CTextString(text, int(length)) : CTextString();
    lua_settop(L, top);
    return result;
}

void* UIEvalChunkPointer(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return nullptr;
    const int top = lua_gettop(L);
    // lua_touserdata itself answers null for a result that is no user value, so no type test is
    // needed.
    void* value = CallChunk(L, reference, 1) ? lua_touserdata(L, -1) : nullptr;
    lua_settop(L, top);
    return value;
}

// A menu with no open chunk holds 0 and is skipped.
void UIRunMenuOnOpen(const CUIMenu& menu) {
    if (menu.m_nOnOpen != 0) UIRunChunk(menu.m_nOnOpen);
}

void UIRunMenuOnClose(const CUIMenu& menu) {
    if (menu.m_nOnClose != 0) UIRunChunk(menu.m_nOnClose);
}

// m_nValue has two meanings, told apart by m_nKind: for kInteger it is the number itself, for
// kExpression the registry reference of the chunk to run. Expressions are evaluated anew on each
// call, so their script side effects repeat.
double UIValueAsReal(const UIValueSlot& value) {
    if (!value) return 0.0;
    switch (value->m_nKind) {
    case UIValue::kInteger: return double(value->m_nValue);
    case UIValue::kExpression: return UIEvalChunkReal(value->m_nValue);
    default: return 0.0;
    }
}

int32_t UIValueAsInt(const UIValueSlot& value) {
    if (!value) return 0;
    switch (value->m_nKind) {
    case UIValue::kInteger: return value->m_nValue;
    case UIValue::kExpression: return UIEvalChunkInt(value->m_nValue);
    default: return 0;
    }
}

CTextString UIValueAsText(const UIValueSlot& value) {
    if (!value) return CTextString();
    switch (value->m_nKind) {
    case UIValue::kText: return value->m_szText;
    case UIValue::kExpression: return UIEvalChunkText(value->m_nValue);
    default: return CTextString();
    }
}

// The name serves twice, as the chunk name in error messages and as the global to read back, so
// the text must define a function under that same name.
int32_t UIDefineChunkFunction(const char* text, size_t length, const char* name, bool run) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || text == nullptr || name == nullptr) return LUA_REFNIL;
    const int top = lua_gettop(L);
    // Only a definition that compiled and ran is read back: a global of the same name left from
    // earlier menus must not stand in for it.
    if (luaL_loadbufferx(L, text, length, name, "t") == LUA_OK && run && lua_pcall(L, 0, 0, 0) == LUA_OK)
        UIPushScriptGlobal(L, name);
    else
        lua_pushnil(L);
    // luaL_ref pops the value and answers LUA_REFNIL for nil, so a failed definition ends as a
    // reference that CallChunk will try and report, unlike 0, which it passes over silently.
    const int32_t reference = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);
    return reference;
}

UIValue UIMakeExpressionChunk(const char* expression, const char* name) {
    UIValue value;
    value.m_nKind = UIValue::kExpression;
    // Set before any check, so that an early return still gives an expression that fails when run
    // rather than one that refers to some other function.
    value.m_nValue = LUA_REFNIL;
    lua_State* L = g_pScriptState;
    if (L == nullptr || expression == nullptr || name == nullptr) return value;
    // Expression "a + 1" with name "f" becomes "function f () return a + 1 end". Running that text
    // only defines f; the expression itself is first evaluated when the reference is called.
    const std::string text = std::string("function ") + name + " () return " + expression + " end";
    value.m_nValue = UIDefineChunkFunction(text.c_str(), text.size(), name, true);
    return value;
}

UIValue UITranslate(const char* text) {
    UIValue value;
    value.m_nKind = UIValue::kText;
    // The untranslated text is the starting value and is replaced only by a successful
    // translation.
    value.m_szText = text;
    lua_State* L = g_pScriptState;
    if (L == nullptr || text == nullptr) return value;
    const int top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    UIPushScriptGlobal(L, "t");
    const char* translated = nullptr;
    size_t length = 0;
    if (!lua_isnil(L, -1)) {
        lua_pushstring(L, text);
        // The stack holds the handler, t and the text, which puts the handler at -3.
        if (lua_pcall(L, 1, 1, -3) == LUA_OK && lua_isstring(L, -1)) translated = lua_tolstring(L, -1, &length);
    }
    // Copied while the translated string is still on the stack.
    if (translated != nullptr) value.m_szText = CTextString(translated, int(length));
    lua_settop(L, top);
    return value;
}

int32_t UILookupFontColor(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return -1;
    const int top = lua_gettop(L);
    int32_t colour = -1;
    UIPushScriptGlobal(L, "fontcolors");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        // "FF8000" gives 0xFF8000, or 16744448. "FFFFFFFF" wraps to -1, the same answer as for a
        // missing entry, and text with no leading hexadecimal digits gives 0.
        if (lua_type(L, -1) == LUA_TSTRING) colour = int32_t(uint32_t(std::strtoul(lua_tostring(L, -1), nullptr, 16)));
    }
    lua_settop(L, top);
    return colour;
}

int32_t UIParseAlignment(const char* word) {
    // A null word counts as unrecognised, since SDL_strcasecmp must not be given one.
    if (word == nullptr) return 2;
    if (SDL_strcasecmp(word, "LEFT") == 0 || SDL_strcasecmp(word, "TOP") == 0) return 0;
    if (SDL_strcasecmp(word, "RIGHT") == 0 || SDL_strcasecmp(word, "BOTTOM") == 0) return 1;
    return 2;
}

// Leaves exactly one value, nil when the global is not set. The globals table is taken from the
// registry and read raw, so an __index metamethod on it is bypassed.
void UIPushScriptGlobal(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void UISetScriptGlobal(lua_State* L, const char* name) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushstring(L, name);
    // The value is below the globals table and the key, hence -3. The copy is consumed by
    // lua_rawset, and the last pop removes the table and the original value.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 2);
}

void UISetScriptBool(const char* name, bool value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return;
    // The name is checked before anything is pushed: a null name would become a nil key, which
    // lua_rawset refuses with an error outside any protected call.
    lua_pushboolean(L, value ? 1 : 0);
    UISetScriptGlobal(L, name);
}

bool UIGetScriptBool(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return false;
    UIPushScriptGlobal(L, name);
    // The number 0 and the empty text are true in Lua, so a global set to 0 reads true here.
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

void UISetScriptInt(const char* name, int32_t value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return;
    lua_pushinteger(L, value);
    UISetScriptGlobal(L, name);
}

void UISetScriptReal(const char* name, double value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return;
    lua_pushnumber(L, value);
    UISetScriptGlobal(L, name);
}

double UIGetScriptNumber(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr || *name == '\0') return 0.0;
    UIPushScriptGlobal(L, name);
    // A global holding numeric text such as "5" reads 0.0, because only a true number passes.
    const double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return value;
}

CTextString UIGetScriptText(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr || *name == '\0') return CTextString();
    UIPushScriptGlobal(L, name);
    const int type = lua_type(L, -1);
    // lua_tostring converts the stack copy, so a global that holds a number remains a number.
    const CTextString value = type == LUA_TSTRING || type == LUA_TNUMBER ? CTextString(lua_tostring(L, -1)) : CTextString();
    lua_pop(L, 1);
    return value;
}

namespace {

// "return <expression>" run protected with its one result left on the stack above `top`; false
// (the stack as it was) when there is no state or it does not compile or fails.
bool PushScriptExpression(lua_State* L, const char* expression, int& top) {
    if (L == nullptr || expression == nullptr || *expression == '\0') return false;
    CTextString text;
    text.Format("return %s", expression);
    top = lua_gettop(L);
    lua_pushcfunction(L, UITracebackHandler);
    // The handler is at top + 1, an absolute index that does not depend on what is pushed above
    // it. The "=" makes messages show the chunk name as plain "position".
    if (luaL_loadbufferx(L, text.c_str(), size_t(text.GetLength()), "=position", "t") == LUA_OK &&
        lua_pcall(L, 0, 1, top + 1) == LUA_OK)
        return true;
    lua_settop(L, top);
    return false;
}

}  // namespace

double UIEvalScriptNumber(const char* expression) {
    lua_State* L = g_pScriptState;
    int top = 0;
    if (!PushScriptExpression(L, expression, top)) return 0.0;
    const double value = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_settop(L, top);
    return value;
}

CTextString UIEvalScriptText(const char* expression) {
    lua_State* L = g_pScriptState;
    int top = 0;
    if (!PushScriptExpression(L, expression, top)) return CTextString();
    const int type = lua_type(L, -1);
    // The text is copied out before the height is restored, as the string belongs to the stack
    // value.
    CTextString value = type == LUA_TSTRING || type == LUA_TNUMBER ? CTextString(lua_tostring(L, -1)) : CTextString();
    lua_settop(L, top);
    return value;
}
