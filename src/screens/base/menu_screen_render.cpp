/*
 * Draws the running game behind menu screens; each path that finds a game calls its OnFrameEnd
 * once, whether or not the world is drawn.
 */
#include "screens/base/menu_screen_render.h"

#include <cstdint>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "ui/menu_frames.h"
#include "ui/menus/ui_menu.h"
#include "world/area/game_area.h"

namespace {

// Black at 176/255 over the world.
constexpr uint32_t kCover = 0xB0000000u;

}  // namespace

bool RenderVisibleWorld() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return false;
    game->OnFrameEnd();
    // A game without a visible area still returns true, so the caller's dark cover is drawn all
    // the same.
    if (CGameArea* area = game->GetVisibleArea()) {
        RenderEnableScissor();
        area->Render();
        RenderDisableScissor();
    }
    return true;
}

void RenderDarkenedWorld() {
    if (!RenderVisibleWorld()) return;
    const UIRect screen{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)};
    UIFillRect(screen, kCover, screen);
}

void RenderSideScreen() {
    if (g_nEngineMode != 3) {
        RenderDarkenedWorld();
    } else if (CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr) {
        // RenderVisibleWorld is skipped in this mode, so its end-of-frame call has to be made
        // here.
        game->OnFrameEnd();
    }
}
