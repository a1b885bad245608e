/*
 * Writes single fields into the script global chargen through a shared helper that looks the table
 * up anew on each call.
 */
#include "ui/chargen_script_calls.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/ui_script_file.h"

namespace {

// Pushes the field's value with push, then stores it; nothing without a table.
template <class Push>
void SetField(const char* field, Push push) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || field == nullptr) return;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, "chargen");
    // The callback must push exactly one value: lua_rawset expects the table at -3, under key and
    // value.
    if (lua_istable(L, -1)) {
        lua_pushstring(L, field);
        push(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

}  // namespace

void UISetChargenBoolean(const char* field, bool value) {
    SetField(field, [value](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); });
}

// Null text is stored as an empty string, not nil.
void UISetChargenText(const char* field, const char* text) {
    SetField(field, [text](lua_State* L) { lua_pushstring(L, text != nullptr ? text : ""); });
}
