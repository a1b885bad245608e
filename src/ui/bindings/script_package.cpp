/*
 * Fills a Lua state with the engine's script bindings. OpenScriptPackage runs OpenScriptBindings
 * under lua_pcall; that function makes the type names known, adds constants and classes between
 * BindBeginModule and BindEndModule, and runs the start-up text just before the module is closed.
 * The text starts from the global g_pVastelHollin and calls bound methods, so it depends on the
 * registrations made ahead of it. Two tables drive the repetitive parts: one of type names, one of
 * screen classes with their binders.
 */
#include "ui/bindings/script_package.h"

#include <SDL.h>

#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

// Runs as one chunk, so the order of lines matters: e must be set before the lines that call its
// methods, and game before buttonArray, timer and gameOptions. The first line that raises an error
// ends the chunk: globals assigned above it stay, those below it are not set.
const char kScriptStartupText[] =
    "e = g_pVastelHollin\n"
    "qrm = g_QRM\n"
    "startEngine = e:GetEngineStart()\n"
    "createCharScreen = e:GetEngineCreateChar()\n"
    "characterScreen = e:GetEngineCharacter()\n"
    "connectionScreen = e:GetEngineConnection()\n"
    "mageScreen = e:GetEngineWizSpell()\n"
    "priestScreen = e:GetEnginePriestSpell()\n"
    "worldScreen = e:GetEngineWorld()\n"
    "mapScreen = e:GetEngineMap()\n"
    "worldMapScreen = e:GetEngineWorldMap()\n"
    "journalScreen = e:GetEngineJournal()\n"
    "inventoryScreen = e:GetEngineInventory()\n"
    "optionsScreen = e:GetEngineOptions()\n"
    "multiplayerScreen = e:GetEngineMultiPlayer()\n"
    "chapterScreen = e:GetEngineChapter()\n"
    "loadScreen = e:GetEngineLoad()\n"
    "saveScreen = e:GetEngineSave()\n"
    "storeScreen = e:GetEngineStore()\n"
    "moviesScreen = e:GetEngineMovies()\n"
    "createPartyScreen = e:GetEngineCreateParty()\n"
    "projector = e:GetEngineProjector()\n"
    "mixer = e:GetSoundMixer()\n"
    "game = e:GetObjectGame()\n"
    "cursor = e:GetObjectCursor()\n"
    "buttonArray = game:GetButtonArray()\n"
    "timer = game:GetWorldTimer()\n"
    "gameOptions = game:GetOptions()\n";

namespace {

constexpr const char* kTypeNames[] = {
    "CSoundMixer",       "DWORD",          "CVastelEngine",      "CScreenCreateChar", "CScreenInventory",
    "CScreenCreateParty", "CScreenChapter", "CVelToolTip",        "CLUAConsole",       "CScreenOptions",
    "CScreenStore",      "CScreenWorld",   "CTimerWorld",        "CScreenMovies",     "CHollin",
    "CDuskmantle",       "CScreenCharacter", "CLUACheats",       "CVelGame",          "CScreenMap",
    "CVelButtonArray",   "CScreenStart",   "CScreenLoad",        "CScreenWorldMap",   "CVastelProjector",
    "CPlatform",         "CGameOptions",   "CScreenPriestSpell", "CVelCursor",        "CScreenMultiPlayer",
    "CScreenSave",       "CScreenConnection", "CScreenWizSpell", "CScreenJournal",    "CVastelHollin",
    "CWarp",
};
// Adding or dropping a name means changing this count too, or the build stops.
static_assert(sizeof kTypeNames / sizeof kTypeNames[0] == 36);

// Classes 15 to 32, the screens: those whose functions are still to come with their base alone.
struct SScreenClass {
    const char* m_szName;
    // Null makes OpenScriptBindings add the class under m_szName with CVastelEngine as its base;
    // with a binder present the loop does not use the name.
    void (*m_pBind)(lua_State* L);
};
constexpr SScreenClass kScreenClasses[] = {
    {"CScreenStart", BindStartScreenClass},       {"CScreenCharacter", BindCharacterScreenClass},   {"CScreenStore", BindStoreScreenClass},
    {"CScreenConnection", nullptr},  {"CScreenWizSpell", BindWizSpellScreenClass}, {"CScreenPriestSpell", BindPriestSpellScreenClass},
    {"CScreenWorld", BindWorldScreenClass}, {"CScreenMap", BindMapScreenClass},         {"CScreenWorldMap", BindWorldMapScreenClass},
    {"CScreenJournal", nullptr},     {"CScreenInventory", BindInventoryScreenClass},   {"CScreenOptions", BindOptionsScreenClass},
    {"CScreenMultiPlayer", nullptr}, {"CScreenChapter", BindChapterScreenClass},     {"CScreenLoad", BindLoadScreenClass},
    {"CScreenSave", BindSaveScreenClass}, {"CScreenCreateChar", BindCreateCharClass}, {"CScreenCreateParty", BindCreatePartyScreenClass},
};

}  // namespace

