/*
 * Keeps override texts in a global Lua table and carries them to and from the save set. That table
 * is the sole live copy: the class itself holds just a flag and a count, so scripts may alter the
 * texts between any two calls. Get finds nothing until Load has run, while Set, Remove and Add
 * need only the script state. Save turns the table into the stored resource, Load builds a new
 * table from it, and Replace checks foreign bytes, stores them and then goes through Load.
 */
#include "resources/text/string_overrides.h"

#include <SDL_log.h>
#include <lua.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/types/byte_reader.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "resources/text/override_strings_file.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"

namespace {

constexpr int kTypeTot = 1030;
constexpr int kTypeToh = 1031;
const char kTableName[] = "OverrideStrings";

// Raw accesses only: a script's metamethods never run (and so never raise errors) in here.
void PushGlobals(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }

// Pushes OverrideStrings; false (nothing pushed) when it is not a table.
bool PushTable(lua_State* L) {
    // The raw get swaps the name for its value, and removing the slot below drops the globals, so
    // exactly one value is left to test. A caller that gets true must pop the table itself.
    PushGlobals(L);
    lua_pushstring(L, kTableName);
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

void NewTable(lua_State* L) {
    PushGlobals(L);
    lua_pushstring(L, kTableName);
    lua_newtable(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// A resource without data and one with no positive size both give an empty span, so callers test
// one condition. The size is read after the demand.
std::span<const uint8_t> DataOf(CResource* resource) {
    const uint8_t* data = DemandResource(resource);
    if (!data || resource->m_nSize <= 0) return {};
    return {data, size_t(resource->m_nSize)};
}

CResource* FindSaved(int type, bool create) {
    return dimmFindResource(CResourceName("default"), type, create);
}

// False also covers a foreign signature; ReadSaved then treats the bytes as the current form and
// leaves it to ReadOverrideStrings to report the fault.
bool PeekVersion(std::span<const uint8_t> toh, int32_t& version) {
    CByteReader reader(toh, "default.toh");
    char signature[4];
    return reader.Bytes(signature, 4) && std::memcmp(signature, "TLK ", 4) == 0 && reader.I32(version);
}

// Checks stored bytes, reading the older form's texts from the save set's TOT.
bool ReadSaved(std::span<const uint8_t> toh, std::vector<COverrideString>& strings, bool& older,
               std::string& error) {
    int32_t version = 0;
    older = PeekVersion(toh, version) && version < 2;
    std::span<const uint8_t> tot;
    // The TOT is looked up only for versions below 2. A null pointer passed on means there is no
    // such resource, while an empty span means it exists but gave no bytes.
    CResource* totResource = older ? FindSaved(kTypeTot, false) : nullptr;
    if (totResource) tot = DataOf(totResource);
    return ReadOverrideStrings(toh, totResource ? &tot : nullptr, "default.toh", strings, &error);
}

}  // namespace

bool CStringOverrides::Get(int32_t reference, CTextString& text) const {
    lua_State* L = g_pScriptState;
    if (!m_bEnabled || !L || !PushTable(L)) return false;
    lua_rawgeti(L, -1, reference);
    // Lua counts only nil and false as untrue, so an empty string or the number 0 is still an
    // override. A table or function counts as found too, but gives an empty text.
    const bool found = lua_toboolean(L, -1) != 0;
    if (found) {
        size_t length = 0;
        const char* value = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                                ? lua_tolstring(L, -1, &length)
                                : nullptr;
        text = value ? CTextString(value, int(length)) : CTextString();
    }
    // The pointer from lua_tolstring is guaranteed only while its value is on the stack, so the
    // text is built before this pop takes both value and table.
    lua_pop(L, 2);
    return found;
}

// Does nothing when the table is gone, whereas Add creates it. A null text is stored as an empty
// string, which Get still reports as found; only Remove makes a reference fall through to the
// string tables.
void CStringOverrides::Set(int32_t reference, const char* text) {
    lua_State* L = g_pScriptState;
    if (reference == -1 || !L || !PushTable(L)) return;
    lua_pushstring(L, text ? text : "");
    lua_rawseti(L, -2, reference);
    lua_pop(L, 1);
}

void CStringOverrides::Remove(int32_t reference) {
    lua_State* L = g_pScriptState;
    if (reference == -1 || !L || !PushTable(L)) return;
    lua_pushnil(L);
    lua_rawseti(L, -2, reference);
    lua_pop(L, 1);
}

// With keys 5, 3000000 and 3000007 the new reference is 3000008; with no key from 3000000 up it is
// 3000000.
int32_t CStringOverrides::Add(const char* text) {
    lua_State* L = g_pScriptState;
    if (!L) return -1;
    if (!PushTable(L)) {
        NewTable(L);
        PushTable(L);
    }
    // The highest reference from 3000000 up that is in use, wherever it came from (this table,
    // a loaded save, or a script writing the table directly).
    lua_Number highest = kFirstAddedReference - 1;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        // Popping the value leaves the key on top, which lua_next needs to find the following
        // pair. The key's type is tested first so that a string key spelling a number is not
        // counted.
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            const lua_Number key = lua_tonumber(L, -1);
            if (key >= kFirstAddedReference && key <= INT32_MAX && key > highest) highest = key;
        }
    }
    // The one is added only below INT32_MAX, since the sum would overflow there; the search below
    // then chooses the reference.
    int32_t reference = int32_t(highest) + (highest < INT32_MAX ? 1 : 0);
    if (highest >= INT32_MAX) {
        // Every number up to the top is spoken for at the top: take the first free one instead.
        for (reference = kFirstAddedReference; reference < INT32_MAX; ++reference) {
            lua_rawgeti(L, -1, reference);
            const bool used = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!used) break;
        }
    }
    lua_pushstring(L, text ? text : "");
    lua_rawseti(L, -2, reference);
    lua_pop(L, 1);
    ++m_nInUseCount;
    return reference;
}

