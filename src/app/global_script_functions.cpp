#include "ui/script_calls/global_script_functions.h"

#include <algorithm>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/platform_services.h"
#include "core/settings/options_store.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/front_end/screen_load.h"
#include "ui/script_calls/script_arguments.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Velmora_WriteINILine (file, text): writes a line of the settings file. Only the file the settings
// store lent to printIni is accepted, so a script cannot hand the engine a pointer of its own.
int Velmora_WriteINILine(lua_State* L) {
    void* handle = lua_touserdata(L, 1);
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    FILE* file = OptionsFileBeingWritten();
    if (file == nullptr || handle != file) return luaL_error(L, "Velmora_WriteINILine: not an open settings file");
    if (text != nullptr && length > 0 && std::fwrite(text, 1, length, file) != length)
        return luaL_error(L, "Velmora_WriteINILine: write failed");
    return 0;
}

// Velmora_AddDLC (name, text, string reference, number, text, text): declares a pack. Every
// argument is read before anything is built, since a bad one leaves through the script's error.
int Velmora_AddDLC(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* text = luaL_optstring(L, 2, "");
    const int displayName = ScriptNumberToInt(luaL_optnumber(L, 3, 0));
    const int value = ScriptNumberToInt(luaL_optnumber(L, 4, 0));
    const char* text2 = luaL_optstring(L, 5, "");
    const char* text3 = luaL_optstring(L, 6, "");
    DlcRegistry().AddDlc(name, text, displayName, value, text2, text3);
    return 0;
}

// Velmora_AddDLCContent (content name, record number): names content of a pack (-1: of none).
int Velmora_AddDLCContent(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const int record = ScriptNumberToInt(luaL_checknumber(L, 2));
    DlcRegistry().AddContent(name, record);
    return 0;
}

// Velmora_SetCloudEnabled (flag): the setting and the game's copy of it.
int Velmora_SetCloudEnabled(lua_State* L) {
    const int32_t flag = ScriptArgInt(L, 1);
    char text[16];
    std::snprintf(text, sizeof text, "%d", flag);
    SetOption("Program Options", "Cloud Saves Enabled", text);
    if (CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr)
        game->m_options.m_bCloudSavesEnabled = flag;
    return 0;
}

// Velmora_UpdateCloudSaveState (): the platform's sync state for the script; once the sync is
// through, the cloud's newer saves join the load screen's list, its top on the last four.
int Velmora_UpdateCloudSaveState(lua_State*) {
    const int state = PlatformServices().GetCloudSyncState();
    char text[48];
    std::snprintf(text, sizeof text, "cloudLoadState = %d", state);
    UIRunScriptText(text);
    if (state != 0) return 0;
    dimmCopyFromCloud();
    if (CScreenLoad* load = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineLoad() : nullptr) {
        load->RefreshSaveList();
        load->m_nTopRow = std::max(0, load->GetSaveCount() - CScreenLoad::kVisibleRows);
    }
    return 0;
}

// Velmora_GooglePlaySignedIn (): 1 when the platform's library is there and started.
int Velmora_GooglePlaySignedIn(lua_State* L) {
    lua_pushinteger(L, PlatformServices().IsPlatformServiceConnected() ? 1 : 0);
    return 1;
}

// Velmora_SetGooglePlaySigninState (any): the platform is asked twice and nothing is changed.
int Velmora_SetGooglePlaySigninState(lua_State*) {
    const CPlatform& platform = PlatformServices();
    (void)platform.IsPlatformServiceConnected();
    (void)platform.IsPlatformServiceConnected();
    return 0;
}

int Velmora_SignInOutButtonEnabled(lua_State* L) {
    lua_pushinteger(L, 0);
    return 1;
}

// Velmora_ShutdownGame (): the orderly end of the program, with the options written back.
int Velmora_ShutdownGame(lua_State* L) {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->ExitWithSave(-1, nullptr, 0, nullptr);
    return 0;
}

// Velmora_SendChatMessage (text, flag): the line into the session's chat; the flag, a boolean or
// a number, sends it without the player's name.
int Velmora_SendChatMessage(lua_State* L) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const bool noLabel = lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) != 0 : lua_toboolean(L, 2) != 0;
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMultiplayerMessages().SendChatLine(std::string_view(text, length), noLabel);
    return 0;
}

const luaL_Reg kGlobalFunctions[] = {
    {"Velmora_WriteINILine", Velmora_WriteINILine},
    {"Velmora_AddDLC", Velmora_AddDLC},
    {"Velmora_AddDLCContent", Velmora_AddDLCContent},
    {"Velmora_ShutdownGame", Velmora_ShutdownGame},
    {"Velmora_SetCloudEnabled", Velmora_SetCloudEnabled},
    {"Velmora_UpdateCloudSaveState", Velmora_UpdateCloudSaveState},
    {"Velmora_GooglePlaySignedIn", Velmora_GooglePlaySignedIn},
    {"Velmora_SetGooglePlaySigninState", Velmora_SetGooglePlaySigninState},
    {"Velmora_SignInOutButtonEnabled", Velmora_SignInOutButtonEnabled},
    {"Velmora_SendChatMessage", Velmora_SendChatMessage},
};

}  // namespace

void RegisterGlobalScriptFunctions() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    for (const luaL_Reg& f : kGlobalFunctions) lua_register(L, f.name, f.func);
    RegisterGlobalMenuFunctions(L);
    RegisterGlobalServiceFunctions(L);
    RegisterGlobalInputFunctions(L);
    RegisterGlobalCharacterFunctions(L);
    RegisterGlobalInventoryFunctions(L);
    RegisterGlobalStoreFunctions(L);
}
