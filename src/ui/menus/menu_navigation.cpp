/*
 * Moves the focus between menu items and turns the confirm, back and alternate buttons into
 * actions. UINavigate sorts the event: a direction goes to UINavStep or nudges a focused Slider,
 * the rest to Confirm, EscapeWalk or the alternate action. UINavStep gives a focused List the
 * first say, then has UINavMove take the named neighbour or the best-placed item of the overlay
 * and the stacked menus. The shared state is g_pUiNavItem, while the focused row and column live
 * in the List itself. Lists depend on an earlier draw, since their row count comes from the table
 * that draw filled.
 */
#include "ui/menus/menu_navigation.h"

#include <SDL.h>

#include <limits>
#include <strings.h>

extern "C" {
#include <lua.h>
}

#include "platform/engine_events.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "screens/world/screen_world.h"
#include "ui/menus/item_effects.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_edit.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_list_input.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// A slot counts as set when its integer value is not 0.
bool Holds(const UIValueSlot& value) { return UIValueAsInt(value) != 0; }

bool IsModal(const CUIMenu* menu) { return menu != nullptr && Holds(menu->m_pModal); }

// The number of rows the List's last draw recorded.
int32_t RowCount(const CUIMenuItem& list) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return 0;
    UIPushScriptGlobal(L, UIListRowTableName(list).c_str());
    int32_t count = 0;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        // The table sits at -2 because lua_next needs the previous key on top; popping only the
        // value keeps that key there.
        while (lua_next(L, -2) != 0) {
            ++count;
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return count;
}

// Asks whether the last draw stored an extent under this number; also false without a script state
// or a table.
bool RowRecorded(const CUIMenuItem& list, int32_t row) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return false;
    UIPushScriptGlobal(L, UIListRowTableName(list).c_str());
    bool recorded = false;
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, row);
        recorded = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return recorded;
}

// The world screen lets navigation confirm and alternate actions through only while it does not
// hold the menus.
bool WorldAllowsAction() {
    if (g_pVastelHollin == nullptr) return true;
    const CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    // With no world, or with another engine active, there is nothing to hold the action back.
    if (world == nullptr || g_pVastelHollin->GetActiveEngine() != world) return true;
    return world->AllowsMenuNavigationAction();
}

UIRect FocusRect(const CUIMenuItem& item) {
    // Without a menu there is no rectangle to place the item in, so its raw area is used.
    if (item.m_pMenu == nullptr) return UIRect{item.m_nX, item.m_nY, item.m_nWidth, item.m_nHeight};
    return UIGetItemScreenRect(item, UIGetMenuInputRect(*item.m_pMenu, UIGetSafeZone()));
}

const CTextString& NavField(const CUIMenuItem& item, int32_t dx, int32_t dy) {
    // A diagonal step has no field of its own and uses the down one.
    if (dx != 0 && dy != 0) return item.m_szNavDown;
    if (dy < 0) return item.m_szNavUp;
    if (dy > 0) return item.m_szNavDown;
    return dx < 0 ? item.m_szNavLeft : item.m_szNavRight;
}

// Controller back: the escape walk down the stack.
bool EscapeWalk() {
    for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
        CUIMenu* menu = UIGetStackMenu(i);
        if (menu == nullptr) continue;
        // In each menu an escape hotkey comes before popping. A menu that offers neither is passed
        // over, unless it is modal, which ends the walk.
        if (UIActivateHotkey(menu, "escape")) return true;
        if (!menu->m_bIgnoreEsc && g_uiMenuStack.m_nCount > 0) {
            // Copied so that the text handed to UIPopMenu does not belong to the menu being
            // popped.
            const CTextString name = menu->m_szName;
            UIPopMenu(name.c_str());
            return true;
        }
        if (IsModal(menu)) return false;
    }
    return false;
}