// Overrides are enabled and the old table is replaced before anything is read, so each early
// return past the script-state check leaves an empty, working table rather than the previous
// game's texts.
void CStringOverrides::Load() {
    m_nInUseCount = 0;
    m_bEnabled = true;
    lua_State* L = g_pScriptState;
    if (!L) return;
    NewTable(L);
    CResource* toh = FindSaved(kTypeToh, false);
    if (!toh) return;
    const std::span<const uint8_t> bytes = DataOf(toh);
    if (bytes.empty()) return;
    std::vector<COverrideString> strings;
    bool older = false;
    std::string error;
    if (!ReadSaved(bytes, strings, older, error)) {
        SDL_Log("override strings not loaded: %s", error.c_str());
        return;
    }
    PushTable(L);
    for (const COverrideString& s : strings) {
        if (older) {
            lua_pushnumber(L, lua_Number(s.m_nReference));  // the older form's keys are unsigned
        } else {
            // Save casts keys to unsigned, and this cast undoes it: a key of -2 is stored as
            // 0xFFFFFFFE and comes back as -2.
            const int32_t reference = static_cast<int32_t>(s.m_nReference);
            lua_pushinteger(L, reference);
            if (reference >= kFirstAddedReference) ++m_nInUseCount;
        }
        lua_pushlstring(L, s.m_text.data(), s.m_text.size());
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void CStringOverrides::Save() {
    lua_State* L = g_pScriptState;
    std::vector<COverrideString> strings;
    if (L && PushTable(L)) {
        lua_pushnil(L);
        while (lua_next(L, -2) != 0) {
            COverrideString s;
            s.m_nReference = static_cast<uint32_t>(lua_tointeger(L, -2));
            const int type = lua_type(L, -1);
            if (type == LUA_TSTRING || type == LUA_TNUMBER) {
                size_t length = 0;
                // lua_tolstring changes a number into a string in its stack slot. Done to the key,
                // that would upset lua_next.
                const char* value = lua_tolstring(L, -1, &length);  // the value, never the key
                // Stored texts end at a zero byte, so a Lua string with one inside is cut there.
                s.m_text.assign(value, strnlen(value, length));
            }
            strings.push_back(std::move(s));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    std::vector<uint8_t> bytes = WriteOverrideStrings(strings);
    dimmSetResourceData(FindSaved(kTypeToh, true), bytes.data(), int(bytes.size()), true, true);
}

int CStringOverrides::GetSavedSize() {
    Save();
    return int(DataOf(FindSaved(kTypeToh, false)).size());
}

// Copies what was last stored without saving first, so table changes made since then are left out
// unless GetSavedSize is called beforehand. A negative capacity counts as 0, and a short one cuts
// the data.
int CStringOverrides::CopySaved(void* destination, int capacity) {
    const std::span<const uint8_t> bytes = DataOf(FindSaved(kTypeToh, false));
    const size_t n = std::min(bytes.size(), size_t(std::max(capacity, 0)));
    if (n) std::memcpy(destination, bytes.data(), n);
    return int(n);
}

bool CStringOverrides::Replace(const void* bytes, int size) {
    if (!bytes || size <= 0) return false;
    const std::span<const uint8_t> data(static_cast<const uint8_t*>(bytes), size_t(size));
    std::vector<COverrideString> strings;
    bool older = false;
    std::string error;
    // The strings read here serve only as a check. Load parses the bytes again once they are
    // stored, so a refusal leaves both the resource and the live table untouched.
    if (!ReadSaved(data, strings, older, error)) {
        SDL_Log("override strings from another player refused: %s", error.c_str());
        return false;
    }
    dimmSetResourceData(FindSaved(kTypeToh, true), const_cast<void*>(bytes), size, true, true);
    Load();
    return true;
}
