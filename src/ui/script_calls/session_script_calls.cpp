/*
 * Keeps the session list inside the Lua state, as a global table of entry tables, and gives C++
 * callers typed access to its fields. The field readers and writers go through PushEntry, which
 * leaves two values on the stack whatever it finds, so they share one clean-up. An entry has to be
 * made with UINewSessionEntry before a field can be set, since the setters do not create one.
 * Without a script state the calls do nothing or report absence.
 */
#include "ui/script_calls/session_script_calls.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"

namespace {

constexpr const char kSessions[] = "mp_sessions";

// Pushes mp_sessions[index] and answers true when it is a table; the stack holds the list and the
// entry either way, for the caller to pop (2 values).
bool PushEntry(lua_State* L, int index) {
    lua_getglobal(L, kSessions);
    if (!lua_istable(L, -1)) {
        // The nil stands in for the entry, so that the caller's pop of two values stays right when
        // there is no list.
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, -1, index);
    return lua_istable(L, -1);
}

}  // namespace

int UIGetSessionCount() {
    lua_State* L = g_pScriptState;
    if (!L) return 0;
    lua_getglobal(L, kSessions);
    // The raw length ignores any __len metamethod and counts only the sequence part of the table,
    // not named keys.
    const int count = lua_istable(L, -1) ? static_cast<int>(lua_rawlen(L, -1)) : 0;
    lua_pop(L, 1);
    return count;
}

// An entry already at this index is replaced, and its fields go with it.
void UINewSessionEntry(int index) {
    lua_State* L = g_pScriptState;
    if (!L) return;
    lua_getglobal(L, kSessions);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setglobal pops the value it stores, so a second reference is pushed to keep the new
        // list on the stack for the entry.
        lua_pushvalue(L, -1);
        lua_setglobal(L, kSessions);
    }
    lua_newtable(L);
    lua_rawseti(L, -2, index);
    lua_pop(L, 1);
}

bool UIGetSessionText(int index, const char* field, std::string& out) {
    lua_State* L = g_pScriptState;
    if (!L) return false;
    bool found = false;
    if (PushEntry(L, index)) {
        lua_getfield(L, -1, field);
        size_t length = 0;
        // lua_isstring is also true for numbers, so a numeric field is read as its text. The
        // conversion changes only the stack copy, not the field in the entry.
        if (lua_isstring(L, -1)) {
            const char* text = lua_tolstring(L, -1, &length);
            // Copied by length, so zero bytes inside the text survive, and before the pop, after
            // which Lua may free the string. When the field is absent, out keeps its former
            // content.
            out.assign(text, length);
            found = true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return found;
}

bool UIGetSessionNumber(int index, const char* field, int32_t& out) {
    lua_State* L = g_pScriptState;
    if (!L) return false;
    bool found = false;
    if (PushEntry(L, index)) {
        lua_getfield(L, -1, field);
        // Text that reads as a number is accepted too: a field holding "12" gives 12. Otherwise
        // out is left untouched.
        if (lua_isnumber(L, -1)) {
            out = ScriptNumberToInt(lua_tonumber(L, -1));
            found = true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 2);
    return found;
}

void UISetSessionText(int index, const char* field, const std::string& text) {
    lua_State* L = g_pScriptState;
    if (!L) return;
    if (PushEntry(L, index)) {
        lua_pushlstring(L, text.data(), text.size());
        // lua_setfield pops the value, so the list and the entry remain for the common pop below,
        // just as when PushEntry fails.
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 2);
}

void UISetSessionNumber(int index, const char* field, int32_t value) {
    lua_State* L = g_pScriptState;
    if (!L) return;
    if (PushEntry(L, index)) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, field);
    }
    lua_pop(L, 2);
}

void UIResetSessionTables() {
    lua_State* L = g_pScriptState;
    if (!L) return;
    // New tables are stored rather than the old ones emptied, so a script that still holds an old
    // table keeps its contents.
    lua_newtable(L);
    lua_setglobal(L, kSessions);
    lua_newtable(L);
    lua_setglobal(L, "mp_sessions_jid");
}