// Return, keypad Enter or the controller's confirm on the focused item.
bool Confirm() {
    CUIMenuItem* item = g_pUiNavItem;
    if (item == nullptr || item->m_bIgnoreEvents) return false;
    // A named target makes confirm move the focus there in place of acting. When the name is not
    // found, the item's own action does not run either.
    if (!item->m_szNavA.IsEmpty()) {
        CUIMenuItem* next = UILookupItem(item->m_szNavA.c_str());
        if (next == nullptr) return false;
        // The List gives up its row and column as in UISetNavFocus; this path sets the pointer
        // directly and so leaves the glow alone.
        if (item->m_nKind == kUIItemList) {
            item->m_nFocusRow = -1;
            item->m_nFocusColumn = -1;
        }
        g_pUiNavItem = next;
        return true;
    }
    switch (item->m_nKind) {
    case kUIItemButton:
        if (!UIIsItemClickable(*item)) return false;
        PlayInterfaceSound(!item->m_szSound.IsEmpty() ? item->m_szSound.c_str() : "GAM_09");
        UIPerformItemAction(item, 1, 1);
        return true;
    case kUIItemEdit:
        // While it is being edited, its own handler takes Return.
        if (g_pUiCapturedItem == item) return false;
        g_pUiActiveItem = item;
        // No press led to this edit, hence the null and the zero position.
        UIBeginEdit(*item, nullptr, CPosition{0, 0});
        g_pUiCaptureMenu = item->m_pMenu;
        return true;
    case kUIItemList:
        return UIConfirmList(*item);
    default:
        UIRunWithInstance(*item, item->m_nAction);
        return true;
    }
}

bool IsKeyDown(const SDL_Event& event, SDL_Keycode key) {
    return event.type == SDL_KEYDOWN && event.key.keysym.sym == key;
}

// Controller buttons act when let go, while the keys above act when pressed.
bool IsControllerRelease(const SDL_Event& event, int button) {
    return event.type == SDL_CONTROLLERBUTTONUP && event.cbutton.button == button;
}

}  // namespace

bool UINavigate(const SDL_Event& event, const CRectangle& safeZone) {
    if (g_bUiWaitingForKey) return false;
    CUIMenuItem* focus = g_pUiNavItem;
    // While a field is edited, Left, Right and Return belong to its caret and its text.
    const bool editing = UIIsTextEditFocused();
    // A focused Edit takes no direction steps. The branches below do not return, and no later test
    // matches a direction, so such an event ends with false.
    if (focus == nullptr || focus->m_nKind != kUIItemEdit) {
        const bool slider = focus != nullptr && focus->m_nKind == kUIItemSlider;
        if (IsKeyDown(event, SDLK_DOWN) || event.type == kEventNavigateDown) {
            UINavStep(0, 1);
        } else if (IsKeyDown(event, SDLK_UP) || event.type == kEventNavigateUp) {
            UINavStep(0, -1);
        } else if ((IsKeyDown(event, SDLK_LEFT) && !editing) || event.type == kEventNavigateLeft) {
            // A Slider uses left and right for its value, so only up and down move the focus away
            // from it.
            if (slider) UISliderNudge(*focus, -1);
            else UINavStep(-1, 0);
        } else if ((IsKeyDown(event, SDLK_RIGHT) && !editing) || event.type == kEventNavigateRight) {
            if (slider) UISliderNudge(*focus, 1);
            else UINavStep(1, 0);
        }
    }
    if (IsControllerRelease(event, SDL_CONTROLLER_BUTTON_B)) return EscapeWalk();
    // The result is false even when the alternate action has run.
    if (IsControllerRelease(event, SDL_CONTROLLER_BUTTON_X)) {
        if (WorldAllowsAction() && g_pUiNavItem != nullptr)
            UIRunWithInstance(*g_pUiNavItem, g_pUiNavItem->m_nActionAlt);
        return false;
    }
    // Return with Alt held is not a confirm.
    const bool enter = !editing && (IsKeyDown(event, SDLK_RETURN) || IsKeyDown(event, SDLK_KP_ENTER)) &&
                       (event.key.keysym.mod & KMOD_ALT) == 0;
    if (enter || IsControllerRelease(event, SDL_CONTROLLER_BUTTON_A)) return WorldAllowsAction() && Confirm();
    return false;
}

