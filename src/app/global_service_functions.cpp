// The global script functions on texts and strings, the options, keys and files, the log, the
// clocks, the game options and the game's variables, sounds and movies.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string_list.h"
#include "game/vel_game.h"
#include "media/text/font.h"
#include "resources/catalog/resource_catalog.h"
#include "media/movie/resource_movie.h"
#include "resources/names/resource_name.h"
#include "resources/names/variable_hash.h"
#include "screens/front_end/vastel_projector.h"
#include "resources/text/string_table.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/script_arguments.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int kMovieType = 1023;
// The interface hidden for a cut scene that keeps the zoom.
constexpr int32_t kStateCutsceneNoZoom = 0x3016E;
// The engine's update rate as set at start, by which the game ticks are counted for the scripts.
constexpr uint32_t kUpdateRate = 30;

// Calls the global function with the text, protected; false (nothing logged) when it fails, the
// error message then in `error`.
bool CallGlobal(lua_State* L, const char* function, const char* argument, CTextString& error) {
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, function);
    int count = 0;
    if (argument != nullptr) {
        lua_pushstring(L, argument);
        count = 1;
    }
    const bool ok = lua_pcall(L, count, 0, 0) == LUA_OK;
    if (!ok) error = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tostring(L, -1) : "";
    lua_settop(L, top);
    return ok;
}

// ---- texts and strings ----

// Velmora_FetchString (reference, upper-case flag).
int Velmora_FetchString(lua_State* L) {
    const int32_t reference = ScriptArgInt(L, 1);
    const bool upper = ScriptArgInt(L, 2) != 0;
    {
        CTextString text = FetchString(reference);
        if (upper) text.MakeUpperUtf8();
        lua_pushstring(L, text.c_str());
    }
    return 1;
}

int Velmora_SetToken(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    const char* text = ScriptArgText(L, 2);
    if (name == nullptr || g_pVastelHollin == nullptr) return 0;
    g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(name) = CTextString(text != nullptr ? text : "");
    return 0;
}

// Velmora_GetContentHeight (font, width, text, point size, indent, use font zoom).
int Velmora_GetContentHeight(lua_State* L) {
    const char* fontName = ScriptArgText(L, 1);
    const int32_t width = ScriptArgInt(L, 2);
    const char* text = ScriptArgText(L, 3);
    const int64_t point = ScriptArgInt(L, 4);
    const bool indent = ScriptArgInt(L, 5) != 0;
    const bool useZoom = ScriptArgInt(L, 6) == 1;
    int height = 0;
    if (fontName != nullptr && text != nullptr) {
        CFont font;
        font.Load(fontName);
        int64_t size = point;
        if (useZoom && Game() != nullptr) size = point * Game()->GetOptions().m_nZoom / 100;
        if (CFontFace* face = font.GetFace())
            height = CFont::MeasureTextHeight(face, width, text, int(size > 1000 ? 1000 : size < 0 ? 0 : size), indent,
                                              false);
    }
    lua_pushinteger(L, height);
    return 1;
}

// Velmora_SetLanguage (code, subtitles flag): only a language the catalog found at start is taken;
// any other code changes nothing, so a script cannot name a folder of its choice.
int Velmora_SetLanguage(lua_State* L) {
    const char* code = ScriptArgText(L, 1);
    const int32_t subtitles = ScriptArgInt(L, 2);
    const char* found = dimmFindLanguage(code);
    if (found == nullptr) {
        SDL_Log("Velmora_SetLanguage: no language \"%s\"", code != nullptr ? code : "");
        return 0;
    }
    char language[16];
    SDL_snprintf(language, sizeof language, "%s", found);
    char flag[16];
    SDL_snprintf(flag, sizeof flag, "%d", subtitles);
    SetOption("Language", "Text", language);
    SetOption("Program Options", "Display Subtitles", flag);
    dimmSetLanguage(language);
    if (g_pVastelHollin != nullptr) g_pVastelHollin->LoadStrings();
    UIRunScriptFile("L_en_US");
    UIRetranslateMenus();
    CTextString error;
    if (!CallGlobal(L, "updateTokens", nullptr, error)) {
        SDL_Log("Error calling updateTokens()");
        SDL_Log("Error: %s", error.c_str());
    }
    return 0;
}

// ---- options, keys and files ----

int Velmora_GetINIValue(lua_State* L) {
    const char* section = ScriptArgText(L, 1);
    const char* key = ScriptArgText(L, 2);
    const int32_t fallback = ScriptArgInt(L, 3);
    lua_pushinteger(L, section != nullptr && key != nullptr ? GetOptionInt(section, key, fallback) : fallback);
    return 1;
}

