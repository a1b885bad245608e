/*
 * Runs the engine's start-up steps at two levels. The fixture tests call single steps in the test
 * process, in a temporary working folder and on a new Lua state, then compare the title, the mode,
 * Lua globals and log lines. The last test fills a whole installation folder, starts the built
 * executable through a shell and reads the order of the steps from its printed output. The
 * in-process steps share process-wide state (working folder, title, mode, script state, an
 * environment variable), so the fixture sets it before a test and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "app/game_main.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "core/files/user_folders.h"
#include "resources/catalog/resource_catalog.h"
#include "support/log_capture.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Start-up steps run in a fresh installation folder (the working folder) with a fresh script state.
class StartUpTest : public testing::Test {
protected:
    // The old working folder is saved before the change because TearDown has to leave m_install
    // again: gtest destroys the fixture, and m_install with it, only after TearDown returns. The
    // title and mode set here are the values EngineSettingsCases expects when a script changes
    // neither.
    void SetUp() override {
        ASSERT_NE(getcwd(m_oldCwd, sizeof m_oldCwd), nullptr);
        ASSERT_EQ(chdir(m_install.path().c_str()), 0);
        SetTitleText(CTextString("Velmora Engine - Ashcrest"));
        g_nEngineMode = 3;
        ASSERT_NE(CreateScriptState(), nullptr);
        dimmInitRoots();
    }
    void TearDown() override {
        dimmShutdown();
        lua_close(g_pScriptState);
        // lua_close frees the state but leaves the pointer as it was; clearing it keeps a freed
        // state from being used.
        g_pScriptState = nullptr;
        SetTitleText(CTextString("Velmora Engine - Ashcrest"));
        g_nEngineMode = 3;
        // The harness test with its own root folder sets this variable; left in place, it would
        // also reach the home folder test, which runs without it.
        unsetenv("CUCUMBER_TEST_ROOT");
        ASSERT_EQ(chdir(m_oldCwd), 0);
    }
    // Answers a global as text, or its type name ("nil", "function") when it is neither a string
    // nor a number; lua_isstring accepts numbers too. The text is copied before the pop, since Lua
    // guarantees the pointer only while the value is on the stack.
    std::string Global(const char* name) {
        lua_getglobal(g_pScriptState, name);
        std::string text = lua_isstring(g_pScriptState, -1) ? lua_tostring(g_pScriptState, -1)
                                                             : luaL_typename(g_pScriptState, -1);
        lua_pop(g_pScriptState, 1);
        return text;
    }

    test::TempDir m_install;
    char m_oldCwd[4096];
};

}  // namespace

TEST_F(StartUpTest, EngineSettingsCases) {
    // What the rows fix: a number serves as a name (42 becomes "42") and a numeric string as a
    // mode; 1.9 is cut to 1 and 1e100 ends at the largest 32-bit int. A table, a non-numeric
    // string or a name with a slash leaves the default. 'Broken' never becomes the title because a
    // syntax error stops the file before its first statement runs, unlike 'Partial', which fails
    // while running.
    struct Case {
        const char* script;  // null: no engine.lua at all
        bool ok;
        const char* title;
        int mode;
    } cases[] = {
        {nullptr, false, "Velmora Engine - Ashcrest", 3},
        {"engine_name = 42\nengine_mode = '3'\n", true, "42", 3},
        {"engine_name = 'My Game'\nengine_mode = 1.9\n", true, "My Game", 1},
        {"engine_mode = 2\n", true, "Velmora Engine - Ashcrest", 2},
        {"engine_name = {}\nengine_mode = 'x'\n", true, "Velmora Engine - Ashcrest", 3},
        {"engine_name = 'Broken'\nthis is not a script\n", false, "Velmora Engine - Ashcrest", 3},
        {"error('stop')\n", false, "Velmora Engine - Ashcrest", 3},
        {"engine_name = '../escape'\n", true, "Velmora Engine - Ashcrest", 3},
        {"engine_name = 'a/b'\n", true, "Velmora Engine - Ashcrest", 3},
        {"engine_mode = 1e100\n", true, "Velmora Engine - Ashcrest", 2147483647},
        // A file that stops part-way keeps what it set before: the name still finds the user folder.
        {"engine_name = 'Partial'\nerror('stop')\nengine_mode = 1\n", false, "Partial", 3},
        {"engine_name = 'Looping'\nengine_mode = 2\nwhile true do end\n", false, "Looping", 2},
        {"engine_name = 'Growing'\nlocal s = 'x' while true do s = s .. s end\n", false, "Growing", 3},
    };
    for (const Case& c : cases) {
        SetTitleText(CTextString("Velmora Engine - Ashcrest"));
        g_nEngineMode = 3;
        lua_close(g_pScriptState);  // globals of an earlier case must not carry over
        ASSERT_NE(CreateScriptState(), nullptr);
        // The result is ignored on purpose: in the first round there is no file to remove.
        std::remove((m_install / "engine.lua").c_str());
        if (c.script != nullptr) ASSERT_TRUE(test::WriteFile(m_install / "engine.lua", c.script));
        test::LogCapture log;
        EXPECT_EQ(LoadEngineSettings(), c.ok) << (c.script ? c.script : "(none)");
        EXPECT_STREQ(GetTitleText().c_str(), c.title) << (c.script ? c.script : "(none)");
        EXPECT_EQ(g_nEngineMode, c.mode) << (c.script ? c.script : "(none)");
        // The settings step must leave the Lua stack empty on failure as well, with no error
        // message left behind.
        EXPECT_EQ(lua_gettop(g_pScriptState), 0);
        if (!c.ok) EXPECT_TRUE(log.Contains("Unable to initialize engine settings"));
        // Picks the two scripts that never end by themselves: an empty loop, and a string that
        // doubles each round (2^30 characters after 30 rounds). Both must be stopped and logged,
        // or this test would hang.
        if (c.script != nullptr && std::string(c.script).find("while") != std::string::npos)
            EXPECT_TRUE(log.Contains("engine.lua stopped: it ")) << c.script;
        if (c.script == nullptr) EXPECT_TRUE(log.Contains("can't open engine.lua!!"));
    }
    // Without engine.lua the user folder is named after the built-in title.
    SetTitleText(CTextString("Velmora Engine - Ashcrest"));
    std::remove((m_install / "engine.lua").c_str());
    LoadEngineSettings();
    const std::string home = GetHomeFolder().c_str();
    // 26 is the slash plus the 25 characters of the title.
    EXPECT_EQ(home.substr(home.size() - 26), "/Velmora Engine - Ashcrest");
}

// The harness script checks its own surroundings with asserts before it prints. If a module fails
// to load, or io.output or os.getenv answers something, the print is never reached and the log
// check below fails. lpeg.match answers the position after the match, so 'ab' in 'abc' gives 3.
TEST_F(StartUpTest, TestHarnessFromTheRootFolder) {
    EXPECT_EQ(Global("contentPath"), "nil");
    EXPECT_EQ(Global("package"), "nil");
    test::TempDir root;
    // The root holds a quote and a bracket: it is handed over as a value, never pasted into script text.
    const std::string folder = root / "it's ]] here";
    ASSERT_TRUE(test::WriteFile(folder + "/cucumber.lua",
                                "local lpeg = require('lpeg')\n"
                                "local socket = require('socket.core')\n"
                                "local mime = require('mime.core')\n"
                                "assert(lpeg.match(lpeg.P('ab'), 'abc') == 3)\n"
                                "assert(type(socket.gettime) == 'function' and type(mime.b64) == 'function')\n"
                                "assert(io.output() == nil and os.getenv('HOME') == nil)\n"
                                "print('harness at ' .. contentPath)\n"
                                "function tick_cucumber() end\n"));
    setenv("CUCUMBER_TEST_ROOT", folder.c_str(), 1);
    test::LogCapture log;
    StartTestHarness();
    // The variable was set without a trailing slash; contentPath must have one.
    EXPECT_TRUE(log.Contains("LPRINT: harness at " + folder + "/")) << "harness output missing";
    EXPECT_EQ(Global("tick_cucumber"), "function");
    EXPECT_EQ(lua_gettop(g_pScriptState), 0);
}

TEST_F(StartUpTest, TestHarnessFromTheHomeFolderAndItsErrors) {
    const std::string home = GetHomeFolder().c_str();
    // The path is printed before the error is raised, so one run shows both the folder used and
    // how a failing harness is reported.
    ASSERT_TRUE(test::WriteFile(home + "/tests/cucumber.lua", "print(contentPath)\nerror('boom')\n"));
    test::LogCapture log;
    StartTestHarness();
    EXPECT_TRUE(log.Contains("LPRINT: " + home + "/tests/"));
    EXPECT_TRUE(log.Contains("Error ["));
    EXPECT_TRUE(log.Contains("boom"));
    EXPECT_EQ(lua_gettop(g_pScriptState), 0);
}

// The real executable in an installation folder of its own: start-up runs its steps in order.
TEST(StartUpProcess, RunsInAnInstallationFolder) {
    test::TempDir install;
    test::TempDir home;
    ASSERT_TRUE(test::WriteFile(install / "engine.lua", "engine_name = 'Start Test'\nengine_mode = 3\n"));
    // The folder name has to equal engine_name above: the options are found only if engine.lua was
    // read first.
    ASSERT_TRUE(test::WriteFile(home / "Documents/Start Test/Vastel.lua",
                                "SetPrivateProfileString('Program Options', 'Cucumber', '1')\n"));
    // The harness ends the program at its first frame.
    ASSERT_TRUE(test::WriteFile(install / "tests/cucumber.lua",
                                "print('cucumber loaded: ' .. contentPath)\n"
                                "function tick_cucumber() Velmora_ShutdownGame() end\n"));
    ASSERT_TRUE(test::WriteFile(install / "luaAuto.cfg", "print('auto-run file')\n"));
    // The first screen's menu and the UI scripts the catalog's start-up runs: without them the
    // start-up ends.
    ASSERT_TRUE(test::WriteFile(install / "override/UI.menu", "menu\n{\n\tname 'START'\n\tlabel\n\t{\n\t\tarea 0 0 10 10\n\t}\n}\n"));
    ASSERT_TRUE(test::WriteFile(install / "override/includes.lua", "-- nothing to set up\n"));
    // The window's back end builds its programs from the sample's shaders.
    std::filesystem::create_directories(install / "override");
    // Only the shaders are copied, so UI.menu and includes.lua stay the small ones written above.
    for (const auto& entry : std::filesystem::directory_iterator(test::SourcePath("/sample/override")))
        if (entry.path().extension() == ".glsl")
            std::filesystem::copy_file(entry.path(), install / ("override/" + entry.path().filename().string()));
    // timeout ends a hanging program with a non-zero status. The variables are given through env,
    // so the preload applies to the engine and not to the shell, and 2>&1 puts both output streams
    // into the one text that is searched.
    const std::string command = "cd '" + install.path() + "' && timeout 60 env HOME='" + home.path() +
                                "' CUCUMBER_TEST_ROOT='" + install.path() + "/tests' SDL_VIDEODRIVER=offscreen " +
                                "LD_PRELOAD='" + test::MesaPreload() + "' '" +
                                test::BinaryDir() + "/velmora' 2>&1";
    std::string out;
    const int status = test::RunCommand(command, out);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    const size_t loaded = out.find("status: 0");
    const size_t harness = out.find("LPRINT: cucumber loaded: " + install.path() + "/tests/");
    const size_t autorun = out.find("LPRINT: auto-run file");
    // No script written here defines onInitComplete, so the failing call's message marks the
    // moment of that step.
    const size_t init = out.find("Error calling onInitComplete()");
    // These checks are needed beside the order checks: npos is the largest size_t, so a missing
    // last line would still satisfy EXPECT_LT(autorun, init).
    EXPECT_NE(loaded, std::string::npos) << out;
    EXPECT_NE(harness, std::string::npos) << out;
    EXPECT_NE(autorun, std::string::npos) << out;
    EXPECT_NE(init, std::string::npos) << out;
    EXPECT_LT(loaded, harness);
    EXPECT_LT(harness, autorun);
    EXPECT_LT(autorun, init);
}
