#include "ui/menu_system.h"

#include <SDL.h>

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/world_script_calls.h"

int32_t g_nUiTooltipDelay = 0;
int32_t g_bUiTooltipShown = 0;
CTextString g_sUiCharacterTooltip;
int32_t g_nUiCharacterTooltipOwner = 0;

namespace {

// The world screen stops the menus while the interface is hidden or while it holds them.
bool WorldScreenHoldsMenus() {
    if (g_pVastelHollin == nullptr) return false;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    if (world == nullptr || g_pVastelHollin->GetActiveEngine() != world) return false;
    return UIIsInterfaceHidden() || world->m_bHold != 0;
}

bool IsControllerConfirmPress(const SDL_Event& event) {
    return event.type == SDL_CONTROLLERBUTTONDOWN && event.cbutton.button == SDL_CONTROLLER_BUTTON_A;
}

bool OfferToMenus(const SDL_Event& event, const CRectangle& screen) {
    if (UINavigate(event, screen)) return true;
    if (g_pUiOverlayMenu != nullptr) {
        // The overlay takes the input from everything below it, whatever it does with it.
        UIHandleInput(g_pUiOverlayMenu, event, screen);
        return true;
    }
    // A confirm press acts through the navigation when it is released.
    if (IsControllerConfirmPress(event)) return false;
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        CUIMenu* menu = UIGetStackMenu(i);
        if (menu != nullptr && UIHandleInput(menu, event, screen)) return true;
    }
    return false;
}

}  // namespace

bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen) {
    if (UIIsInterfaceHiddenOnWorld()) return false;
    return OfferToMenus(event, screen) && !UIIsPassThroughEvent(event);
}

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
    const CRectangle safeZone = UIGetSafeZone();
    UIDrawMenu(g_pUiBackgroundMenu, safeZone);
    for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) UIDrawMenu(menu, safeZone);
    UIDrawMenu(g_pUiOverlayMenu, safeZone);
    UIDrawDragAndFade(safeZone);
    if (g_nUiCharacterTooltipOwner != 0 && !g_sUiCharacterTooltip.IsEmpty() && g_pHollin != nullptr)
        UIDrawTooltip(g_pHollin->m_nLastMouseX, g_pHollin->m_nLastMouseY, g_sUiCharacterTooltip.c_str(), 0, 0, 0, 0, 0,
                      0, 0, g_nLogicalWidth, g_nLogicalHeight, 255);
}

void UISetCharacterTooltip(const CTextString& text, int32_t ownerId) {
    g_nUiCharacterTooltipOwner = ownerId;
    // The hover asks every frame: the scripts hear of a change only.
    if (text == g_sUiCharacterTooltip) return;
    g_sUiCharacterTooltip = text;
    UISetScriptText("currentCharacterTooltip", text.c_str());
}