// At most 511 characters.
int Velmora_GetINIString(lua_State* L) {
    const char* section = ScriptArgText(L, 1);
    const char* key = ScriptArgText(L, 2);
    const char* fallback = ScriptArgText(L, 3);
    char value[512];
    if (section != nullptr && key != nullptr)
        GetOptionText(section, key, fallback != nullptr ? fallback : "", value, sizeof value);
    else
        SDL_snprintf(value, sizeof value, "%s", fallback != nullptr ? fallback : "");
    lua_pushstring(L, value);
    return 1;
}

int Velmora_SetINIValue(lua_State* L) {
    const char* section = ScriptArgText(L, 1);
    const char* key = ScriptArgText(L, 2);
    const char* value = ScriptArgText(L, 3);
    if (section != nullptr && key != nullptr && value != nullptr) SetOption(section, key, value);
    return 0;
}

int Velmora_RemoveINIEntry(lua_State* L) {
    const char* section = ScriptArgText(L, 1);
    const char* key = ScriptArgText(L, 2);
    if (section != nullptr && key != nullptr) RemoveOption(section, key);
    return 0;
}

int Velmora_GetKeyName(lua_State* L) {
    lua_pushstring(L, SDL_GetKeyName(SDL_Keycode(ScriptArgInt(L, 1))));
    return 1;
}

// Velmora_SetKey (key code, key id): the key id is the slot + 1; an id outside the key bindings
// changes nothing.
int Velmora_SetKey(lua_State* L) {
    const int32_t key = ScriptArgInt(L, 1);
    const int32_t id = ScriptArgInt(L, 2);
    if (id < 1 || id > CVelGame::kKeyBindingCount || Game() == nullptr) return 0;
    Game()->SetKeyBinding(key, id - 1);
    return 0;
}

int Velmora_StartKeybind(lua_State* L) {
    ScriptArgInt(L, 1);
    g_bUiWaitingForKey = 1;
    return 0;
}

int Velmora_StopKeybind(lua_State*) {
    g_bUiWaitingForKey = 0;
    return 0;
}

int Velmora_InKeybind(lua_State* L) {
    lua_pushboolean(L, g_bUiWaitingForKey != 0 ? 1 : 0);
    return 1;
}

