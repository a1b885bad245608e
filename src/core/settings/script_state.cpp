/*
 * Creates the engine's shared Lua state and runs outside text in it under limits on instructions
 * and memory. CreateScriptState installs BoundedAlloc for the life of the state; it acts as a
 * plain allocator until RunBoundedChunk activates g_bounds. During such a run BoundedAlloc and
 * StepHook note in g_bounds which limit was hit, and RunBoundedChunk reads those notes to choose
 * its result. The bootstrap scripts set up the options table, whose sections are walked in Lua and
 * handed back through HollinGetSectionCallback.
 */
#include "core/settings/script_state.h"

#include "core/settings/options_store.h"

#include <SDL.h>

#include <climits>
#include <cmath>
#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

lua_State* g_pScriptState = nullptr;

namespace {

// The bounds of the chunk RunBoundedChunk runs (one at a time: there is one script thread).
struct SRunBounds {
    bool m_bActive = false;
    uint64_t m_nSteps = 0;
    uint64_t m_nStepLimit = 0;
    bool m_bStepsHit = false;
    // Signed, since freeing blocks that predate the chunk can take it below zero.
    int64_t m_nGrowth = 0;  // net bytes allocated since the chunk started
    size_t m_nMemoryLimit = 0;
    // Set at the first refusal and kept even if the collection lets the retry succeed, so alone it
    // does not mean the chunk was stopped.
    bool m_bMemoryHit = false;
};
SRunBounds g_bounds;

constexpr int kHookInterval = 1000;
constexpr uint64_t kBaseSteps = 10'000'000;
constexpr uint64_t kStepsPerByte = 16;
constexpr size_t kBaseMemory = size_t(64) << 20;
constexpr size_t kMemoryPerByte = 16;

// The state's allocator: plain realloc and free, refusing growth past the bound while a bounded
// chunk runs (the interpreter then collects once and raises a memory error).
void* BoundedAlloc(void*, void* block, size_t oldSize, size_t newSize) {
    // For a new block Lua passes a type tag in oldSize, not a size, so it must not be counted.
    const size_t old = block != nullptr ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        if (g_bounds.m_bActive) g_bounds.m_nGrowth -= int64_t(old);
        return nullptr;
    }
    if (g_bounds.m_bActive && newSize > old &&
        g_bounds.m_nGrowth + int64_t(newSize - old) > int64_t(g_bounds.m_nMemoryLimit)) {
        g_bounds.m_bMemoryHit = true;
        return nullptr;
    }
    void* grown = std::realloc(block, newSize);
    if (grown != nullptr && g_bounds.m_bActive) g_bounds.m_nGrowth += int64_t(newSize) - int64_t(old);
    return grown;
}

// Past the bound every instruction raises, so a chunk that catches the error with pcall cannot
// go on either.
void StepHook(lua_State* L, lua_Debug*) {
    if (!g_bounds.m_bStepsHit) {
        // Each call stands for 1000 instructions. With a limit of 10,000,000 the 10,000th call
        // still returns and the 10,001st raises.
        g_bounds.m_nSteps += kHookInterval;
        if (g_bounds.m_nSteps <= g_bounds.m_nStepLimit) return;
        g_bounds.m_bStepsHit = true;
        lua_sethook(L, StepHook, LUA_MASKCOUNT, 1);
    }
    char message[64];
    SDL_snprintf(message, sizeof message, "stopped after %llu steps", (unsigned long long)g_bounds.m_nStepLimit);
    luaL_error(L, "%s", message);
}

// SetPrivateProfileString keeps the globals as its environment, so it reaches options even when
// called from a chunk that runs in a table of its own.
const char kOptionsBootstrap[] =
    "options = {}\n"
    "function SetPrivateProfileString(section, key, value)\n"
    "  if options[section] == nil then options[section] = {} end\n"
    "  options[section][key] = value\n"
    "end\n";

// An absent section hands out nothing; one that is not a table makes pairs raise, which the pcall
// in ForEachOptionInSection catches.
const char kSectionBootstrap[] =
    "function getOptionsSection(section, fn, user)\n"
    "  for name, entries in pairs(options) do\n"
    "    if name == section then\n"
    "      for key, value in pairs(entries) do\n"
    "        Hollin_GetSectionCallback(fn, key, value, user)\n"
    "      end\n"
    "    end\n"
    "  end\n"
    "end\n";

const char kLanguagesBootstrap[] =
    "languages = {}\n"
    "function setLanguageVisible(locale)\n"
    "  languages[locale] = {0, 0, locale}\n"
    "end\n";

// Hollin_GetSectionCallback (callback, key, value, user): hands one key of a section to the native
// callback of the running walk.
int HollinGetSectionCallback(lua_State* L) {
    void* fn = lua_touserdata(L, 1);
    // lua_tostring turns a number into a string in place. These slots are the call's own copies,
    // so the pairs loop in getOptionsSection keeps its original key.
    const char* key = lua_tostring(L, 2);
    const char* value = lua_tostring(L, 3);
    void* user = lua_touserdata(L, 4);
    OptionsSectionCallback callback = ActiveOptionsSectionCallback();
    if (callback == nullptr || fn != reinterpret_cast<void*>(callback)) {
        SDL_Log("Hollin_GetSectionCallback: no such section walk");
        return 0;
    }
    // Values without a text form (tables, booleans) are not options the engine can read.
    if (key != nullptr && value != nullptr) callback(key, value, user);
    return 0;
}