// Decides what the search by position may land on. Named neighbours skip this test, and
// UIFocusDefaultItem applies its own.
bool UIIsFocusable(const CUIMenuItem* item, bool skipFocused) {
    if (item == nullptr || (skipFocused && item == g_pUiNavItem)) return false;
    // A List qualifies without an action or a toggle, since it is confirmed through its rows.
    if (item->m_nKind != kUIItemList && item->m_nAction == 0 && item->m_szToggle.IsEmpty()) return false;
    if (item->m_nKind == kUIItemEdit || item->m_nKind == kUIItemSlider || item->m_nMapKind == 2) return false;
    if (!UIIsItemEnabled(item) || !UIIsItemClickable(*item)) return false;
    // At least one recorded row needs an enabled cell, so a List that has not been drawn is turned
    // down. Probing the rows overwrites the script's rowNumber.
    if (item->m_nKind == kUIItemList &&
        (item->m_nTable == 0 || UINextEnabledRow(0, RowCount(*item), *item, 1) == -1))
        return false;
    if (Holds(item->m_pIgnoreFocus) || item->m_nWidth == 0 || item->m_nHeight == 0) return false;
    const CUIMenu* menu = item->m_pMenu;
    if (menu != nullptr && (Holds(menu->m_pGreyscale) || Holds(menu->m_pIgnoreFocus))) return false;
    return true;
}

// Focuses the first qualifying item with a space or return hotkey, else the first that qualifies
// at all. Of three items with no hotkey, return and space, in that order, the second wins.
bool UIFocusDefaultItem(CUIMenu* menu) {
    if (menu == nullptr || Holds(menu->m_pIgnoreNav) || Holds(menu->m_pIgnoreFocus) || Holds(menu->m_pGreyscale))
        return false;
    CUIMenuItem* chosen = nullptr;
    for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
        if (item->m_nAction == 0 || Holds(item->m_pIgnoreFocus) || item->m_nWidth == 0 || item->m_nHeight == 0 ||
            !UIIsItemEnabled(item))
            continue;
        const char* key = item->m_szHotkey.c_str();
        if (strcasecmp(key, "space") == 0 || strcasecmp(key, "return") == 0) {
            chosen = item;
            break;
        }
        if (chosen == nullptr) chosen = item;
    }
    if (chosen == nullptr) return false;
    g_pUiNavItem = chosen;
    if (chosen->m_nKind == kUIItemList) {
        // Row 1 is selected only if the last draw recorded it, while the focus starts at row 1 and
        // column 1 in either case.
        if (RowRecorded(*chosen, 1)) chosen->m_nSelectedRow = 1;
        chosen->m_nFocusRow = 1;
        chosen->m_nFocusColumn = 1;
        // The next draw reads this var back into m_nSelectedRow, so from then on the value set
        // here decides the selection.
        if (!chosen->m_szVar.IsEmpty())
            UISetScriptInt(chosen->m_szVar.c_str(), menu->m_szName == "SPECIAL_LIST" ? 1 : 0);
    }
    return true;
}

// A null item clears the focus. Focusing the same List again keeps its row and column.
void UISetNavFocus(CUIMenuItem* item, bool resetGlow) {
    CUIMenuItem* old = g_pUiNavItem;
    if (old != nullptr && old != item && old->m_nKind == kUIItemList) {
        old->m_nFocusRow = -1;
        old->m_nFocusColumn = -1;
    }
    g_pUiNavItem = item;
    if (resetGlow) g_nUiFocusGlow = 20;
}

// Scores the focusable items from centre to centre. best and bestScore carry over from call to
// call, so the items of several menus compete with one another.
void UINavSearchMenu(CUIMenuItem*& best, double& bestScore, CUIMenu* menu, const UIRect& from, int32_t dx,
                     int32_t dy) {
    if (menu == nullptr) return;
    const UIRect menuRect = UIGetMenuInputRect(*menu, UIGetSafeZone());
    const double fx = from.x + from.width / 2.0, fy = from.y + from.height / 2.0;
    for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
        if (!UIIsFocusable(item, true)) continue;
        const UIRect r = UIGetItemScreenRect(*item, menuRect);
        const double vx = r.x + r.width / 2.0 - fx, vy = r.y + r.height / 2.0 - fy;
        const double d = dx * vx + dy * vy;
        // Drops items behind or exactly beside the start. This also rules out a zero distance, and
        // so a division by zero below.
        if (d <= 0) continue;
        // Progress along the direction over the squared distance favours near and straight. Going
        // right, an item at (60, 0) scores 60 / 3600 = 0.0167 and one at (50, 50) scores 50 / 5000
        // = 0.01.
        const double score = d / (vx * vx + vy * vy);
        // Strictly greater, so on a tie the item found first stays.
        if (score > bestScore) {
            bestScore = score;
            best = item;
        }
    }
}

