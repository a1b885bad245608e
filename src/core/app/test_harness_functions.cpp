// What the automated-test harness may call besides the UI scripts' functions: the engine's own
// screenshot at the end of the frame, the visible area, the party's positions and the game
// variables read back, and a left click on a point of the world. Registered only in the test mode.
#include "core/app/game_main.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "resources/variable_hash.h"
#include "ui/script_arguments.h"
#include "world/game_area.h"
#include "world/sight_map.h"
#include "world/velmora.h"

namespace {

CVelGame* HarnessGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

CGameArea* VisibleArea() {
    CVelGame* game = HarnessGame();
    return game != nullptr ? game->GetVisibleArea() : nullptr;
}

// cucumber_screenshot(): the frame being made is written as a PNG in the screenshot folder.
int HarnessScreenshot(lua_State* L) {
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->m_bScreenshotPending = true;
    lua_pushboolean(L, display != nullptr);
    return 1;
}

// cucumber_area(): the visible area's resource name, nil without a game or a loaded area.
int HarnessArea(lua_State* L) {
    const CGameArea* area = VisibleArea();
    if (area == nullptr || !area->m_bLoaded) return 0;
    const CTextString name = area->m_resName.GetText();
    lua_pushstring(L, name.c_str());
    return 1;
}

// cucumber_member(slot): the world point, sequence, area and whether it is one of the area's
// viewers, of the party member in that portrait slot; nothing when the slot is empty.
int HarnessMember(lua_State* L) {
    CVelGame* game = HarnessGame();
    const int slot = int(luaL_checkinteger(L, 1));
    if (game == nullptr) return 0;
    CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(slot));
    if (member == nullptr) return 0;
    lua_pushinteger(L, member->m_pos.x);
    lua_pushinteger(L, member->m_pos.y);
    lua_pushinteger(L, member->m_sequence);
    if (member->m_pArea == nullptr) return 3;
    lua_pushstring(L, member->m_pArea->m_resName.GetText().c_str());
    lua_pushboolean(L, member->m_pArea->m_cSightMap.IsViewer(member->m_id));
    return 5;
}

// cucumber_click_world(x, y): a left click on that world point of the visible area; the logical
// screen point clicked, or nothing when the point is outside the view.
int HarnessClickWorld(lua_State* L) {
    const int x = int(luaL_checkinteger(L, 1)), y = int(luaL_checkinteger(L, 2));
    const CGameArea* area = VisibleArea();
    if (area == nullptr) return 0;
    const CPosition screen = area->m_cViewport.WorldToScreen(CPosition{x, y});
    if (screen.x < 0 || screen.y < 0) return 0;
    UIPostLeftClick(screen.x, screen.y);
    lua_pushinteger(L, screen.x);
    lua_pushinteger(L, screen.y);
    return 2;
}

// cucumber_global(name): the value of the game variable of that name, nil without a game or the
// variable.
int HarnessGlobal(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    CVelGame* game = HarnessGame();
    if (game == nullptr || game->m_globalVariables == nullptr) return 0;
    const CVariableRecord* record = game->m_globalVariables->Find(name);
    if (record == nullptr) return 0;
    lua_pushinteger(L, record->m_nValue);
    return 1;
}

const luaL_Reg kHarnessFunctions[] = {
    {"cucumber_screenshot", HarnessScreenshot},
    {"cucumber_area", HarnessArea},
    {"cucumber_member", HarnessMember},
    {"cucumber_click_world", HarnessClickWorld},
    {"cucumber_global", HarnessGlobal},
};

}  // namespace

void RegisterTestHarnessFunctions(lua_State* L) {
    for (const luaL_Reg& f : kHarnessFunctions) lua_register(L, f.name, f.func);
}