void RunBootstrap(lua_State* L, const char* text, const char* name) {
    if (luaL_loadbufferx(L, text, SDL_strlen(text), name, "t") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        SDL_Log("Error [%s]", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

}  // namespace

int ScriptPrintCallback(lua_State* L) {
    const int n = lua_gettop(L);
    for (int i = 1; i <= n; ++i) {
        const char* text = lua_tostring(L, i);
        if (text != nullptr)
            SDL_Log("LPRINT: %s", text);
        else
            SDL_Log("Unable to convert arg %d a %s to string", i, luaL_typename(L, i));
    }
    return 0;
}

int ScriptPanicCallback(lua_State* L) {
    const char* text = lua_tostring(L, -1);
    SDL_Log("LUA ERROR: %s", text != nullptr ? text : "(error object is not a string)");
    return 0;
}

lua_State* CreateScriptState() {
    lua_State* L = lua_newstate(BoundedAlloc, nullptr);
    if (L == nullptr) return nullptr;

    luaL_requiref(L, "_G", luaopen_base, 1);
    lua_pop(L, 1);
    // Must follow the base library, whose own print it replaces.
    lua_register(L, "print", ScriptPrintCallback);

    static const luaL_Reg kLibraries[] = {
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_BITLIBNAME, luaopen_bit32}, {LUA_MATHLIBNAME, luaopen_math},
        {LUA_DBLIBNAME, luaopen_debug},
    };
    for (const luaL_Reg& lib : kLibraries) {
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    lua_atpanic(L, ScriptPanicCallback);

    RunBootstrap(L, kOptionsBootstrap, "=options");
    lua_register(L, "Hollin_GetSectionCallback", HollinGetSectionCallback);
    RunBootstrap(L, kSectionBootstrap, "=getOptionsSection");
    RunBootstrap(L, kLanguagesBootstrap, "=languages");

    g_pScriptState = L;
    return L;
}

// The checks come before the cast because converting NaN or an out-of-range double to int is
// undefined. 2.9 gives 2, -2.9 gives -2 and 3e9 gives INT_MAX.
int ScriptNumberToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// A text of 1,000 bytes may run 10,016,000 steps and grow the heap by 67,124,864 bytes.
SChunkBounds SChunkBounds::ForText(size_t size) {
    SChunkBounds bounds;
    bounds.m_nSteps = kBaseSteps + kStepsPerByte * uint64_t(size);
    bounds.m_nMemory = size > (SIZE_MAX - kBaseMemory) / kMemoryPerByte ? SIZE_MAX : kBaseMemory + kMemoryPerByte * size;
    return bounds;
}

EChunkRun RunBoundedChunk(lua_State* L, const char* text, size_t size, const char* chunkName,
                          int environmentIndex, const SChunkBounds& bounds, std::string& error) {
    error.clear();
    const int top = lua_gettop(L);
    // Made absolute now: a relative index such as -1 would name the compiled function once that is
    // pushed.
    const int environment = environmentIndex != 0 ? lua_absindex(L, environmentIndex) : 0;
    const char* file = chunkName[0] == '@' || chunkName[0] == '=' ? chunkName + 1 : chunkName;
    lua_Hook oldHook = lua_gethook(L);
    const int oldMask = lua_gethookmask(L);
    const int oldCount = lua_gethookcount(L);

    // This drops the counts of any outer run, so bounded runs must not nest.
    g_bounds = SRunBounds();
    g_bounds.m_nStepLimit = bounds.m_nSteps;
    g_bounds.m_nMemoryLimit = bounds.m_nMemory;
    g_bounds.m_bActive = true;
    int status = luaL_loadbufferx(L, text, size, chunkName, "t");
    const bool compiled = status == LUA_OK;
    if (compiled) {
        if (environment != 0) {
            lua_pushvalue(L, environment);
            // The first upvalue of a loaded chunk is its _ENV, so the table takes the place of the
            // globals.
            lua_setupvalue(L, -2, 1);
        }
        lua_sethook(L, StepHook, LUA_MASKCOUNT, kHookInterval);
        status = lua_pcall(L, 0, 0, 0);
        lua_sethook(L, oldHook, oldMask, oldCount);
    }
    // Copied, then cleared before the state is used again, so the limits end with the chunk while
    // its flags stay readable.
    const SRunBounds run = g_bounds;
    g_bounds = SRunBounds();
    if (status != LUA_OK) {
        // Copied out before lua_settop pops the message, after which Lua may collect the string.
        const char* message = lua_tostring(L, -1);
        error = message != nullptr ? message : "(error object is not a string)";
    }
    lua_settop(L, top);

    if (status == LUA_OK) return EChunkRun::Ran;
    // Tested before the compile result, because the memory limit can also stop compiling, and
    // LoadOptionsFile retries shorter text only on DoesNotCompile. The status is checked too,
    // since a chunk may survive a refusal and fail later for another reason.
    if (run.m_bMemoryHit && status == LUA_ERRMEM) {
        SDL_Log("%s stopped: it took more than %zu bytes", file, bounds.m_nMemory);
        error = std::string(file) + " took more than " + std::to_string(bounds.m_nMemory) + " bytes";
        return EChunkRun::TooMuchMemory;
    }
    if (!compiled) return EChunkRun::DoesNotCompile;
    if (run.m_bStepsHit) {
        SDL_Log("%s stopped: it ran past %llu steps", file, (unsigned long long)bounds.m_nSteps);
        return EChunkRun::TooManySteps;
    }
    return EChunkRun::Failed;
}
