/*
 * Moves data between the engine and the UI scripts' Lua tables, mostly the fields of `chargen`.
 * The plain field setters go through SetField, which finds the table, lets the caller's function
 * push the value and stores it raw. Lists are gathered in a UIChargenList first and turned into
 * new tables by PushList. Readers note the stack top, copy what they find into C++ values and
 * return to that top, so an early mismatch needs no cleanup of its own. Functions that touch Lua
 * use the shared g_pScriptState and do nothing, or answer empty, while it is null.
 */
#include "ui/script_calls/chargen_script_calls.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <SDL_log.h>

#include "core/settings/script_state.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Pushes the global table; false (stack restored) when it is no table, after the log line.
bool PushTable(lua_State* L, int top, const char* table, const char* what) {
    UIPushScriptGlobal(L, table);
    if (lua_istable(L, -1)) return true;
    SDL_Log("%s is not a table: %s not written", table, what != nullptr ? what : "");
    lua_settop(L, top);
    return false;
}
bool PushChargen(lua_State* L, int top, const char* what) { return PushTable(L, top, "chargen", what); }

// Pushes the field's value with push, then stores it in the global table.
template <class Push>
void SetField(const char* field, Push push, const char* table = "chargen") {
    lua_State* L = g_pScriptState;
    if (L == nullptr || field == nullptr) return;
    const int top = lua_gettop(L);
    if (!PushTable(L, top, table, field)) return;
    lua_pushstring(L, field);
    push(L);
    // The push function must leave exactly one value: table, key and value are then the top three,
    // which is why the table is at -3.
    lua_rawset(L, -3);
    lua_settop(L, top);
}

void PushValue(lua_State* L, const UIChargenList::SValue& value) {
    // A boolean travels as 1.0 or 0.0 in m_number; a kind other than 1 and 2 goes out as a number.
    switch (value.m_nKind) {
    case 1: lua_pushstring(L, value.m_text.c_str()); break;
    case 2: lua_pushboolean(L, value.m_number != 0 ? 1 : 0); break;
    default: lua_pushnumber(L, value.m_number); break;
    }
}

// The field's value on top of the stack (nil without a table); the caller restores the stack.
bool PushChargenField(lua_State* L, const char* field) {
    // Unlike PushTable this logs nothing, and on false it leaves the non-table value on the stack
    // for the caller's lua_settop to drop.
    UIPushScriptGlobal(L, "chargen");
    if (!lua_istable(L, -1)) return false;
    lua_pushstring(L, field);
    lua_rawget(L, -2);
    return true;
}

}  // namespace

void UISetChargenBoolean(const char* field, bool value) { UISetTableBoolean("chargen", field, value); }

void UISetChargenText(const char* field, const char* text) {
    // A null text is written as an empty string, so the field never becomes nil this way.
    SetField(field, [text](lua_State* L) { lua_pushstring(L, text != nullptr ? text : ""); });
}

void UISetChargenNumber(const char* field, double value) {
    SetField(field, [value](lua_State* L) { lua_pushnumber(L, value); });
}

void UISetChargenTexts(const char* field, const std::vector<CTextString>& texts) {
    SetField(field, [&texts](lua_State* L) {
        lua_createtable(L, int(texts.size()), 0);
        for (size_t i = 0; i < texts.size(); ++i) {
            lua_pushstring(L, texts[i].c_str());
            // texts[0] lands at key 1. An empty vector still replaces the field, with an empty
            // table.
            lua_rawseti(L, -2, int(i + 1));
        }
    });
}

void UISetScriptTextList(const char* global, const std::vector<CTextString>& texts) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_createtable(L, int(texts.size()), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        lua_pushstring(L, texts[i].c_str());
        lua_rawseti(L, -2, int(i + 1));
    }
    // The new table is handed to UISetScriptGlobal, which has to take it off the stack, since
    // nothing is popped here.
    UISetScriptGlobal(L, global);
}

