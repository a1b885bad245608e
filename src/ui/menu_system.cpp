#include "ui/menu_system.h"

#include <SDL.h>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "game/vel_game.h"
#include "media/text/font.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "ui/menu_frames.h"
#include "ui/menus/item_layers.h"
#include "ui/menus/item_tooltip.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"

int32_t g_nUiTooltipTimer = 0;
int32_t g_bUiTooltipReady = 0;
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

// The tooltip of the hover record: the character's through the game while it has an owner, else
// the item's placed at the pointer (or drawn in its fixed rectangle) within its bounds.
void DrawHoverTooltip() {
    const CTextString& text = g_uiHover.m_szText;
    if (text.IsEmpty()) return;
    if (g_nUiCharacterTooltipOwner != 0) {
        if (CVelGame* game = Game()) game->DrawCharacterTooltip(g_nUiCharacterTooltipOwner, text);
        return;
    }
    const CRectangle bounds = UITooltipBounds(g_uiHover.m_szConstrain);
    const UIRect& fixed = g_uiHover.m_targetAnchor;
    if (fixed.width >= 1 && fixed.height >= 1) {
        CFont font;
        font.Load(g_nEngineMode == 3 ? "BOOKMANI" : "TOOLTIP");
        const CRectangle box = UIToRectangle(fixed);
        UIDrawTooltipBox(text.c_str(), box.left, box.top, box.right, box.bottom, 255, font.GetColor());
        return;
    }
    const UIRect& anchor = g_uiHover.m_itemAnchor;
    UIDrawTooltip(g_uiHover.m_ptPointer.x, g_uiHover.m_ptPointer.y, text.c_str(), g_nEngineMode == 3 ? 3 : 2, anchor.x,
                  anchor.y, anchor.width, anchor.height, bounds.left, bounds.top, bounds.right - bounds.left,
                  bounds.bottom - bounds.top, 255);
}

}  // namespace

bool UIHandleMouseEvent(const SDL_Event& event, const CRectangle& screen) {
    if (UIIsInterfaceHiddenOnWorld()) return false;
    return OfferToMenus(event, screen) && !UIIsPassThroughEvent(event);
}

void UITick() {
    if (WorldScreenHoldsMenus()) return;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    const int32_t delay = game != nullptr ? game->GetOptions().m_toolTips : 0;
    if (delay == 99) {
        g_bUiTooltipReady = 0;
    } else {
        // Ready once the rest passes the option: a delay of N shows on the frame N + 1.
        if (g_nUiTooltipTimer < INT32_MAX) ++g_nUiTooltipTimer;
        g_bUiTooltipReady = g_nUiTooltipTimer > delay ? 1 : 0;
    }
    const CRectangle safeZone = UIGetSafeZone();
    UIDrawMenu(g_pUiBackgroundMenu, safeZone);
    for (int32_t i = 0; CUIMenu* menu = UIGetStackMenu(i); ++i) UIDrawMenu(menu, safeZone);
    UIDrawMenu(g_pUiOverlayMenu, safeZone);
    UIDrawDragAndFade(safeZone);
    DrawHoverTooltip();
    UIDrawDeferredTooltips();
}

void UISetCharacterTooltip(const CTextString& text, int32_t ownerId) {
    UIClearHover();
    // The box stands at the pointer, which the cleared record no longer holds.
    if (g_pHollin != nullptr) g_uiHover.m_ptPointer = g_pHollin->m_ptPointer;
    UISetScriptText("currentCharacterTooltip", text.c_str());
    g_sUiCharacterTooltip = UIGetScriptText("currentCharacterTooltip");
    g_uiHover.m_szText = g_sUiCharacterTooltip;
    g_nUiCharacterTooltipOwner = ownerId;
}

void UIClearCharacterTooltipOf(int32_t ownerId) {
    if (ownerId != 0 && g_nUiCharacterTooltipOwner == ownerId) UISetCharacterTooltip(CTextString(), 0);
}
