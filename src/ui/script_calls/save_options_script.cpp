#include "ui/script_calls/save_options_script.h"

#include <SDL_log.h>

#include <algorithm>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

constexpr int kHookInterval = 1000;
constexpr int kCopyDepth = 8;
constexpr int kCopyEntries = 4096;

struct SBudget {
    lua_Alloc m_original = nullptr;
    void* m_originalData = nullptr;
    // Bytes taken since the run began; frees of older blocks count against it too.
    long long m_nUsed = 0;
    long long m_nLimit = 0;
    long long m_nAllocated = 0;
    bool m_bExceeded = false;
    int m_nSteps = 0;
};

// The state's bounds live in its registry under this key's address while a script runs.
char g_budgetKey;

void* CountingAlloc(void* data, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<SBudget*>(data);
    // oldSize is a type tag, not a size, for a new block.
    const long long before = block != nullptr ? (long long)oldSize : 0;
    const long long growth = (long long)newSize - before;
    if (newSize != 0 && growth > 0 &&
        (budget->m_nUsed + growth > budget->m_nLimit ||
         budget->m_nAllocated + growth > (long long)kSaveOptionsAllocationLimit)) {
        budget->m_bExceeded = true;
        return nullptr;
    }
    void* result = budget->m_original(budget->m_originalData, block, oldSize, newSize);
    if (result != nullptr || newSize == 0) {
        budget->m_nUsed += growth;
        if (growth > 0) budget->m_nAllocated += growth;
    }
    return result;
}

SBudget* Budget(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &g_budgetKey);
    auto* budget = static_cast<SBudget*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return budget;
}

void CountHook(lua_State* L, lua_Debug*) {
    SBudget* budget = Budget(L);
    if (budget == nullptr) return;
    budget->m_nSteps += kHookInterval;
    if (budget->m_nSteps >= kSaveOptionsInstructionLimit) luaL_error(L, "instruction limit reached");
}

// Copies plain data of the table at index from into a new table on top of the stack.
void CopyPlain(lua_State* L, int from, int depth, int& entries) {
    from = lua_absindex(L, from);
    lua_newtable(L);
    const int to = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, from) != 0 && entries < kCopyEntries) {
        const int key = lua_type(L, -2), value = lua_type(L, -1);
        const bool plainKey = key == LUA_TSTRING || key == LUA_TNUMBER || key == LUA_TBOOLEAN;
        if (plainKey && (value == LUA_TSTRING || value == LUA_TNUMBER || value == LUA_TBOOLEAN)) {
            ++entries;
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_rawset(L, to);
        } else if (plainKey && value == LUA_TTABLE && depth < kCopyDepth) {
            ++entries;
            lua_pushvalue(L, -2);
            CopyPlain(L, -2, depth + 1, entries);
            lua_rawset(L, to);
        }
        lua_pop(L, 1);
    }
    // An early end leaves the key on the stack.
    lua_settop(L, to);
}

}  // namespace

bool UIRunSaveOptionsScript(lua_State* L, std::span<const uint8_t> text, const char* chunkName) {
    if (L == nullptr) return false;
    // The stored text keeps its terminating NUL: the script ends there, or the NUL is a syntax error.
    if (const auto nul = std::find(text.begin(), text.end(), uint8_t(0)); nul != text.end())
        text = text.first(size_t(nul - text.begin()));
    const int top = lua_gettop(L);
    SBudget budget;
    budget.m_original = lua_getallocf(L, &budget.m_originalData);
    budget.m_nLimit = (long long)kSaveOptionsMemoryLimit;
    lua_pushlightuserdata(L, &budget);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &g_budgetKey);

    const lua_Hook oldHook = lua_gethook(L);
    const int oldMask = lua_gethookmask(L);
    const int oldCount = lua_gethookcount(L);

    // Strings keep their metatable in the state; without it no string method is reachable.
    lua_pushliteral(L, "");
    const bool hadStringMeta = lua_getmetatable(L, -1) != 0;
    const int stringMeta = lua_gettop(L);
    lua_pushliteral(L, "");
    lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    lua_setallocf(L, CountingAlloc, &budget);
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookInterval);

    bool ok = luaL_loadbufferx(L, reinterpret_cast<const char*>(text.data()), text.size(), chunkName, "t") == LUA_OK;
    int environment = 0;
    if (ok) {
        lua_newtable(L);
        environment = lua_gettop(L);
        lua_pushvalue(L, environment);
        // A main chunk's only upvalue is its environment.
        if (lua_setupvalue(L, environment - 1, 1) == nullptr) lua_pop(L, 1);
        lua_pushvalue(L, environment - 1);
        ok = lua_pcall(L, 0, 0, 0) == LUA_OK;
    }
    if (!ok) SDL_Log("options script %s: %s", chunkName, lua_isstring(L, -1) ? lua_tostring(L, -1) : "failed");

    lua_sethook(L, oldHook, oldMask, oldCount);
    lua_setallocf(L, budget.m_original, budget.m_originalData);
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &g_budgetKey);
    lua_pushliteral(L, "");
    if (hadStringMeta) lua_pushvalue(L, stringMeta);
    else lua_pushnil(L);
    lua_setmetatable(L, -2);
    lua_pop(L, 1);

    if (ok) {
        lua_pushliteral(L, "saveOptions");
        lua_rawget(L, environment);
        if (lua_istable(L, -1)) {
            int entries = 0;
            CopyPlain(L, -1, 1, entries);
            lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
            lua_pushliteral(L, "saveOptions");
            lua_pushvalue(L, -3);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, top);
    return ok;
}
