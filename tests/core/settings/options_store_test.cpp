/*
 * Tests the options table kept in the Lua state: getting and setting values, loading settings
 * files, saving through a script function and listing seen movies. The fixture points HOME at a
 * temporary folder before it asks for the home folder, so the settings files are written and read
 * there. A test often goes in on one side and checks on the other, such as script text against the
 * C++ getters, or a file against the log and the table. Whatever a test does, the Lua stack must
 * be empty at its end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <unistd.h>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "core/types/text_string_list.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "rules/rule_book.h"
#include "core/files/user_folders.h"
#include "rules/seen_movies.h"
#include "ui/script_calls/global_script_functions.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Each test gets a fresh script state and a fresh home folder.
class OptionsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", m_home.path().c_str(), 1);
        // Removed so that a value from the session that runs the tests cannot reach them.
        unsetenv("XDG_DOCUMENTS_DIR");
        SetTitleText(CTextString("Options Test"));
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        m_homeFolder = GetHomeFolder().c_str();
        ASSERT_FALSE(m_homeFolder.empty());
        // The catalog's start-up makes the user folder; these tests stand in for it.
        ASSERT_TRUE(CreateDirectoryUtf8(m_homeFolder.c_str()));
    }
    void TearDown() override {
        // This has to come before lua_close, after which L can no longer be asked.
        EXPECT_EQ(lua_gettop(L), 0) << "the store must leave the script stack as it found it";
        lua_close(L);
        // The global would otherwise keep pointing at the closed state.
        g_pScriptState = nullptr;
    }
    // A failing chunk leaves its message on the stack. It is popped here so that the check in
    // TearDown does not report it a second time as a fault of the store.
    void Run(const char* text) {
        if (luaL_dostring(L, text) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    std::string HomeFile(const char* name) const { return m_homeFolder + "/" + name; }

    test::TempDir m_home;
    std::string m_homeFolder;
    lua_State* L = nullptr;
};

// Callback for ForEachOptionInSection. The user pointer must be a std::string of the caller; two
// options append "a=1;b=2;" to it.
void Collect(const char* key, const char* value, void* user) {
    *static_cast<std::string*>(user) += std::string(key) + "=" + value + ";";
}

}  // namespace

TEST_F(OptionsStoreTest, GetSetRemove) {
    EXPECT_EQ(GetOption("New", "Key"), nullptr);
    SetOption("New", "Key", "value");
    ASSERT_NE(GetOption("New", "Key"), nullptr);
    EXPECT_STREQ(GetOption("New", "Key"), "value");
    EXPECT_TRUE(OptionsChanged());

    struct IntCase {
        const char* stored;
        int expected;
    } ints[] = {{"42abc", 42}, {"abc", 0}, {"-7", -7}, {"", 0}};
    // The default of 99 counts only for an absent key. A stored text is read up to its first
    // non-digit, so "42abc" gives 42, while "abc" and the empty text give 0 and not 99.
    for (const IntCase& c : ints) {
        SetOption("Ints", "k", c.stored);
        EXPECT_EQ(GetOptionInt("Ints", "k", 99), c.expected) << c.stored;
    }
    EXPECT_EQ(GetOptionInt("Ints", "absent", 99), 99);

    // A default never replaces a value that is set: Key keeps "value", and only the absent Key2
    // takes "other".
    SetOptionDefault("New", "Key", "other");
    EXPECT_STREQ(GetOption("New", "Key"), "value");
    SetOptionDefault("New", "Key2", "other");
    EXPECT_STREQ(GetOption("New", "Key2"), "other");

    RemoveOption("New", "Key");
    EXPECT_EQ(GetOption("New", "Key"), nullptr);
    RemoveOption("Missing Section", "Key");  // changes nothing, leaves the stack alone
    Run("assert(options['Missing Section'] == nil)");
}

TEST_F(OptionsStoreTest, ValuesTheScriptsStore) {
    // Scripts can put any Lua value in the table. A number reads as its text, 120 as "120", but a
    // boolean reads as absent, and so does any key of a section that is no table.
    Run("options['Graphics'] = {Gamma = 120, Flag = true}; options['NotASection'] = 5");
    EXPECT_STREQ(GetOption("Graphics", "Gamma"), "120");
    EXPECT_EQ(GetOption("Graphics", "Flag"), nullptr);
    EXPECT_EQ(GetOption("NotASection", "x"), nullptr);
    // A section name holding a plain value becomes a section when a key is set in it.
    SetOption("NotASection", "x", "1");
    EXPECT_STREQ(GetOption("NotASection", "x"), "1");
}

TEST_F(OptionsStoreTest, GetOptionTextIsAlwaysTerminated) {
    SetOption("S", "k", "abcdef");
    // Filled with letters so that a missing terminator would show. Of "abcdef" the four bytes take
    // three letters and the zero.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    GetOptionText("S", "k", "dflt", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "abc");
    GetOptionText("S", "absent", "de", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "de");
}

TEST_F(OptionsStoreTest, SectionWalk) {
    SetOption("Walk", "a", "1");
    SetOption("Walk", "b", "2");
    std::string seen;
    ForEachOptionInSection("Walk", Collect, &seen);
    // Lua walks a table in no fixed order, so both orders are right.
    EXPECT_TRUE(seen == "a=1;b=2;" || seen == "b=2;a=1;") << seen;
    std::string none;
    ForEachOptionInSection("Nothing", Collect, &none);
    EXPECT_EQ(none, "");
}

TEST_F(OptionsStoreTest, LegacyImport) {
    test::LogCapture log;
    ASSERT_TRUE(test::WriteFile(HomeFile("Vastel.ini"),
                                "[Program Options]\n"
                                "'Program Options','Maximum Frame Rate','60'\n"
                                "'Graphics','Gamma','120',\n"  // three commas: a fourth nil argument
                                "'Bad','line'\n"
                                "'Inject','k','v'); os = nil; ('x\n"
                                "'Esc','k','it\\'s'\n"));
    // Each line is handled on its own: the faulty ones log a status and an error, yet 'Esc' after
    // them is still imported. The 'Inject' line closes the call early to add statements of its
    // own, and must set nothing.
    LoadOptionsFile("Vastel");
    EXPECT_TRUE(log.Contains("status: 1"));
    EXPECT_TRUE(log.Contains("error: "));
    EXPECT_STREQ(GetOption("Program Options", "Maximum Frame Rate"), "60");
    EXPECT_STREQ(GetOption("Graphics", "Gamma"), "120");
    EXPECT_STREQ(GetOption("Esc", "k"), "it's");
    EXPECT_EQ(GetOption("Bad", "line"), nullptr);
    EXPECT_EQ(GetOption("Inject", "k"), nullptr);
    EXPECT_FALSE(OptionsChanged()) << "imported values are saved with the next change";
}

TEST_F(OptionsStoreTest, SettingsFileRunsAsDataOnly) {
    test::LogCapture log;
    ASSERT_TRUE(test::WriteFile(HomeFile("Vastel.lua"),
                                "#!first line skipped\n"
                                "SetPrivateProfileString('A', 'k', 'v')\n"
                                "evil = (print ~= nil)\n"));
    LoadOptionsFile("Vastel");
    // Status 0 shows that the assignment to evil ran without error. It landed in the environment
    // of the chunk, which is why the global checked next is still nil.
    EXPECT_TRUE(log.Contains("status: 0"));
    EXPECT_STREQ(GetOption("A", "k"), "v");
    Run("assert(evil == nil, 'the settings file reached the globals')");

    // Binary chunks are refused.
    ASSERT_TRUE(test::WriteFile(HomeFile("Vastel.lua"), std::string("\x1bLua\x52\x00", 6)));
    // Cleared so that the status found below can only come from the second load.
    log.Clear();
    LoadOptionsFile("Vastel");
    EXPECT_TRUE(log.Contains("status: 1"));
}

namespace {

std::string Call(const char* key, const char* value) {
    return std::string("SetPrivateProfileString(\"S\", \"") + key + "\", \"" + value + "\")\n";
}

// The keys a to e of section S that are set, as "a=1;b=2;".
std::string SetKeys() {
    // The keys are asked for in a fixed order instead of walking the table, so the result can be
    // compared as one string.
    std::string out;
    for (const char* key : {"a", "b", "c", "d", "e"})
        if (const char* value = GetOption("S", key)) out += std::string(key) + "=" + value + ";";
    return out;
}

}  // namespace

// A settings file that does not run whole keeps what it set before the fault (the calls before a
// syntax error run on their own), and is kept beside the new one as Vastel.lua.bad.
TEST_F(OptionsStoreTest, ABrokenSettingsFileKeepsWhatRanAndLeavesACopy) {
    struct SCase {
        const char* what;
        std::string text;
        const char* kept;
        const char* log;
    } cases[] = {
        {"syntax error", Call("a", "1") + Call("b", "2") + "SetPrivateProfileString(\"S\", \"c\" \"3\")\n" + Call("d", "4"),
         "a=1;b=2;", "error: Vastel.lua:3:"},
        {"cut short inside a call", Call("a", "1") + Call("b", "2") + "SetPrivateProfileString(\"S\", \"c", "a=1;b=2;",
         "unfinished string"},
        {"a broken call over two lines", Call("a", "1") + "SetPrivateProfileString(\"S\",\n\"b\" \"2\")\n" + Call("c", "3"),
         "a=1;", "error: Vastel.lua:3:"},
        {"a stray word", Call("a", "1") + "stray\n" + Call("b", "2"), "a=1;", "error: Vastel.lua:3:"},
        {"a syntax error on the first line", "SetPrivateProfileString(\"S\" \"a\" \"1\")\n" + Call("b", "2"), "",
         "error: Vastel.lua:1:"},
        {"a run error", Call("a", "1") + "nothing()\n" + Call("b", "2"), "a=1;", "attempt to call global 'nothing'"},
        {"a loop", Call("a", "1") + "while true do end\n" + Call("b", "2"), "a=1;", "Vastel.lua stopped: it ran past"},
        {"a heap that grows", Call("a", "1") + "local s = 'x' while true do s = s .. s end\n", "a=1;",
         "Vastel.lua stopped: it took more than"},
        // No string methods: a pattern search would run where no step is counted.
        {"a string method", Call("a", "1") + "local n = ('a'):rep(3)\n" + Call("b", "2"), "a=1;", "rep"},
    };
    const std::string bad = HomeFile("Vastel.lua.bad");
    for (const SCase& c : cases) {
        Run("options = {}");
        // An existing copy is never replaced by a later failure, so without this each case would
        // be compared with the copy of the first one.
        std::remove(bad.c_str());
        ASSERT_TRUE(test::WriteFile(HomeFile("Vastel.lua"), c.text));
        // Made anew for each case, so a message of an earlier case cannot satisfy this one.
        test::LogCapture log;
        LoadOptionsFile("Vastel");
        EXPECT_TRUE(log.Contains("status: 1")) << c.what;
        EXPECT_TRUE(log.Contains(c.log)) << c.what;
        EXPECT_EQ(SetKeys(), c.kept) << c.what;
        EXPECT_EQ(test::ReadFile(bad), c.text) << c.what;
    }
    // Strings share one metatable in the whole state, so taking their methods away for the load
    // affects all scripts until they are put back.
    Run("assert(('a'):rep(2) == 'aa', 'string methods are back')");

    // A second failure keeps the copy of the first; a file that runs whole leaves none.
    const std::string first = test::ReadFile(bad);
    ASSERT_TRUE(test::WriteFile(HomeFile("Vastel.lua"), Call("e", "5") + "again()\n"));
    test::LogCapture log;
    LoadOptionsFile("Vastel");
    EXPECT_TRUE(log.Contains("Vastel.lua.bad keeps the settings file of an earlier failure"));
    EXPECT_EQ(test::ReadFile(bad), first);
    // The call before the fault still counts, although no new copy was made.
    EXPECT_STREQ(GetOption("S", "e"), "5");
    // The old copy goes first, because the check at the end is that a load without a fault makes
    // none.
    std::remove(bad.c_str());
    ASSERT_TRUE(test::WriteFile(HomeFile("Vastel.lua"), Call("a", "1")));
    LoadOptionsFile("Vastel");
    EXPECT_FALSE(test::FileExists(bad));
}

TEST_F(OptionsStoreTest, SaveGoesThroughPrintIniAndKeepsTheOldFileOnFailure) {
    const std::string path = HomeFile("Vastel.lua");
    // The old text serves as a marker: after a failed save it must be unchanged, and
    // OptionsChanged must still be true so that a later save tries again.
    ASSERT_TRUE(test::WriteFile(path, "SetPrivateProfileString('Old', 'k', 'v')\n"));

    // No printIni: nothing is written, the old file stays and the change is still pending.
    SetOption("New", "k", "v");
    SaveOptionsFile();
    EXPECT_EQ(test::ReadFile(path), "SetPrivateProfileString('Old', 'k', 'v')\n");
    EXPECT_TRUE(OptionsChanged());
    EXPECT_FALSE(test::FileExists(path + ".tmp"));

    // A printIni that fails half-way leaves the old file too.
    Run("function printIni(f) error('disk full') end");
    SaveOptionsFile();
    EXPECT_EQ(test::ReadFile(path), "SetPrivateProfileString('Old', 'k', 'v')\n");
    EXPECT_TRUE(OptionsChanged());

    // A printIni that writes through a handle it was not lent writes nothing.
    lua_pushcfunction(L, [](lua_State* L) -> int {
        // lua_touserdata gives null for nil, so isLent(nil) is false while a save has its file
        // open, and isLent(f) is true only for that very handle.
        const bool lent = lua_touserdata(L, 1) == OptionsFileBeingWritten();
        lua_pushboolean(L, lent);
        return 1;
    });
    lua_setglobal(L, "isLent");
    Run("function printIni(f) assert(isLent(f)); assert(not isLent(nil)) end");
    SaveOptionsFile();
    EXPECT_FALSE(OptionsChanged());
    // This printIni returned without an error but wrote nothing. That counts as a finished save,
    // so the old text is gone and the file is empty.
    EXPECT_EQ(test::ReadFile(path), "");
    SaveOptionsFile();  // nothing changed: nothing written
}

// The sample installation's printIni writes a file that a stock interpreter loads back into the same
// table, and that the engine loads back too.
TEST_F(OptionsStoreTest, SampleSettingsFileRoundTripsThroughTheRealInterpreter) {
    RegisterGlobalScriptFunctions();
    const std::string script = test::SourceDir() + "/sample/scripts/includes.lua";
    ASSERT_EQ(luaL_dofile(L, script.c_str()), LUA_OK) << lua_tostring(L, -1);

    SetOption("Program Options", "Maximum Frame Rate", "60");
    // A quote, a backslash and a newline are the characters that would break a quoted Lua string
    // if printIni wrote them as they are.
    SetOption("Program Options", "Font Name", "quote \" and \\ back\nslash");
    SetOption("Window", "x", "-12");
    SetOption("MOVIES", "INTRO", "1");
    SaveOptionsFile();
    ASSERT_FALSE(OptionsChanged());
    const std::string path = HomeFile("Vastel.lua");
    ASSERT_TRUE(test::FileExists(path));

    const std::string dump = HomeFile("dump.lua");
    // The script defines its own SetPrivateProfileString, runs the settings file named by its
    // first argument and prints each option as section|key|value, such as Window|x|-12. The
    // entries are sorted because pairs has no fixed order, and joined with '#' because a value may
    // hold a newline.
    ASSERT_TRUE(test::WriteFile(dump,
                                "options = {}\n"
                                "function SetPrivateProfileString(s, k, v)\n"
                                "  if options[s] == nil then options[s] = {} end\n"
                                "  options[s][k] = v\n"
                                "end\n"
                                "dofile(arg[1])\n"
                                "local names = {}\n"
                                "for s, t in pairs(options) do for k, v in pairs(t) do\n"
                                "  names[#names + 1] = string.format('%s|%s|%s', s, k, v)\n"
                                "end end\n"
                                "table.sort(names)\n"
                                "io.write(table.concat(names, '#'))\n"));
    // The test needs a lua5.2 program on the search path. The quotes keep a path with blanks in
    // one piece.
    const std::string command = "lua5.2 '" + dump + "' '" + path + "'";
    std::string out;
    ASSERT_EQ(test::RunCommand(command, out), 0) << out;
    EXPECT_EQ(out,
              "MOVIES|INTRO|1#"
              "Program Options|Font Name|quote \" and \\ back\nslash#"
              "Program Options|Maximum Frame Rate|60#"
              "Window|x|-12");

    // And the engine reads its own file back.
    Run("options = {}");
    // The table was emptied just before, so the values checked below can only come from the file.
    LoadOptionsFile("Vastel");
    EXPECT_STREQ(GetOption("Program Options", "Font Name"), "quote \" and \\ back\nslash");
    EXPECT_STREQ(GetOption("Window", "x"), "-12");
}

TEST_F(OptionsStoreTest, SeenMoviesAreThoseMarkedThatStillExist) {
    test::TempDir install;
    char oldCwd[4096];
    ASSERT_NE(getcwd(oldCwd, sizeof oldCwd), nullptr);
    // The catalog is started with the temporary install folder as the current one. The old folder
    // is restored at the end, as this one is removed with install.
    ASSERT_EQ(chdir(install.path().c_str()), 0);
    dimmInitRoots();
    ASSERT_TRUE(test::WriteFile(install / "movies/intro.mp4", "x"));
    ASSERT_TRUE(test::WriteFile(install / ("lang/" + std::string(dimmGetLanguage()) + "/movies/langmov.mp4"), "x"));
    // REGMOVIE has no file in this test. This call is all that sets it apart from GONE, which must
    // not be listed.
    dimmFindResource(CResourceName("REGMOVIE"), 1023, true);

    MarkMovieSeen("INTRO");
    MarkMovieSeen("LANGMOV");
    MarkMovieSeen("REGMOVIE");
    MarkMovieSeen("GONE");
    MarkMovieSeen("REDIRECT");
    MarkMovieSeen("NOREDIR");
    // The movie-sound table of the rules redirects a movie that has no file of its own.
    CRuleBook rules;
    // In the OVERRIDE column REDIRECT points to INTRO, which has a file, so REDIRECT is listed
    // under its own name. NOREDIR has a row too, but its '*' names no other movie, and it is left
    // out.
    rules.m_tabMVESND.ParseText("2DA V1.0\n*\n        OVERRIDE SOUND_OVERRIDE\nREDIRECT INTRO    *\nNOREDIR  *        *\n");
    // The rule book is a local object, so the active pointer is reset below before it goes out of
    // scope.
    SetActiveRuleBook(&rules);
    // Being in the section is not enough: "0" and "abc" both read as 0, and "../INTRO" is a path
    // instead of a plain name. None of the three may be listed.
    SetOption("MOVIES", "ZERO", "0");
    SetOption("MOVIES", "TEXT", "abc");
    SetOption("MOVIES", "../INTRO", "1");
    ASSERT_TRUE(test::WriteFile(install / "zero.mp4", "x"));

    CTextStringList* seen = GetSeenMovies();
    // A set makes the order of the list irrelevant, but it would also hide a name that is listed
    // twice.
    std::set<std::string> names;
    // GetNext returns the entry at pos and moves pos on, which is why the loop has no step of its
    // own.
    for (auto pos = seen->GetHeadPosition(); pos != nullptr;) names.insert(seen->GetNext(pos).c_str());
    // The list belongs to the caller.
    delete seen;
    SetActiveRuleBook(nullptr);
    EXPECT_EQ(names, (std::set<std::string>{"INTRO", "LANGMOV", "REGMOVIE", "REDIRECT"}));
    dimmShutdown();
    ASSERT_EQ(chdir(oldCwd), 0);
}
