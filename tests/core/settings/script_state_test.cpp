#include <gtest/gtest.h>

#include <SDL.h>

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