void RegisterScriptTypes(lua_State* L) {
    for (const char* name : kTypeNames) BindRegisterType(L, name);
}

// Has the signature of a lua_CFunction and is meant to be called by Lua, so that a Lua error
// raised in a binder unwinds to the lua_pcall in OpenScriptPackage.
int OpenScriptBindings(lua_State* L) {
    BindOpenRuntime(L);
    RegisterScriptTypes(L);
    BindBeginModule(L);
    BindAddConstant(L, "CVELMORA_WEATHER_TYPE_NOWEATHER", 0);
    BindAddConstant(L, "CVELMORA_WEATHER_TYPE_RAIN", 1);
    BindAddConstant(L, "CVELMORA_WEATHER_TYPE_SNOW", 2);

    BindLuaConsoleClass(L);
    BindLuaCheatsClass(L);
    BindTimerWorldClass(L);
    BindButtonArrayClass(L);
    BindGameClass(L);
    BindHollinClass(L);
    BindVastelHollinClass(L);
    BindWarpClass(L);
    BindVastelEngineClass(L);
    BindApplicationGlobal(L);
    BindDuskmantleClass(L);
    BindGameRulesGlobal(L);
    BindAddConstant(L, "CGAMEOPTIONS_GUIFEEDBACK_LOWEST", 1);
    BindAddConstant(L, "CGAMEOPTIONS_GUIFEEDBACK_LOW", 2);
    BindAddConstant(L, "CGAMEOPTIONS_GUIFEEDBACK_MEDIUM", 3);
    BindAddConstant(L, "CGAMEOPTIONS_GUIFEEDBACK_HIGH", 4);
    // The values run 1, 2, 3, 4 and then 6. No constant is registered for 5, so a script cannot
    // assume that adding one to a level gives the next named level.
    BindAddConstant(L, "CGAMEOPTIONS_GUIFEEDBACK_HIGHEST", 6);
    BindGameOptionsClass(L);
    BindCursorClass(L);
    BindSoundMixerClass(L);
    BindProjectorClass(L);

    for (const SScreenClass& screen : kScreenClasses) {
        if (screen.m_pBind != nullptr) screen.m_pBind(L);
        else BindAddClass(L, screen.m_szName, "CVastelEngine");
    }
    BindToolTipClass(L);
    BindMoviesScreenClass(L);
    BindPlatformClass(L);

    // Its outcome is not inspected: an error leaves no message and undoes no registration.
    const int top = lua_gettop(L);
    // Mode "t" accepts source text only, not a precompiled chunk. The chunk is run only if it
    // compiled.
    if (luaL_loadbufferx(L, kScriptStartupText, std::strlen(kScriptStartupText), "tolua: embedded Lua code", "t") ==
        LUA_OK)
        lua_pcall(L, 0, 0, 0);
    // A failed load or run leaves an error message on the stack. Cutting back to the saved top
    // removes it, so BindEndModule meets the stack as the binders left it.
    lua_settop(L, top);

    BindEndModule(L);
    // Hands Lua the top stack value as the one result; OpenScriptPackage asks for no results, so
    // it is dropped there.
    return 1;
}

void OpenScriptPackage(lua_State* L) {
    if (L == nullptr) return;
    lua_pushcfunction(L, OpenScriptBindings);
    lua_pushstring(L, "VastelLUA");
    // The one argument is the string pushed after the function. On failure lua_pcall leaves a
    // single error value, which must be logged before it is popped.
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
        SDL_Log("LUA ERROR: %s", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}