bool UINavMove(int32_t dx, int32_t dy) {
    CUIMenuItem* focus = g_pUiNavItem;
    if (focus == nullptr) return false;
    const CTextString& named = NavField(*focus, dx, dy);
    if (!named.IsEmpty()) {
        // A named neighbour is taken without asking UIIsFocusable; the search by position decides
        // only when no name is given or the name is unknown.
        if (CUIMenuItem* item = UILookupItem(named.c_str())) {
            UISetNavFocus(item, true);
            return true;
        }
    }
    const UIRect from = FocusRect(*focus);
    CUIMenuItem* best = nullptr;
    double bestScore = std::numeric_limits<double>::lowest();
    bool stopped = false;
    // The overlay is searched before the stack, and a modal one shuts the stack out.
    if (g_pUiOverlayMenu != nullptr) {
        UINavSearchMenu(best, bestScore, g_pUiOverlayMenu, from, dx, dy);
        stopped = IsModal(g_pUiOverlayMenu);
    }
    for (int32_t i = g_uiMenuStack.m_nCount - 1; !stopped && i >= 0; --i) {
        CUIMenu* menu = UIGetStackMenu(i);
        // Such a menu is passed over before its modal state is looked at, so it does not stop the
        // search.
        if (menu == nullptr || Holds(menu->m_pIgnoreNav)) continue;
        UINavSearchMenu(best, bestScore, menu, from, dx, dy);
        stopped = IsModal(menu);
    }
    if (best == nullptr) return false;
    UISetNavFocus(best, true);
    return true;
}

void UINavStep(int32_t dx, int32_t dy) {
    CUIMenuItem* focus = g_pUiNavItem;
    // Without a focus the step only sets one and moves no further. The walk stops at a modal menu
    // even if that has no default item.
    if (focus == nullptr) {
        if (g_pUiOverlayMenu != nullptr && (UIFocusDefaultItem(g_pUiOverlayMenu) || IsModal(g_pUiOverlayMenu))) return;
        for (int32_t i = g_uiMenuStack.m_nCount - 1; i >= 0; --i) {
            CUIMenu* menu = UIGetStackMenu(i);
            if (menu == nullptr) continue;
            if (UIFocusDefaultItem(menu) || IsModal(menu)) return;
        }
        return;
    }
    const bool fromList = focus->m_nKind == kUIItemList;
    if (fromList && UINavStepList(*focus, dx, dy)) return;
    // Comes after the List's own step, so rows can still be walked in a menu that keeps its focus.
    if (focus->m_pMenu != nullptr && focus->m_pMenu->m_bExclusiveFocus) return;
    if (!UINavMove(dx, dy) || g_pUiNavItem == nullptr) return;
    // Set before UINavEnterList, which then has the last word on the row when the new item is a
    // List too.
    if (fromList) g_pUiNavItem->m_nFocusRow = 0;
    if (g_pUiNavItem->m_nKind == kUIItemList) UINavEnterList(*g_pUiNavItem, dy);
}

// Starts one step past from and returns -1 when no row fits: from 0 with count 3 and step 1 it
// tries 1, 2, 3; from 4 with step -1 it tries 3, 2, 1.
int32_t UINextEnabledRow(int32_t from, int32_t count, const CUIMenuItem& list, int32_t step) {
    // A step of 0 could keep the loop on one row for ever.
    if (step == 0) return -1;
    // 64 bits let the sum pass the int32_t range without overflowing before the test ends the
    // loop.
    for (int64_t a = int64_t(from) + step; a > 0 && a <= count; a += step) {
        // Set before each check so that cell conditions see the row being tried; the last row
        // tried stays in it afterwards.
        UISetScriptInt("rowNumber", int32_t(a));
        if (UIListRowHasEnabledCell(list)) return int32_t(a);
    }
    return -1;
}

// Answers for whatever row the script globals describe at the time of the call, so the caller sets
// rowNumber first. One enabled cell in any column is enough.
bool UIListRowHasEnabledCell(const CUIMenuItem& list) {
    for (const UIColumn* column = list.m_pColumns; column != nullptr; column = column->m_pNext)
        for (const CUIMenuItem* cell = column->m_pItems; cell != nullptr; cell = cell->m_pNext)
            if (UIIsItemEnabled(cell)) return true;
    return false;
}