void UIChargenList::Add(int index) {
    SElement element;
    // Without a positive index the numbering continues from the last element: 1 for an empty list,
    // 6 after Add(5). An index given twice is not rejected; in PushList the later element then
    // replaces the earlier one.
    element.m_nIndex = index > 0 ? index : (m_elements.empty() ? 1 : m_elements.back().m_nIndex + 1);
    m_elements.push_back(std::move(element));
}

void UIChargenList::Number(const char* key, double value) {
    // A value always belongs to the last element, so one added to an empty list first opens
    // element 1; back() would otherwise have nothing to refer to.
    if (m_elements.empty()) Add();
    m_elements.back().m_values.push_back({key, 0, value, {}});
}

void UIChargenList::Text(const char* key, const char* value) {
    if (m_elements.empty()) Add();
    // Null becomes an empty text, so the key still appears in the script table.
    m_elements.back().m_values.push_back({key, 1, 0, value != nullptr ? value : ""});
}

void UIChargenList::Boolean(const char* key, bool value) {
    if (m_elements.empty()) Add();
    m_elements.back().m_values.push_back({key, 2, value ? 1.0 : 0.0, {}});
}

namespace {

void PushList(lua_State* L, const UIChargenList& list) {
    // The size only reserves room. Elements are stored under their own indexes, so a list with 1
    // and 5 leaves 2 to 4 nil.
    lua_createtable(L, list.Size(), 0);
    for (const UIChargenList::SElement& element : list.m_elements) {
        lua_createtable(L, 0, int(element.m_values.size()));
        for (const UIChargenList::SValue& value : element.m_values) {
            lua_pushstring(L, value.m_key.c_str());
            PushValue(L, value);
            // Takes the key and value off, leaving the element's table on top for the next pair. A
            // key given twice in one element keeps its later value.
            lua_rawset(L, -3);
        }
        lua_rawseti(L, -2, element.m_nIndex);
    }
}

}  // namespace

void UISetChargenList(const char* field, const UIChargenList& list) { UISetTableList("chargen", field, list); }

void UISetTableBoolean(const char* table, const char* field, bool value) {
    SetField(field, [value](lua_State* L) { lua_pushboolean(L, value ? 1 : 0); }, table);
}

void UISetTableList(const char* table, const char* field, const UIChargenList& list) {
    SetField(field, [&list](lua_State* L) { PushList(L, list); }, table);
}

void UISetScriptList(const char* global, const UIChargenList& list) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushList(L, list);
    UISetScriptGlobal(L, global);
}

void UISetChargenAbilityRolls(const CTextString (&rolls)[6]) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    // On failure PushChargen has already logged and restored the stack, so a plain return is
    // enough.
    if (!PushChargen(L, top, "ability")) return;
    lua_pushstring(L, "ability");
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        SDL_Log("chargen.ability is not a table: the rolls not written");
        lua_settop(L, top);
        return;
    }
    for (int i = 0; i < 6; ++i) {
        lua_rawgeti(L, -1, i + 1);
        // rolls[0] goes to ability[1]. An element that is no table is skipped without stopping the
        // others, and in the rest only `roll` changes.
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "roll");
            lua_pushstring(L, rolls[i].c_str());
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

CTextString UIGetChargenText(const char* field) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || field == nullptr) return {};
    const int top = lua_gettop(L);
    CTextString text;
    // A number converts in place only on a copy, so the table keeps its value.
    if (PushChargenField(L, field) && (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER)) {
        lua_pushvalue(L, -1);
        text = lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return text;
}

int32_t UIGetChargenInteger(const char* field) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || field == nullptr) return 0;
    const int top = lua_gettop(L);
    int32_t value = 0;
    // lua_type is stricter than lua_isnumber: the string "12" counts as no number and gives 0.
    if (PushChargenField(L, field) && lua_type(L, -1) == LUA_TNUMBER) value = BindNumberToInt32(lua_tonumber(L, -1));
    lua_settop(L, top);
    return value;
}

