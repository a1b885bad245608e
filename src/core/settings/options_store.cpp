#include "core/settings/options_store.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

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

// Reads a whole home file; false when it cannot be read. The text grows geometrically: reading is
// linear in the file's size.
bool ReadHomeFile(const char* name, std::string& out) {
    FILE* f = OpenHomeFile(name, "rb");
    if (f == nullptr) return false;
    out.clear();
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// While the settings file runs, strings have no methods: the file is data, and a pattern search
// inside the string library would run where no step is counted.
class CStringMethodsOff {
public:
    explicit CStringMethodsOff(lua_State* L) : m_L(L) {
        lua_pushliteral(L, "");
        if (!lua_getmetatable(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        lua_remove(L, -2);
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        m_nSaved = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pushliteral(L, "__index");
        lua_newtable(L);
        lua_rawset(L, -3);
        m_nMetatable = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~CStringMethodsOff() {
        if (m_nMetatable == LUA_NOREF) return;
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_nMetatable);
        lua_pushliteral(m_L, "__index");
        lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_nSaved);
        lua_rawset(m_L, -3);
        lua_pop(m_L, 1);
        luaL_unref(m_L, LUA_REGISTRYINDEX, m_nMetatable);
        luaL_unref(m_L, LUA_REGISTRYINDEX, m_nSaved);
    }
    CStringMethodsOff(const CStringMethodsOff&) = delete;
    CStringMethodsOff& operator=(const CStringMethodsOff&) = delete;

private:
    lua_State* m_L;
    int m_nMetatable = LUA_NOREF;
    int m_nSaved = LUA_NOREF;
};

// Runs settings text as data: where it can reach nothing but SetPrivateProfileString, under the
// bounds of its size.
EChunkRun RunSettingsChunk(lua_State* L, std::string_view text, std::string& error) {
    lua_newtable(L);
    lua_getglobal(L, "SetPrivateProfileString");
    lua_setfield(L, -2, "SetPrivateProfileString");
    EChunkRun run;
    {
        CStringMethodsOff dataOnly(L);
        run = RunBoundedChunk(L, text.data(), text.size(), "@Vastel.lua", -1, SChunkBounds::ForText(text.size()),
                              error);
    }
    lua_pop(L, 1);
    return run;
}

// The line a message "Vastel.lua:<line>: ..." names; 0 when it names none.
size_t ErrorLine(const std::string& error) {
    static const char kPrefix[] = "Vastel.lua:";
    if (error.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return 0;
    size_t line = 0;
    for (size_t i = sizeof kPrefix - 1; i < error.size() && error[i] >= '0' && error[i] <= '9'; ++i) {
        line = line * 10 + size_t(error[i] - '0');
        if (line > SIZE_MAX / 20) return 0;
    }
    return line;
}

// Where the line (1-based) begins; the text's size when it has fewer lines.
size_t LineStart(std::string_view text, size_t line) {
    size_t at = 0;
    for (size_t n = 1; n < line; ++n) {
        const size_t lf = text.find('\n', at);
        if (lf == std::string_view::npos) return text.size();
        at = lf + 1;
    }
    return at;
}

// A syntax error stops the whole file from compiling; the file is a list of independent calls,
// so the calls before the error run on their own. When the text before the reported line does
// not compile either (the faulty call began earlier), the cut moves up; a few tries bound the work.
constexpr int kPrefixTries = 16;

void RunCallsBeforeSyntaxError(lua_State* L, std::string_view text, const std::string& firstError) {
    size_t line = ErrorLine(firstError);
    for (int attempt = 0; attempt < kPrefixTries && line > 1; ++attempt) {
        std::string error;
        const EChunkRun run = RunSettingsChunk(L, text.substr(0, LineStart(text, line)), error);
        if (run != EChunkRun::DoesNotCompile) {
            SDL_Log("Vastel.lua: the settings before line %zu are kept", line);
            return;
        }
        const size_t earlier = ErrorLine(error);
        line = earlier != 0 && earlier < line ? earlier : line - 1;
    }
}

// A settings file that did not run whole is kept beside the new one; a copy from an earlier
// failure is not overwritten.
void KeepBadCopy(const std::string& text) {
    static const char kBadName[] = "Vastel.lua.bad";
    CTextString path = GetHomeFolder();
    if (path.IsEmpty()) return;
    path += "/";
    path += kBadName;
    if (FILE* existing = std::fopen(path.c_str(), "rb")) {
        std::fclose(existing);
        SDL_Log("%s keeps the settings file of an earlier failure", kBadName);
        return;
    }
    CAtomicFile file;
    FILE* f = file.Open(path.c_str());
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || !file.Commit()) {
        SDL_Log("Unable to keep %s as %s", kOptionsFileName, kBadName);
        return;
    }
    SDL_Log("%s did not run whole: kept as %s", kOptionsFileName, kBadName);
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
    std::string text;
    std::string error;
    bool failed = true;
    const bool read = ReadHomeFile(kOptionsFileName, text);
    if (!read) {
        error = std::string("cannot open ") + kOptionsFileName;
    } else {
        // A first line starting with '#' is skipped; its line break is kept so line numbers hold.
        size_t skip = 0;
        if (!text.empty() && text[0] == '#') skip = std::min(text.find('\n'), text.size());
        const std::string_view body = std::string_view(text).substr(skip);
        const EChunkRun run = RunSettingsChunk(L, body, error);
        failed = run != EChunkRun::Ran;
        // What ran before a fault stays set; a syntax error lets nothing run, so the calls before
        // it run on their own.
        if (run == EChunkRun::DoesNotCompile) RunCallsBeforeSyntaxError(L, body, error);
    }
    SDL_Log("status: %d\n", failed ? 1 : 0);
    if (!failed) return;
    SDL_Log("error: %s\n", error.c_str());
    if (read) KeepBadCopy(text);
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
