#include "core/settings/options_store.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/files/atomic_file.h"
#include "core/types/format_scratch.h"
#include "core/files/user_folders.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"

namespace {

bool g_bOptionsDirty = false;
OptionsSectionCallback g_activeSectionCallback = nullptr;
FILE* g_pOptionsFileBeingWritten = nullptr;
bool g_bSaveFailureLogged = false;

const char kOptionsFileName[] = "Vastel.lua";

// Pushes the `options` table; false (with nil pushed) when it is not a table. Raw access keeps
// metamethods of the scripts out of the engine's reads.
bool PushOptionsTable(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushliteral(L, "options");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return lua_istable(L, -1);
}

// Pushes options and options[section]; true when the section is a table. The caller restores the top.
bool PushSection(lua_State* L, const char* section) {
    if (!PushOptionsTable(L)) return false;
    lua_pushstring(L, section);
    lua_rawget(L, -2);
    return lua_istable(L, -1);
}

// options[section][key] = value without marking the settings changed (what SetPrivateProfileString
// does for the settings file itself).
void StoreOption(const char* section, const char* key, const char* value) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || section == nullptr || key == nullptr) return;
    const int top = lua_gettop(L);
    if (!PushOptionsTable(L)) {
        lua_settop(L, top);
        SDL_Log("SetOption: the options table is missing");
        return;
    }
    lua_pushstring(L, section);
    lua_rawget(L, -2);
    if (!lua_istable(L, -1)) {
        // A section name holding some other value cannot take keys: it becomes a section.
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, section);
        lua_pushvalue(L, -2);
        lua_rawset(L, -4);
    }
    lua_pushstring(L, key);
    lua_pushstring(L, value != nullptr ? value : "");
    lua_rawset(L, -3);
    lua_settop(L, top);
}

// One legacy line: quoted, comma-separated arguments (section, key, value), perhaps with a trailing
// comma. Parsed here rather than run, so a settings file cannot inject script text.
bool ParseLegacyArgument(const char*& p, CTextString& out) {
    while (*p == ' ' || *p == '\t') ++p;
    out.Empty();
    if (*p == '\'' || *p == '"') {
        const char quote = *p++;
        while (*p != '\0' && *p != quote) {
            char c = *p++;
            if (c == '\\') {
                switch (*p) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case '\\': case '\'': case '"': c = *p; break;
                default: return false;
                }
                ++p;
            }
            out += c;
        }
        if (*p != quote) return false;
        ++p;
    } else {
        // A bare number.
        const char* start = p;
        while ((*p >= '0' && *p <= '9') || *p == '-' || *p == '+' || *p == '.') ++p;
        if (p == start) return false;
        out.AssignBuffer(static_cast<int>(p - start), start);
    }
    while (*p == ' ' || *p == '\t') ++p;
    return true;
}

bool ParseLegacyLine(const char* line, CTextString args[3]) {
    const char* p = line;
    for (int i = 0; i < 3; ++i) {
        if (!ParseLegacyArgument(p, args[i])) return false;
        if (i < 2) {
            if (*p != ',') return false;
            ++p;
        }
    }
    if (*p == ',') {
        ++p;
        while (*p == ' ' || *p == '\t') ++p;
        if (SDL_strncmp(p, "nil", 3) == 0) p += 3;
    }
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == ';') ++p;
    return *p == '\0';
}

void ImportLegacyFile(const char* name) {
    CTextString fileName(name);
    fileName += ".ini";
    FILE* f = OpenHomeFile(fileName.c_str(), "r");
    if (f == nullptr) return;
    char line[8192];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strchr(line, '\'') == nullptr) continue;
        CTextString args[3];
        if (ParseLegacyLine(line, args)) StoreOption(args[0].c_str(), args[1].c_str(), args[2].c_str());
    }
    std::fclose(f);
}

// Reads a whole home file; false when it cannot be read.
bool ReadHomeFile(const char* name, CTextString& out) {
    FILE* f = OpenHomeFile(name, "rb");
    if (f == nullptr) return false;
    out.Empty();
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.AppendBuffer(static_cast<int>(n), chunk);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

}  // namespace

const char* GetOption(const char* section, const char* key) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || section == nullptr || key == nullptr) return nullptr;
    const int top = lua_gettop(L);
    const char* result = nullptr;
    if (PushSection(L, section)) {
        lua_pushstring(L, key);
        lua_rawget(L, -2);
        const int type = lua_type(L, -1);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) result = FormatToScratch("%s", lua_tostring(L, -1));
    }
    lua_settop(L, top);
    return result;
}

int GetOptionInt(const char* section, const char* key, int defaultValue) {
    const char* text = GetOption(section, key);
    return text != nullptr ? std::atoi(text) : defaultValue;
}

void GetOptionText(const char* section, const char* key, const char* defaultText, char* buffer,
                   size_t size) {
    if (buffer == nullptr || size == 0) return;
    const char* text = GetOption(section, key);
    if (text == nullptr) text = defaultText != nullptr ? defaultText : "";
    SDL_strlcpy(buffer, text, size);
}

