/*
 * Feeds option scripts to UIRunSaveOptionsScript on a live Lua state and checks what the shared
 * globals hold afterwards. SetUp plants two known globals, Run hands a script over as raw bytes,
 * and Eval reads an expression back as text, so a test compares the state before and after a run.
 * A script that succeeds replaces saveOptions with its data and touches nothing else that is
 * looked at; one that fails leaves both planted globals as they were.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/script_calls/save_options_script.h"

namespace {

// A real state as the engine makes it, with every library the UI has.
class SaveOptionsScriptTest : public testing::Test {
protected:
    void SetUp() override {
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        Do("marker = 7 saveOptions = 'before'");
    }
    void TearDown() override {
        lua_close(L);
        g_pScriptState = nullptr;
    }
    void Do(const std::string& text) {
        if (luaL_dostring(L, text.c_str()) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    std::string Eval(const std::string& expression) {
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
            // The message belongs to the Lua state, so it is copied before the pop leaves it open
            // to collection.
            const std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        const std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    bool Run(const std::string& text) {
        // The length goes with the bytes, so a NUL inside the text reaches the function instead of
        // cutting the script short here.
        const bool ok = UIRunSaveOptionsScript(L, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                               "options");
        EXPECT_EQ(lua_gettop(L), 0);
        return ok;
    }

    lua_State* L = nullptr;
};

TEST_F(SaveOptionsScriptTest, APlainScriptGivesSaveOptionsAsData) {
    EXPECT_TRUE(Run("local zoom = 45 * 2\n"
                    "saveOptions = { zoom = zoom, party = { 'a', 'b' }, on = true, f = function() end }\n"
                    "marker = 99"));
    EXPECT_EQ(Eval("saveOptions.zoom"), "90");
    EXPECT_EQ(Eval("#saveOptions.party"), "2");
    EXPECT_EQ(Eval("saveOptions.on"), "true");
    EXPECT_EQ(Eval("saveOptions.f"), "nil") << "functions are not data";
    EXPECT_EQ(Eval("marker"), "7") << "its other globals stay in its own environment";
}

// The 41 counts 26 characters of script, the NUL and 14 characters behind it. That tail would not
// compile, so success shows it was left unparsed.
TEST_F(SaveOptionsScriptTest, TheSavedTextEndsAtItsTerminatingNul) {
    // A save stores the text with its NUL; what follows it is not read.
    EXPECT_TRUE(Run(std::string("saveOptions = { zoom = 3 }\0marker = 5 ???", 41)));
    EXPECT_EQ(Eval("saveOptions.zoom"), "3");
}

TEST_F(SaveOptionsScriptTest, HostileScriptsEndWithinTheirBoundsAndChangeNothing) {
    const char* scripts[] = {
        "saveOptions = {} os.exit(3)",
        "saveOptions = {} io.open('/tmp/velmora_options_probe', 'w')",
        "saveOptions = {} debug.sethook()",
        "saveOptions = {} require('os')",
        "saveOptions = {} marker = ('x'):rep(10)",
        "saveOptions = {} while true do end",
        "saveOptions = {} local function f() return f() + 1 end f()",
        "saveOptions = {} local s = 'x' while true do s = s .. s end",
        // Under the memory bound, but copying the text anew each step.
        "saveOptions = {} local s = 'x' while true do s = s .. 3 end",
        "saveOptions = {} local t = {} for i = 1, 1e9 do t[i] = i end",
        "\x1bLua binary",
        "saveOptions = {",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        EXPECT_FALSE(Run(script));
        // The scripts that compile assign saveOptions before they fail, so the old value shows
        // that a half-finished result is dropped.
        EXPECT_EQ(Eval("saveOptions"), "before");
        EXPECT_EQ(Eval("marker"), "7");
        EXPECT_EQ(Eval("type(string.rep)"), "function");
        EXPECT_EQ(Eval("('ab'):upper()"), "AB") << "string methods come back";
    }
}

}  // namespace
