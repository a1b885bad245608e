/*
 * Brings the game from process start to its main loop, with Lua supplying the engine settings and
 * the final start-up hook. GameMain sets the order: script state, folder roots, engine.lua, the
 * options file, and then the application. Each step leans on the one before, because engine.lua is
 * opened through the roots and may change the title that names the user folder. After the
 * application's Init, all faults found are gathered and shown in one box, and the process ends if
 * there are any. Otherwise an optional test harness and the start-up scripts run in the same
 * shared Lua state before the loop takes over.
 */
#include "app/game_main.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
// C linkage is required for these names to match the libraries' symbols. StartTestHarness
// registers all three.
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "core/files/user_folders.h"
#include "core/app/vastel_hollin.h"
#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "game/vel_game.h"
#include "resources/catalog/mapped_file.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "rules/rule_book.h"
#include "ui/menus/menu_loader.h"
#include "ui/menus/menu_table.h"
#include "ui/script_calls/lua_console.h"
#include "ui/script_calls/ui_script_file.h"

// The value 3 holds unless engine.lua sets a numeric engine_mode.
int g_nEngineMode = 3;

namespace {

// The start screen's menu: the first thing a player sees.
constexpr const char* kFirstScreenMenu = "START";
constexpr int kMenuFileType = 1032;

// The title names the user folder, so an engine name that is not a plain folder name is refused.
bool IsPlainFolderName(const char* name) {
    if (name == nullptr || *name == '\0' || SDL_strcmp(name, ".") == 0 || SDL_strcmp(name, "..") == 0)
        return false;
    // One separator or colon anywhere is enough to refuse the name, so a/b and C: both fail while
    // My Game passes.
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

// The mode "t" accepts source text only, not precompiled chunks. A failed load and a failed run
// each leave one message on the stack, so a single pop restores it for both.
void RunText(lua_State* L, const char* text) {
    if (luaL_loadbufferx(L, text, SDL_strlen(text), "=harness", "t") != LUA_OK ||
        lua_pcall(L, 0, 0, 0) != LUA_OK) {
        SDL_Log("Error [%s]\n", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

}  // namespace

// Returns 0 so that GameMain can return the call directly, which makes 0 its own result as well.
int ShowOutOfMemoryBox() {
    platform::ShowMessageBox(platform::MessageBoxKind::Error, "Fatal Error", "Out of memory - aborting");
    return 0;
}

bool LoadEngineSettings() {
    lua_State* L = g_pScriptState;
    CMappedFile file;
    if (!file.Open("install:/engine.lua")) {
        SDL_Log("can't open engine.lua!!\n");
        SDL_Log("Unable to initialize engine settings");
        return false;
    }
    // A NUL-terminated copy: the mapped view has no terminator of its own.
    CTextString text;
    text.AssignBuffer(static_cast<int>(file.Size()), reinterpret_cast<const char*>(file.Data()));
    // The mapping can go before the script runs, because the text now holds its own copy.
    file.Close();
    std::string error;
    const EChunkRun run = RunBoundedChunk(L, text.c_str(), static_cast<size_t>(text.GetLength()), "@engine.lua", 0,
                                          SChunkBounds::ForText(static_cast<size_t>(text.GetLength())), error);
    if (run != EChunkRun::Ran) {
        SDL_Log("Unable to initialize engine settings");
        // A stop at a bound has logged its own line.
        if (run == EChunkRun::Failed || run == EChunkRun::DoesNotCompile) SDL_Log("%s", error.c_str());
        // A file that stopped part-way keeps what it set before: its engine name still names the
        // user folder that holds the player's settings.
        if (run == EChunkRun::DoesNotCompile) return false;
    }
    // lua_isstring also accepts numbers, and lua_tostring converts them, so engine_name = 7 gives
    // the title 7.
    lua_getglobal(L, "engine_name");
    if (lua_isstring(L, -1)) {
        const char* name = lua_tostring(L, -1);
        if (IsPlainFolderName(name))
            SetTitleText(CTextString(name));
        else
            SDL_Log("engine_name \"%s\" cannot name the user folder; keeping \"%s\"", name,
                    GetTitleText().c_str());
    }
    lua_getglobal(L, "engine_mode");
    // lua_isnumber accepts numeric strings too, so "2" sets the mode to 2. Anything else leaves
    // the current mode alone.
    if (lua_isnumber(L, -1)) g_nEngineMode = ScriptNumberToInt(lua_tonumber(L, -1));
    // Clears the entire stack and not just the two globals, so callers must keep nothing on it
    // across this function.
    lua_settop(L, 0);
    return run == EChunkRun::Ran;
}

void StartTestHarness() {
    lua_State* L = g_pScriptState;
    // Leaves the package table on the stack. Entries in its preload table let require find the
    // three built-in libraries by name without searching for files; the later pop removes both
    // tables.
    luaL_requiref(L, LUA_LOADLIBNAME, luaopen_package, 1);
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    lua_pushcfunction(L, luaopen_lpeg);
    lua_setfield(L, -2, "lpeg");
    lua_pop(L, 2);

    RegisterTestHarnessFunctions(L);
    RunText(L, "io = {output = function() end}");
    RunText(L, "os = {getenv = function(arg) return nil end}");

    // The folder is handed over as a string value, never pasted into script text.
    CTextString root;
    // With the variable set to /work, the script is /work/cucumber.lua; without it, the tests
    // folder under the home folder is used.
    const char* env = SDL_getenv("CUCUMBER_TEST_ROOT");
    if (env != nullptr) {
        root = env;
        root += "/";
    } else {
        root = GetHomeFolder();
        root += "/tests/";
    }
    lua_pushstring(L, root.c_str());
    lua_setglobal(L, "contentPath");
    CTextString script = root + "cucumber.lua";
    if (luaL_loadfilex(L, script.c_str(), "t") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        // A Lua error value can be any type, and lua_tostring gives null for a table, so only
        // strings are logged. The value is popped either way.
        if (lua_type(L, -1) == LUA_TSTRING) SDL_Log("Error [%s]\n", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

// Gathers faults instead of stopping at the first, so the player sees them together. An empty
// result means start-up may go on.
std::vector<std::string> FindStartupFaults(const CVastelHollin& app) {
    std::vector<std::string> faults;
    if (UIFindMenu(kFirstScreenMenu, 0, 0) == nullptr) {
        const CResource* menu = dimmFindResource(CResourceName("UI"), kMenuFileType, false);
        const std::string file = std::string("UI.") + dimmTypeToExtension(kMenuFileType);
        const std::string& error = UIMenuLoadError();
        // Tells three cases apart: no menu resource at all, one that did not parse, and one that
        // parsed but lacks the START menu.
        if (menu == nullptr) {
            const char* index = dimmGetKeyFileProblem();
            faults.push_back(file + " is missing: " +
                             (index[0] != '\0' ? std::string(index) : "no folder holds it and the archive index does not list it"));
        } else if (!menu->m_bParsed) {
            faults.push_back(file + " " + error);
        } else {
            faults.push_back(file + " holds no menu " + kFirstScreenMenu + (error.empty() ? std::string() : ": " + error));
        }
    }
    for (const std::string& script : UIScriptFileFailures()) faults.push_back(script);
    // Without a game object there is no rule book to ask, and the table faults are skipped.
    if (const CVelGame* game = app.GetGame())
        for (const std::string& table : game->GetRuleBook().GetTableFaults()) faults.push_back(table);
    return faults;
}

// Does not return: once the box is closed the process ends with status 1.
void EndFailedStartup(const std::vector<std::string>& faults) {
    std::string text = "The game cannot start:";
    for (const std::string& fault : faults) text += "\n" + fault;
    platform::ShowMessageBox(platform::MessageBoxKind::Error, GetTitleText().c_str(), text.c_str());
    std::exit(1);
}

int GameMain(int argc, char** argv) {
    // Sound is optional: without an audio device the engine runs silently.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) SDL_Log("SDL_Init: %s", SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) SDL_Log("No audio: %s", SDL_GetError());
    // A title has to exist before engine.lua runs, since a missing or refused engine_name keeps
    // this one.
    SetTitleText(CTextString(kDefaultTitle));
    if (CreateScriptState() == nullptr) return ShowOutOfMemoryBox();
    dimmInitRoots();
    LoadEngineSettings();
    // Comes after the engine settings because the title decides which user folder is used.
    LoadOptionsFile("Vastel");
    if (const char* support = GetOption("Program Options", "Support Address")) platform::SetCrashSupportAddress(support);

    // Never destroyed: the process ends inside the application's exit operation.
    CVastelHollin* app = new CVastelHollin(argc, argv);
    app->Init();
    // A start-up that cannot show its first screen says why and ends, rather than run on black.
    const std::vector<std::string> faults = FindStartupFaults(*app);
    if (!faults.empty()) EndFailedStartup(faults);
    if (GetOptionInt("Program Options", "Cucumber", 0) != 0) {
        StartTestHarness();
        app->m_bTestMode = 1;
        app->m_bDrawShotsOnly = GetOptionInt("Program Options", "Cucumber Shots Only", 0) != 0 ? 1 : 0;
    }
    RunConsoleAutoScript();

    lua_State* L = g_pScriptState;
    // If onInitComplete is not defined, the call fails like any other script error: it is logged
    // and the game continues.
    lua_getglobal(L, "onInitComplete");
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        SDL_Log("Error calling onInitComplete()");
        if (const char* error = lua_tostring(L, -1)) SDL_Log("Error: %s", error);
        lua_pop(L, 1);
    }
    // Touch reaches the engine only as mouse events unless the touch interface is on.
    if (!app->IsTouchUI()) {
        SDL_EventState(SDL_FINGERMOTION, SDL_IGNORE);
        SDL_EventState(SDL_FINGERUP, SDL_IGNORE);
        SDL_EventState(SDL_FINGERDOWN, SDL_IGNORE);
    }
    return app->RunMainLoop();
}