std::vector<std::pair<CTextString, int32_t>> UIGetChargenPortraits() {
    std::vector<std::pair<CTextString, int32_t>> entries;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return entries;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, "portraits");
    if (lua_istable(L, -1)) {
        // An absolute index, because the stack top moves during the traversal and a relative one
        // would point elsewhere.
        const int table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            if (lua_istable(L, -1)) {
                lua_rawgeti(L, -1, 1);
                lua_rawgeti(L, -2, 2);
                // Both types must match exactly, so an entry whose first element is a number is
                // skipped rather than turned into text.
                if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
                    entries.emplace_back(CTextString(lua_tostring(L, -2)), BindNumberToInt32(lua_tonumber(L, -1)));
                lua_pop(L, 2);
            }
            // Drops the value but keeps the key, which lua_next needs to find the following entry.
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return entries;
}

CTextString UIGetScriptListText(const char* name, int32_t index) {
    lua_State* L = g_pScriptState;
    // INT32_MAX is refused because index + 1 would overflow; index 0 reads element 1.
    if (L == nullptr || name == nullptr || index < 0 || index == INT32_MAX) return {};
    const int top = lua_gettop(L);
    CTextString text;
    UIPushScriptGlobal(L, name);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, index + 1);
        if (lua_type(L, -1) == LUA_TSTRING) text = lua_tostring(L, -1);
    }
    lua_settop(L, top);
    return text;
}

bool UIGetScriptBoolean(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return false;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, name);
    // Lua truth, not C truth: the number 0 and an empty string are true, while a global that was
    // never set is false.
    const bool value = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return value;
}

std::vector<UISpellBookEntry> UIGetSpellBookLevel(bool priest, int level) {
    std::vector<UISpellBookEntry> entries;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return entries;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, priest ? "priestSpells" : "mageSpells");
    // UISetScriptGlobal gets the copy, so the original stays on top for reading. This happens
    // before the table check: `spellBook` takes whatever the chosen global holds, even nil.
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, "spellBook");
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, level);
        if (lua_istable(L, -1)) {
            const int table = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, table) != 0) {
                if (lua_istable(L, -1)) {
                    lua_pushstring(L, "resref");
                    lua_rawget(L, -2);
                    lua_pushstring(L, "hidden");
                    lua_rawget(L, -3);
                    // From the bottom up the stack now holds key, row, resref and hidden. With a
                    // field name pushed on top -4 is the row; without it -4 is the key, and the
                    // lookups below depend on that.
                    if (lua_type(L, -2) == LUA_TSTRING) {
                        UISpellBookEntry entry;
                        entry.m_resRef = lua_tostring(L, -2);
                        entry.m_bHidden = lua_toboolean(L, -1) != 0;
                        lua_pushstring(L, "specialist");
                        lua_rawget(L, -4);
                        entry.m_bSpecialist = lua_toboolean(L, -1) != 0;
                        lua_pop(L, 1);
                        // The key converts on a copy, so the traversal keeps its own.
                        lua_pushvalue(L, -4);
                        // A key of another type leaves m_key empty, but the entry is still added.
                        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) entry.m_key = lua_tostring(L, -1);
                        lua_pop(L, 1);
                        entries.push_back(std::move(entry));
                    }
                    // Removes resref and hidden; the pop after it removes the row, so just the key
                    // remains for lua_next.
                    lua_pop(L, 2);
                }
                lua_pop(L, 1);
            }
        }
    }
    lua_settop(L, top);
    return entries;
}