// Velmora_GetFilesOfType (extension), from the top: {{name}, {name}, ...} from 1.
int Velmora_GetFilesOfType(lua_State* L) {
    const char* extension = ScriptArgText(L, ScriptArgFromTop(L, 1, 1));
    const int type = extension != nullptr ? dimmExtensionToType(extension) : 0;
    lua_newtable(L);
    if (type == 0) return 1;
    const std::unique_ptr<CTextStringList> names(dimmListResources(type, nullptr));
    int index = 0;
    for (CTextStringList::Position p = names->GetHeadPosition(); p != nullptr;) {
        const CTextString& name = names->GetNext(p);
        lua_createtable(L, 1, 0);
        lua_pushstring(L, name.c_str());
        lua_rawseti(L, -2, 1);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

int Velmora_DoFile(lua_State* L) {
    if (const char* name = ScriptArgText(L, 1)) UIRunScriptFile(name);
    return 0;
}

// Velmora_Log (text): with the application's "Logging On" option the scripts' own log function
// gets the line too.
int Velmora_Log(lua_State* L) {
    const char* text = ScriptArgText(L, 1);
    SDL_Log("LUA: %s\n", text != nullptr ? text : "");
    if (g_pVastelHollin != nullptr && g_pVastelHollin->m_bLoggingOn != 0) {
        CTextString error;
        CallGlobal(L, "log", text != nullptr ? text : "", error);
    }
    return 0;
}

// ---- time ----

int Velmora_GetClockTicks(lua_State* L) {
    lua_pushnumber(L, lua_Number(SDL_GetTicks()));
    return 1;
}

int Velmora_GetFrameCounter(lua_State* L) {
    lua_pushinteger(L, g_pHollin != nullptr ? g_pHollin->m_nFrameCounter : 0);
    return 1;
}

// Game ticks x 2 x the update rate, in 32 unsigned bits.
int Velmora_GetGameTicks(lua_State* L) {
    const uint32_t ticks = Game() != nullptr ? Game()->GetWorldTimer().GetCurrentTime() : 0;
    lua_pushnumber(L, lua_Number(uint32_t(ticks * 2u * kUpdateRate)));
    return 1;
}

// The world clock's time text of the current game time.
int Velmora_GetTimeString(lua_State* L) {
    CTextString text;
    if (CVelGame* game = Game()) text = game->m_worldTimer.FormatTimeString(game->m_worldTimer.m_gameTime, CTimerWorld::kTimeStringText);
    lua_pushstring(L, text.c_str());
    return 1;
}

// ---- the player's notes in the journal ----

// (text): a note at the end of the current chapter.
int Velmora_OnAddUserEntry(lua_State* L) {
    const char* text = ScriptArgText(L, 1);
    if (CVelGame* game = Game(); game != nullptr && text != nullptr) game->m_questLog.AddUserEntry(CTextString(text), -1, 0);
    return 0;
}

// (reference, text): the note's new words; empty ones delete it. Without a text nothing changes.
int Velmora_OnEditUserEntry(lua_State* L) {
    const int32_t reference = ScriptArgInt(L, 1);
    const char* text = ScriptArgText(L, 2);
    if (CVelGame* game = Game(); game != nullptr && text != nullptr) game->m_questLog.EditUserEntry(reference, CTextString(text));
    return 0;
}

// (reference): the entry leaves the journal.
int Velmora_OnRemoveUserEntry(lua_State* L) {
    const int32_t reference = ScriptArgInt(L, 1);
    if (CVelGame* game = Game()) game->m_questLog.RemoveEntry(reference);
    return 0;
}

// ---- the game options and the game ----

// The option value of a boolean is 0 or 1.
int32_t OptionValueArg(lua_State* L, int index) {
    if (lua_isboolean(L, index)) return lua_toboolean(L, index) ? 1 : 0;
    return ScriptArgInt(L, index);
}

// Velmora_GetOption (id, group): the options screens' value; without a game the id.
int Velmora_GetOption(lua_State* L) {
    const int32_t id = ScriptArgInt(L, 1);
    const int32_t group = ScriptArgInt(L, 2);
    lua_pushinteger(L, Game() != nullptr ? Game()->GetOptions().GetOption(id, group) : id);
    return 1;
}

// Velmora_ChangeOption (id, value, group).
int Velmora_ChangeOption(lua_State* L) {
    const int32_t id = ScriptArgInt(L, 1);
    const int32_t value = OptionValueArg(L, 2);
    const int32_t group = ScriptArgInt(L, 3);
    if (Game() != nullptr) Game()->GetOptions().ChangeOption(id, value, group);
    return 0;
}

// Velmora_OnRest (): the party rests where it stands, ten hit points a rest, the movie shown.
int Velmora_OnRest(lua_State*) {
    if (CVelGame* game = Game()) game->RestParty(255, 10, 0, 1, 0);
    return 0;
}

// Velmora_GetScriptVarInt (name): the game's global variable, 0 when absent.
int Velmora_GetScriptVarInt(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    CVelGame* game = Game();
    // A look-up that adds nothing for an absent name.
    const CVariableRecord* variable =
        name != nullptr && game != nullptr && game->m_globalVariables ? game->m_globalVariables->Find(name) : nullptr;
    lua_pushinteger(L, variable != nullptr ? variable->m_nValue : 0);
    return 1;
}

// The chapter variable, -1 when the game has none.
int Velmora_GetMaxChapterPage(lua_State* L) {
    CVelGame* game = Game();
    const CVariableRecord* chapter =
        game != nullptr && game->m_globalVariables ? game->m_globalVariables->Find("CHAPTER") : nullptr;
    lua_pushinteger(L, chapter != nullptr ? chapter->m_nValue : -1);
    return 1;
}

// The two interface states of a cut scene: the interface hidden with and without the zoom.
int Velmora_GetInCutsceneMode(lua_State* L) {
    const CVelGame* game = Game();
    const int32_t state = game != nullptr ? game->m_nInterfaceState : -1;
    lua_pushboolean(L, state == CVelGame::kStateInterfaceHidden || state == kStateCutsceneNoZoom);
    return 1;
}

// ---- sounds and movies ----

int Velmora_PlaySound(lua_State* L) {
    if (const char* name = ScriptArgText(L, 1)) PlayInterfaceSound(name);
    return 0;
}

// Velmora_PlayMovie (movie, Movie item): the item's movie is released and the new one demanded.
int Velmora_PlayMovie(lua_State* L) {
    const char* movieName = ScriptArgText(L, 1);
    const char* itemName = ScriptArgText(L, 2);
    if (movieName == nullptr) return 0;
    CUIMenuItem* item = UILookupItem(itemName);
    if (item == nullptr || item->m_nKind != kUIItemMovie) return 0;
    auto* movie = dynamic_cast<CResourceMovie*>(dimmFindResource(CResourceName(movieName), kMovieType, false));
    if (movie == nullptr) return 0;
    if (item->m_pMovie != nullptr) dimmReleaseData(item->m_pMovie);
    movie->Demand();
    movie->SetDrawModeFlag(false);
    movie->SetLooping(item->m_bLoop != 0);
    item->m_pMovie = movie;
    return 0;
}

// The movie screen's movie while it is the active screen and plays one; else nil.
int Velmora_GetCurrentMovie(lua_State* L) {
    CVastelProjector* projector = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineProjector() : nullptr;
    const bool playing = projector != nullptr && g_pVastelHollin->GetActiveEngine() == projector &&
                         !projector->m_playing.View().empty();
    if (!playing) {
        lua_pushnil(L);
        return 1;
    }
    const std::string name(projector->m_playing.View());
    lua_pushstring(L, name.c_str());
    return 1;
}

int Velmora_LaunchURL(lua_State* L) {
    ScriptArgText(L, 1);
    return 0;
}

// The functions of panels this interface has no use for.
int Velmora_Nothing(lua_State*) { return 0; }

const luaL_Reg kServiceFunctions[] = {
    {"Velmora_FetchString", Velmora_FetchString},
    {"Velmora_SetToken", Velmora_SetToken},
    {"Velmora_GetContentHeight", Velmora_GetContentHeight},
    {"Velmora_SetLanguage", Velmora_SetLanguage},
    {"Velmora_GetINIValue", Velmora_GetINIValue},
    {"Velmora_GetINIString", Velmora_GetINIString},
    {"Velmora_SetINIValue", Velmora_SetINIValue},
    {"Velmora_RemoveINIEntry", Velmora_RemoveINIEntry},
    {"Velmora_GetKeyName", Velmora_GetKeyName},
    {"Velmora_SetKey", Velmora_SetKey},
    {"Velmora_StartKeybind", Velmora_StartKeybind},
    {"Velmora_StopKeybind", Velmora_StopKeybind},
    {"Velmora_InKeybind", Velmora_InKeybind},
    {"Velmora_GetFilesOfType", Velmora_GetFilesOfType},
    {"Velmora_DoFile", Velmora_DoFile},
    {"Velmora_Log", Velmora_Log},
    {"Velmora_GetClockTicks", Velmora_GetClockTicks},
    {"Velmora_GetFrameCounter", Velmora_GetFrameCounter},
    {"Velmora_GetGameTicks", Velmora_GetGameTicks},
    {"Velmora_PlaySound", Velmora_PlaySound},
    {"Velmora_PlayMovie", Velmora_PlayMovie},
    {"Velmora_GetTimeString", Velmora_GetTimeString},
    {"Velmora_GetOption", Velmora_GetOption},
    {"Velmora_ChangeOption", Velmora_ChangeOption},
    {"Velmora_GetCurrentMovie", Velmora_GetCurrentMovie},
    {"Velmora_GetScriptVarInt", Velmora_GetScriptVarInt},
    {"Velmora_GetMaxChapterPage", Velmora_GetMaxChapterPage},
    {"Velmora_GetInCutsceneMode", Velmora_GetInCutsceneMode},
    {"Velmora_OnRest", Velmora_OnRest},
    {"Velmora_LaunchURL", Velmora_LaunchURL},
    {"Velmora_HighlightJournalButton", Velmora_Nothing},
    {"Velmora_UpdateInventoryRequesterPanel", Velmora_Nothing},
    {"Velmora_OnPortraitItemSelect", Velmora_Nothing},
    {"Velmora_SelectSpecialSpell", Velmora_Nothing},
    {"Velmora_SelectSpecial", Velmora_Nothing},
    {"Velmora_DoTacticAction", Velmora_Nothing},
    {"Velmora_OnAddUserEntry", Velmora_OnAddUserEntry},
    {"Velmora_OnEditUserEntry", Velmora_OnEditUserEntry},
    {"Velmora_OnRemoveUserEntry", Velmora_OnRemoveUserEntry},
};

}  // namespace

void RegisterGlobalServiceFunctions(lua_State* L) {
    for (const luaL_Reg& f : kServiceFunctions) lua_register(L, f.name, f.func);
}
