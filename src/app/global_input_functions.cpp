// The global script functions that make input: clicks and key presses posted into the media
// library's event queue at window coordinates, handled on a later pump like real input.
#include <SDL.h>

#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/script_arguments.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"

namespace {

uint32_t WindowId(const CDisplayMode* display) {
    SDL_Window* window = display != nullptr ? display->GetWindow() : nullptr;
    return window != nullptr ? SDL_GetWindowID(window) : 0;
}

}  // namespace

void UIPostLeftClick(int x, int y) {
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->LogicalToWindow(x, y);
    SDL_Event event{};
    event.button.windowID = WindowId(display);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.clicks = 1;
    event.button.x = x;
    event.button.y = y;
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

namespace {

// The logical screen point of a world point of the area: through its view, then divided by the
// view's zoom. False for a point the view does not show.
bool WorldToLogical(const CGameArea& area, const CPosition& world, int& x, int& y) {
    const CVelmora& view = area.m_cViewport;
    const CPosition screen = view.WorldToScreen(world);
    if (screen.x < 0 || screen.y < 0) return false;
    const float zoom = view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f;
    x = int(float(screen.x) / zoom);
    y = int(float(screen.y) / zoom);
    return true;
}

CGameArea* InputVisibleArea() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? game->GetVisibleArea() : nullptr;
}

void PostMotion(int x, int y) {
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->LogicalToWindow(x, y);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(display);
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = 1;
    event.motion.yrel = 1;
    SDL_PushEvent(&event);
}

// A world point of the visible area (hover: a motion, else a click there).
void PostAtWorldPoint(const CPosition& world, bool hover) {
    const CGameArea* area = InputVisibleArea();
    int x = 0, y = 0;
    if (area == nullptr || !WorldToLogical(*area, world, x, y)) return;
    if (hover) PostMotion(x, y);
    else UIPostLeftClick(x, y);
}

// Velmora_ClickWorldAt (x, y) and Velmora_HoverMouseOver (x, y): at a world point of the visible area.
template <bool Hover>
int PostAtWorldArgs(lua_State* L) {
    const int32_t x = ScriptArgInt(L, 1), y = ScriptArgInt(L, 2);
    PostAtWorldPoint(CPosition{x, y}, Hover);
    return 0;
}

// Velmora_ClickObjectInWorld (name) and Velmora_HoverMouseOverObject (name): at the named object.
template <bool Hover>
int PostAtNamedObject(lua_State* L) {
    const char* name = ScriptArgText(L, 1);
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameArea* area = nullptr;
    CPosition point;
    if (game != nullptr && game->FindVisibleObjectPoint(name, area, point)) PostAtWorldPoint(point, Hover);
    return 0;
}

// Velmora_ClickItem (item): at the centre of an item that lives and stands in a menu.
int Velmora_ClickItem(lua_State* L) {
    const CUIMenuItem* item = ScriptArgItem(L, 1);
    if (item == nullptr || item->m_pMenu == nullptr) return 0;
    const UIRect rect = UIGetItemScreenRect(*item, UIGetMenuInputRect(*item->m_pMenu, UIGetSafeZone()));
    UIPostLeftClick(int(int64_t(rect.x) + rect.width / 2), int(int64_t(rect.y) + rect.height / 2));
    return 0;
}

int Velmora_ClickScreen(lua_State*) {
    UIPostLeftClick(int(g_nLogicalWidth) / 2, int(g_nLogicalHeight) / 2);
    return 0;
}

// Velmora_PressKeyboardButton (key name), from the top: "escape" and "space" by name, any other
// text by its first character.
int Velmora_PressKeyboardButton(lua_State* L) {
    const char* name = ScriptArgText(L, ScriptArgFromTop(L, 1, 1));
    if (name == nullptr || name[0] == '\0') return 0;
    SDL_Keycode key = SDL_Keycode(uint8_t(name[0]));
    if (std::strcmp(name, "escape") == 0) key = SDLK_ESCAPE;
    else if (std::strcmp(name, "space") == 0) key = SDLK_SPACE;
    const CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    SDL_Event event{};
    event.key.windowID = WindowId(display);
    event.key.keysym.sym = key;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
    return 0;
}

const luaL_Reg kInputFunctions[] = {
    {"Velmora_ClickItem", Velmora_ClickItem},
    {"Velmora_ClickScreen", Velmora_ClickScreen},
    {"Velmora_PressKeyboardButton", Velmora_PressKeyboardButton},
    {"Velmora_ClickWorldAt", PostAtWorldArgs<false>},
    {"Velmora_ClickObjectInWorld", PostAtNamedObject<false>},
    {"Velmora_HoverMouseOver", PostAtWorldArgs<true>},
    {"Velmora_HoverMouseOverObject", PostAtNamedObject<true>},
};

}  // namespace

void RegisterGlobalInputFunctions(lua_State* L) {
    for (const luaL_Reg& f : kInputFunctions) lua_register(L, f.name, f.func);
}