void UISetSpellBook(const char* global, const std::vector<std::vector<UISpellBookOffer>>& levels) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || global == nullptr) return;
    const int top = lua_gettop(L);
    lua_createtable(L, int(levels.size()), 0);
    for (size_t level = 0; level < levels.size(); ++level) {
        lua_createtable(L, 0, int(levels[level].size()));
        for (const UISpellBookOffer& offer : levels[level]) {
            lua_createtable(L, 0, 8);
            // Both helpers store into the table below the value they push, so they work only while
            // the offer's table is on top.
            auto text = [L](const char* key, const std::string& value) {
                lua_pushstring(L, value.c_str());
                lua_setfield(L, -2, key);
            };
            auto flag = [L](const char* key, bool value) {
                lua_pushboolean(L, value ? 1 : 0);
                lua_setfield(L, -2, key);
            };
            text("resref", offer.m_resRef);
            lua_pushnumber(L, offer.m_nName);
            lua_setfield(L, -2, "name");
            lua_pushnumber(L, offer.m_nDescription);
            lua_setfield(L, -2, "desc");
            flag("hidden", offer.m_bHidden);
            text("icon", offer.m_icon);
            text("groundicon", offer.m_groundIcon);
            flag("autopick", offer.m_bAutoPick);
            flag("specialist", offer.m_bSpecialist);
            // Each offer starts as not known, whatever an earlier book under this global said.
            flag("known", false);
            // The resource name is the key, so a name offered twice in one level keeps the later
            // entry, and the order of the vector is lost to a lua_next traversal.
            lua_setfield(L, -2, offer.m_resRef.c_str());
        }
        // levels[0] becomes level 1, the numbering UIGetSpellBookLevel reads by. A level without
        // offers still gets an empty table.
        lua_rawseti(L, -2, int(level + 1));
    }
    UISetScriptGlobal(L, global);
    lua_settop(L, top);
}

std::vector<UIChooseSpellRow> UIGetChargenChooseSpells() {
    std::vector<UIChooseSpellRow> rows;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return rows;
    const int top = lua_gettop(L);
    if (PushChargenField(L, "choose_spell") && lua_istable(L, -1)) {
        const int list = lua_gettop(L);
        const lua_Integer count = lua_Integer(lua_rawlen(L, list));
        for (lua_Integer i = 1; i <= count; ++i) {
            UIChooseSpellRow row;
            lua_rawgeti(L, list, int(i));
            if (lua_istable(L, -1)) {
                lua_pushstring(L, "key");
                lua_rawget(L, -2);
                if (lua_type(L, -1) == LUA_TSTRING) {
                    size_t length = 0;
                    const char* key = lua_tolstring(L, -1, &length);
                    // The limit is in bytes: a key of 8 is taken, one of 9 leaves m_key empty,
                    // though the row itself is kept.
                    if (length <= 8) row.m_key.assign(key, length);
                }
                lua_pop(L, 1);
                lua_pushstring(L, "enabled");
                lua_rawget(L, -2);
                row.m_bEnabled = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
                lua_pushstring(L, "known");
                lua_rawget(L, -2);
                row.m_bKnown = lua_toboolean(L, -1) != 0;
                lua_pop(L, 1);
                lua_pushstring(L, "count");
                lua_rawget(L, -2);
                if (lua_type(L, -1) == LUA_TNUMBER) row.m_nCount = BindNumberToInt32(lua_tonumber(L, -1));
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            // Added even when the row was no table, so positions stay aligned: rows[i] is always
            // script row i + 1, the number the two setters below expect.
            rows.push_back(std::move(row));
        }
    }
    lua_settop(L, top);
    return rows;
}

void UISetChargenChooseSpellEnabled(int row, bool enabled) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    if (PushChargenField(L, "choose_spell") && lua_istable(L, -1)) {
        // A row number outside the list reads as nil here, so nothing is written and no row is
        // created.
        lua_rawgeti(L, -1, row);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "enabled");
            lua_pushboolean(L, enabled ? 1 : 0);
            // Changes the existing row in place; its other fields, and script references to the
            // row, stay valid.
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, top);
}

void UISetChargenChooseSpellCount(int row, int32_t count) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    if (PushChargenField(L, "choose_spell") && lua_istable(L, -1)) {
        lua_rawgeti(L, -1, row);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "count");
            // Stored as a Lua number, the type UIGetChargenChooseSpells requires when it reads the
            // count back.
            lua_pushnumber(L, count);
            lua_rawset(L, -3);
        }
    }
    // Runs on each path past the state check, so the stack is restored however far the lookup got.
    lua_settop(L, top);
}
