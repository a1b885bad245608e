#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "support/log_capture.h"

namespace {

bool RunScript(lua_State* L, const char* text) {
    if (luaL_dostring(L, text) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return false;
    }
    return true;
}

std::string Type(lua_State* L, const char* global) {
    lua_getglobal(L, global);
    std::string t = luaL_typename(L, -1);
    lua_pop(L, 1);
    return t;
}

class ScriptStateTest : public testing::Test {
protected:
    void SetUp() override { L = CreateScriptState(); ASSERT_NE(L, nullptr); }
    void TearDown() override {
        lua_close(L);
        g_pScriptState = nullptr;
    }
    lua_State* L = nullptr;
};

}  // namespace

TEST_F(ScriptStateTest, OnlyTheAllowedLibrariesAreOpen) {
    EXPECT_EQ(g_pScriptState, L);
    for (const char* lib : {"table", "string", "bit32", "math", "debug", "_G"}) EXPECT_EQ(Type(L, lib), "table") << lib;
    for (const char* lib : {"io", "os", "package", "coroutine", "require"}) EXPECT_EQ(Type(L, lib), "nil") << lib;
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptStateTest, BootstrapDefinitions) {
    EXPECT_EQ(Type(L, "options"), "table");
    EXPECT_EQ(Type(L, "languages"), "table");
    ASSERT_TRUE(RunScript(L,
                    "SetPrivateProfileString('Program Options', 'Cucumber', '1')\n"
                    "SetPrivateProfileString('Program Options', 'Other', '2')\n"
                    "setLanguageVisible('de_DE')\n"
                    "assert(options['Program Options'].Cucumber == '1')\n"
                    "assert(options['Program Options'].Other == '2')\n"
                    "local l = languages['de_DE']\n"
                    "assert(l[1] == 0 and l[2] == 0 and l[3] == 'de_DE')\n"));
}

TEST_F(ScriptStateTest, PrintLogsEveryArgument) {
    test::LogCapture log;
    ASSERT_TRUE(RunScript(L, "print('hello', 42, {})"));
    EXPECT_TRUE(log.Contains("LPRINT: hello"));
    EXPECT_TRUE(log.Contains("LPRINT: 42"));
    EXPECT_TRUE(log.Contains("Unable to convert arg 3 a table to string"));
}

TEST_F(ScriptStateTest, SectionCallbackRefusesAForeignPointer) {
    test::LogCapture log;
    // A script handing any pointer of its own to the trampoline must not make the engine call it.
    ASSERT_TRUE(RunScript(L, "Hollin_GetSectionCallback(nil, 'k', 'v', nil)"));
    EXPECT_TRUE(log.Contains("no such section walk"));
}

// Outside text runs under a step bound and a memory bound: past either it stops, what ran before
// stays done, and the state goes on as before, without the bounds.
TEST_F(ScriptStateTest, BoundedChunksStopAtTheirBounds) {
    SChunkBounds bounds;
    bounds.m_nSteps = 5'000'000;
    bounds.m_nMemory = 8 << 20;
    struct SCase {
        const char* text;
        EChunkRun run;
        const char* log;  // a line the run logs, or null
    } cases[] = {
        {"before = 1", EChunkRun::Ran, nullptr},
        {"before = 1 this is not a script", EChunkRun::DoesNotCompile, nullptr},
        {"before = 1 error('stop')", EChunkRun::Failed, nullptr},
        {"before = 1 while true do end", EChunkRun::TooManySteps, "test.lua stopped: it ran past 5000000 steps"},
        // A chunk that catches the stop cannot go on: past the bound every step raises.
        {"before = 1 while true do pcall(function() while true do end end) end", EChunkRun::TooManySteps, nullptr},
        {"before = 1 local t = {} while true do t[#t + 1] = {} end", EChunkRun::TooMuchMemory,
         "test.lua stopped: it took more than 8388608 bytes"},
        {"before = 1 local s = 'x' while true do s = s .. s end", EChunkRun::TooMuchMemory, nullptr},
    };
    for (const SCase& c : cases) {
        ASSERT_TRUE(RunScript(L, "before = nil"));
        test::LogCapture log;
        std::string error;
        EXPECT_EQ(RunBoundedChunk(L, c.text, std::strlen(c.text), "@test.lua", 0, bounds, error), c.run) << c.text;
        EXPECT_EQ(lua_gettop(L), 0) << c.text;
        if (c.log) EXPECT_TRUE(log.Contains(c.log)) << c.text;
        if (c.run != EChunkRun::Ran) EXPECT_FALSE(error.empty()) << c.text;
        const bool ran = c.run != EChunkRun::DoesNotCompile;
        lua_getglobal(L, "before");
        EXPECT_EQ(lua_isnil(L, -1), !ran) << c.text;
        lua_pop(L, 1);
    }
    // The bounds are gone: a longer loop and a larger table than either allowed run to their end.
    ASSERT_TRUE(RunScript(L, "local t = {} for i = 1, 2000000 do t[i] = i end"));

    // An environment given: the chunk sees only it.
    lua_newtable(L);
    const char* text = "seen = (print == nil)";
    std::string error;
    EXPECT_EQ(RunBoundedChunk(L, text, std::strlen(text), "=env", -1, bounds, error), EChunkRun::Ran) << error;
    lua_getfield(L, -1, "seen");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 2);
}