void SetOption(const char* section, const char* key, const char* value) {
    StoreOption(section, key, value);
    g_bOptionsDirty = true;
}

void SetOptionDefault(const char* section, const char* key, const char* value) {
    if (GetOption(section, key) == nullptr) SetOption(section, key, value);
}

void RemoveOption(const char* section, const char* key) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || section == nullptr || key == nullptr) return;
    const int top = lua_gettop(L);
    if (PushSection(L, section)) {
        lua_pushstring(L, key);
        lua_pushnil(L);
        lua_rawset(L, -3);
        g_bOptionsDirty = true;
    }
    lua_settop(L, top);
}

void ForEachOptionInSection(const char* section, OptionsSectionCallback callback, void* user) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || callback == nullptr) return;
    const OptionsSectionCallback outer = g_activeSectionCallback;
    g_activeSectionCallback = callback;
    lua_getglobal(L, "getOptionsSection");
    lua_pushstring(L, section);
    lua_pushlightuserdata(L, reinterpret_cast<void*>(callback));
    lua_pushlightuserdata(L, user);
    if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
        SDL_Log("Error calling getOptionsSection(): %s", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    g_activeSectionCallback = outer;
}

OptionsSectionCallback ActiveOptionsSectionCallback() { return g_activeSectionCallback; }

void ForEachScriptTableEntry(const char* globalName, ScriptTableEntryCallback callback, void* user) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_getglobal(L, globalName);
    ForEachEntryOfTopTable(callback, user);
    lua_pop(L, 1);
}

void ForEachEntryOfTopTable(ScriptTableEntryCallback callback, void* user) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    if (!lua_istable(L, -1)) {
        SDL_Log("Expected table on stack before calling parseTableObj");
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (callback != nullptr) callback(L, user);
        lua_pop(L, 1);
    }
}

FILE* OpenHomeFile(const char* name, const char* mode) {
    CTextString path = GetHomeFolder();
    if (path.IsEmpty() || name == nullptr) return nullptr;
    path += "/";
    path += name;
    return std::fopen(path.c_str(), mode);
}

void LoadOptionsFile(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    CTextString text;
    bool failed;
    if (!ReadHomeFile(kOptionsFileName, text)) {
        lua_pushfstring(L, "cannot open %s", kOptionsFileName);
        failed = true;
    } else {
        // A first line starting with '#' is skipped; its line break is kept so line numbers hold.
        int skip = 0;
        if (text.GetLength() > 0 && text[0] == '#') {
            while (skip < text.GetLength() && text[skip] != '\n') ++skip;
        }
        failed = luaL_loadbufferx(L, text.c_str() + skip, static_cast<size_t>(text.GetLength() - skip),
                                  "@Vastel.lua", "t") != LUA_OK;
        if (!failed) {
            // The file is data: it runs where it can reach nothing but SetPrivateProfileString.
            lua_newtable(L);
            lua_getglobal(L, "SetPrivateProfileString");
            lua_setfield(L, -2, "SetPrivateProfileString");
            lua_setupvalue(L, -2, 1);
            failed = lua_pcall(L, 0, 0, 0) != LUA_OK;
        }
    }
    SDL_Log("status: %d\n", failed ? 1 : 0);
    if (!failed) return;
    SDL_Log("error: %s\n", lua_tostring(L, -1));
    lua_pop(L, 1);
    ImportLegacyFile(name);
}

void SaveOptionsFile() {
    if (!g_bOptionsDirty) return;
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    CTextString path = GetHomeFolder();
    if (path.IsEmpty()) return;
    path += "/";
    path += kOptionsFileName;

    CAtomicFile file;
    FILE* f = file.Open(path.c_str());
    bool ok = f != nullptr;
    const char* reason = "cannot create the file";
    if (ok) {
        g_pOptionsFileBeingWritten = f;
        lua_getglobal(L, "printIni");
        lua_pushlightuserdata(L, f);
        ok = lua_pcall(L, 1, 0, 0) == LUA_OK;
        g_pOptionsFileBeingWritten = nullptr;
        if (!ok) {
            reason = FormatToScratch("%s", lua_tostring(L, -1));
            lua_pop(L, 1);
        } else {
            ok = file.Commit();
            reason = "cannot write the file";
        }
    }
    if (ok) {
        g_bOptionsDirty = false;
        g_bSaveFailureLogged = false;
    } else if (!g_bSaveFailureLogged) {
        // Kept dirty: the next frame tries again. Logged once per run of failures.
        SDL_Log("Unable to save %s: %s", path.c_str(), reason != nullptr ? reason : "");
        g_bSaveFailureLogged = true;
    }
}

bool OptionsChanged() { return g_bOptionsDirty; }

FILE* OptionsFileBeingWritten() { return g_pOptionsFileBeingWritten; }
