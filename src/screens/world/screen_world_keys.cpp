// The world screen's key presses and releases. So far the regimes of the interface state, the
// selected creatures' key trigger, the binding commands for pausing, selecting the party and
// scrolling, and the fixed keys for pausing, the screenshot, the highlight and scrolling.
#include <SDL_keyboard.h>
#include <SDL_keycode.h>

#include <algorithm>

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/selected_group.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "script/script_trigger.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_stack.h"
#include "world/objects/game_entity.h"
#include "world/area/game_area.h"

namespace {

constexpr int16_t kKeyTrigger = 33;
// Binding ids with a command so far.
constexpr int kBindPause = 33, kBindSelectAll = 187, kBindScrollUp = 190, kBindScrollRight = 191,
              kBindScrollDown = 192, kBindScrollLeft = 193;

bool InCutscene(uint32_t state) { return state == 0x1016E || state == 0x3016E; }
bool TakesOrders(uint32_t state) { return (state & 0x801) != 0; }

void RequestScreenshot() {
    CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr;
    if (display != nullptr) display->m_bScreenshotPending = true;
}

enum EScroll { kUp, kRight, kDown, kLeft };

// Pressing a direction joins it to the scroll direction (1 up, then clockwise to 8); releasing
// takes it out. Unlisted combinations leave it as it is.
int32_t ScrollPressed(EScroll key, int32_t d) {
    static constexpr int32_t kTable[4][3][2] = {{{0, 1}, {3, 2}, {7, 8}},
                                                {{0, 3}, {1, 2}, {5, 4}},
                                                {{0, 5}, {3, 4}, {7, 6}},
                                                {{0, 7}, {1, 8}, {5, 6}}};
    for (const auto& [from, to] : kTable[key])
        if (d == from) return to;
    return d;
}

int32_t ScrollReleased(EScroll key, int32_t d) {
    static constexpr int32_t kTable[4][3][2] = {{{1, 0}, {8, 7}, {2, 3}},
                                                {{3, 0}, {2, 1}, {4, 5}},
                                                {{5, 0}, {6, 7}, {4, 3}},
                                                {{7, 0}, {6, 5}, {8, 1}}};
    for (const auto& [from, to] : kTable[key])
        if (d == from) return to;
    return d;
}

bool ScrollKey(int key, EScroll& direction) {
    switch (key) {
    case SDLK_UP:
    case SDLK_KP_8: direction = kUp; return true;
    case SDLK_RIGHT:
    case SDLK_KP_6: direction = kRight; return true;
    case SDLK_DOWN:
    case SDLK_KP_2: direction = kDown; return true;
    case SDLK_LEFT:
    case SDLK_KP_4: direction = kLeft; return true;
    default: return false;
    }
}

// Keypad 9, 3, 1 and 7 set the diagonals straight.
int32_t DiagonalOf(int key) {
    switch (key) {
    case SDLK_KP_9: return 2;
    case SDLK_KP_3: return 4;
    case SDLK_KP_1: return 6;
    case SDLK_KP_7: return 8;
    default: return 0;
    }
}

// The highlight key lights the objects unless the pointer rests on a creature or a menu item, or
// lies outside the view.
bool HighlightKeyApplies(const CGameArea& area) {
    const CGameEntity* hovered = FindObjectById(area.m_iHoverObject);
    if (hovered != nullptr && hovered->GetObjectType() == ObjectKind::kCreature) return false;
    const CRectangle& view = area.m_cViewport.m_rView;
    if (!view.PtInRect(area.m_ptCursor.x, area.m_ptCursor.y)) return false;
    const CPosition mouse = g_pHollin != nullptr ? g_pHollin->m_ptPointer : area.m_ptCursor;
    return !UIIsPointOverMenuItem(mouse.x, mouse.y);
}

}  // namespace

void CScreenWorld::OnKeyDown(int count) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    CGameArea* area = game->GetVisibleArea();
    const uint32_t state = game->GetInterfaceState();
    if (InCutscene(state)) {
        if (area != nullptr) area->m_nKeyScrollDirection = 0;
        return;
    }
    if (!TakesOrders(state)) {
        for (int i = 0; i < n; ++i)
            if (keys[i] == SDLK_PRINTSCREEN) RequestScreenshot();
        return;
    }
    const bool ctrl = (SDL_GetModState() & KMOD_CTRL) != 0;
    for (int i = 0; i < n; ++i) {
        const int key = keys[i];
        game->m_selectedGroup.AddTriggerToAll(CScriptTrigger(kKeyTrigger, key & ~0x20));
        int bound = -1;
        for (int slot = 0; slot < CVelGame::kKeyBindingCount && bound < 0; ++slot)
            if (game->m_keyBindingCodes[slot] == key && game->m_keyBindingCtrl[slot] == (ctrl ? 1 : 0)) bound = slot;
        EScroll direction = kUp;
        if (bound >= 0) {
            switch (bound) {
            case kBindPause:
                if (game->m_worldTimer.m_bActive) TogglePauseGame(1, true, 0, true, 0);
                break;
            case kBindSelectAll:
                if (!game->SelectAll(true)) game->CenterOnGroupLeader();
                break;
            case kBindScrollUp:
            case kBindScrollRight:
            case kBindScrollDown:
            case kBindScrollLeft:
                if (area != nullptr)
                    area->SetKeyScrollDirection(ScrollPressed(EScroll(bound - kBindScrollUp), area->m_nKeyScrollDirection));
                break;
            default:
                break;
            }
            continue;
        }
        if (key == SDLK_TAB) {
            if (area != nullptr && HighlightKeyApplies(*area)) SetHighlightEnabled(true);
        } else if (key == SDLK_SPACE) {
            if (!UIIsMenuOnStack("WORLD_CONTAINER") && !UIIsMenuOnStack("WORLD_PICKPARTY") &&
                !UIIsMenuOnStack("WORLD_BOTTOM_MESSAGE"))
                TogglePauseGame(1, true, 0, true, 0);
        } else if (key == SDLK_PRINTSCREEN) {
            RequestScreenshot();
        } else if (area != nullptr && ScrollKey(key, direction)) {
            area->SetKeyScrollDirection(ScrollPressed(direction, area->m_nKeyScrollDirection));
        } else if (area != nullptr && DiagonalOf(key) != 0) {
            area->SetKeyScrollDirection(DiagonalOf(key));
        }
    }
}

void CScreenWorld::OnKeyUp(int count) {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    const int* keys = GetVirtualKeyBuffer();
    const int n = std::min(count, int(GetNumVirtualKeys()));
    if (game != nullptr && InCutscene(game->GetInterfaceState())) {
        if (area != nullptr) area->m_nKeyScrollDirection = 0;
        if (n > 0 && keys[0] == SDLK_TAB) SetHighlightEnabled(false);
        return;
    }
    for (int i = 0; i < n; ++i)
        if (keys[i] == SDLK_TAB) SetHighlightEnabled(false);
    if (area == nullptr) return;
    for (int i = 0; i < n; ++i) {
        EScroll direction = kUp;
        if (ScrollKey(keys[i], direction)) {
            area->SetKeyScrollDirection(ScrollReleased(direction, area->m_nKeyScrollDirection));
        } else if (const int32_t diagonal = DiagonalOf(keys[i]); diagonal != 0 && area->m_nKeyScrollDirection == diagonal) {
            area->SetKeyScrollDirection(0);
        }
    }
}
