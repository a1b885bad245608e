#include "ui/menu_system.h"

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "screens/screen_world.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_stack.h"

int32_t g_nUiTooltipDelay = 0;
int32_t g_bUiTooltipShown = 0;

bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen) { return false; }

namespace {

// The world screen stops the menus while the interface is hidden or while it holds them.
bool WorldScreenHoldsMenus() {
    if (g_pVastelHollin == nullptr) return false;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    if (world == nullptr || g_pVastelHollin->GetActiveEngine() != world) return false;
    return UIIsInterfaceHidden() || world->m_bHold != 0;
}

CRectangle SafeZone() {
    if (g_pHollin != nullptr) return g_pHollin->GetSafeZoneRect();
    return CRectangle{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)};
}

}  // namespace

void UITick() {
    if (WorldScreenHoldsMenus()) return;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const int32_t delay = game != nullptr ? game->GetOptions().m_nTooltips : 0;
    if (delay == 99) {
        g_bUiTooltipShown = 0;
    } else {
        ++g_nUiTooltipDelay;
        g_bUiTooltipShown = g_nUiTooltipDelay >= delay ? 1 : 0;
    }
    const CRectangle safeZone = SafeZone();
    UIDrawMenu(g_pUiBackgroundMenu, safeZone);
    for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) UIDrawMenu(menu, safeZone);
    UIDrawMenu(g_pUiOverlayMenu, safeZone);
    UIDrawDragAndFade(safeZone);
}
