/*
 * Decides what one input event does to one menu. UIHandleInput sends the event down a fixed chain,
 * from a waiting key binding through the capture handler, hotkeys and drag handler to scrolling,
 * presses, the screen keyboard, hover and Escape, and a step that takes the event ends the chain.
 * Captured, dragged, hovered and focused items are globals shared with the press handlers; capture
 * and drag also name their menu, so a handler runs only for that one. Enter, exit and click
 * actions learn their item from the script global instanceId, set just before they run.
 */
#include "ui/menus/menu_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

extern "C" {
#include <lua.h>
}

#include "platform/engine_events.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "media/video/polygon.h"
#include "screens/world/screen_world.h"
#include "ui/menu_system.h"
#include "ui/menus/item_effects.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_draw.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/velmora_game.h"

namespace {

using velmora::Display;

// Without a display the coordinates stay as they came.
void ToLogical(int& x, int& y) {
    if (const CDisplayMode* display = Display()) display->WindowToLogical(x, y);
}

// A real from the platform as a pixel: truncated, and 0 for what no pixel can be.
int PixelOf(double value) {
    // Only NaN differs from itself. The limits are tested before the cast because converting a
    // real outside the range of int is undefined; 12.9 becomes 12 and -3.7 becomes -3.
    if (!(value == value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(value);
}

bool IsKey(const SDL_Event& event, uint32_t type, SDL_Keycode key) {
    return event.type == type && event.key.keysym.sym == key;
}

bool UiEditModeOn() { return GetOptionInt("Program Options", "UI Edit Mode", 0) != 0; }

// The key binding's code: the keys a binding may not take bind 0, which clears it.
int32_t BindingCode(SDL_Keycode key) {
    // The range test works because SDL numbers F1 to F12 in a row.
    if (key == SDLK_ESCAPE || key == SDLK_SPACE || (key >= SDLK_F1 && key <= SDLK_F12)) return 0;
    return int32_t(key);
}

bool IsListWithTable(const CUIMenuItem* item) {
    return item != nullptr && item->m_nKind == kUIItemList && item->m_nTable != 0;
}

void LoseListFocus(CUIMenuItem& item) {
    if (item.m_nKind != kUIItemList) return;
    item.m_nFocusRow = -1;
    item.m_nFocusColumn = -1;
}

// Step 10: the wheel or a pan over an item that scrolls. True for a wheel event that scrolled.
bool HandleScroll(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event, bool hasPoint,
                  const CPosition& point) {
    const bool wheel = event.type == SDL_MOUSEWHEEL;
    if (!wheel && !(event.type == kEventPan)) return false;
    CUIMenuItem* m = hasPoint ? UIHitItemAt(menu, menuRect, point) : nullptr;
    // A wheel event scrolls by the item's step per notch, so 2 notches at the default step give
    // 30; a pan scrolls by the finger's own travel.
    const double amount = wheel ? double(UIGetScrollStep(m)) * event.wheel.y : UIPanMotionY(event);
    bool handled = false;
    if (m != nullptr && !m->m_szScrollbar.IsEmpty()) {
        UIScrollBy(*m, amount);
        handled = true;
    } else if (m != nullptr && m->m_nActionScroll != 0) {
        // The script reads the amount from scrollDirection while its chunk runs; afterwards the
        // global goes back to 0.
        UISetScriptReal("scrollDirection", amount);
        UISetScriptInt("instanceId", m->m_nInstanceId);
        UIRunChunk(m->m_nActionScroll);
        UISetScriptInt("scrollDirection", 0);
        handled = true;
    }
    // A pan also drags a slider's position along, on top of any scrolling above.
    if (!wheel && m != nullptr && m->m_nKind == kUIItemSlider) {
        UISliderPositionFromPoint(point.x, point.y, menuRect, *m);
        if (m->m_nAction != 0) UIRunChunk(m->m_nAction);
    }
    // A pan answers false even when it scrolled, so the later steps still see it.
    return wheel && handled;
}

// Step 11: a press on the item under the point. Answers whether the menu consumed it; none when
// nothing lies under the point.
bool HandlePress(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event, const CPosition& point,
                 bool& consumed) {
    CUIMenuItem* m = UIHitItemAt(menu, menuRect, point);
    if (m == nullptr) return false;
    // Set again after the hit test, which evaluates the enabled chunks of other items and can
    // leave their id in the global.
    UISetScriptInt("instanceId", m->m_nInstanceId);
    if (g_bUiLayoutEditing) {
        // The press belongs to the layout editor: no item acts on it.
        g_pUiCaptureMenu = menu;
        consumed = true;
        return true;
    }
    // A finger going down acts only on buttons and handles. Elsewhere the answer is "hit but not
    // consumed", which makes UIHandleInput return false at once without trying the later steps.
    if (event.type == SDL_FINGERDOWN && m->m_nKind != kUIItemButton && m->m_nKind != kUIItemHandle) {
        consumed = false;
        return true;
    }
    const bool touch = g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI();
    const bool tap = event.type == kEventTap || event.type == kEventDoubleTap;
    // A slot takes a tap while nothing is dragged and, without the touch interface, any press but
    // a long one, whether or not a drag is running.
    if (m->m_nKind == kUIItemSlot && ((g_pfnUiDrag == nullptr && tap) || (!touch && event.type != kEventLongPress))) {
        UIPressSlot(*m, menuRect, point, event);
        g_pUiDragMenu = menu;
    } else if (m->m_nKind == kUIItemSlot && event.type == kEventLongPress) {
        // UISlotAltRelease is given no item, so the slot is stored as the dragged one first.
        g_pUiDragItem = m;
        UISlotAltRelease(menu, menuRect, event);
    } else if (g_pfnUiDrag == nullptr || m->m_nActionDrag == 0) {
        UIPressItem(m, menuRect, point, event);
        g_pUiCaptureMenu = menu;
        // A gesture is press and release at once, for the handler this press installed.
        if (g_pfnUiCapture != nullptr && g_pUiCapturedItem == m && UIIsTapGesture(event.type))
            g_pfnUiCapture(menu, menuRect, event);
    }
    // Read after the press, so a gesture that has just started a drag also counts as not consumed.
    consumed = !(UIIsTapGesture(event.type) && g_pfnUiDrag != nullptr);
    return true;
}

// Step 12: the on-screen keyboard keeps the field being worked above it.
bool HandleScreenKeyboard(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CDisplayMode* display = Display();
    const int32_t height = event.user.code;
    // Height 0 means the keyboard is gone, and the view returns to its place.
    if (height == 0) {
        if (display != nullptr) display->SetViewportOffsetY(0);
        return true;
    }
    if (g_pUiCapturedItem == nullptr || g_pUiCaptureMenu != menu || display == nullptr || g_nLogicalHeight == 0)
        return false;
    const CUIMenuItem& item = *g_pUiCapturedItem;
    int x = 0, bottom = int(int64_t(menuRect.y) + item.m_nY + item.m_nHeight);
    display->LogicalToWindow(x, bottom);
    // The height comes in logical units and is scaled to the drawable: 300 of 600 on a drawable
    // 1200 high is 600.
    const int64_t keyboard = int64_t(height) * display->m_nDrawableHeight / g_nLogicalHeight;
    // How far the field reaches below the keyboard's top edge. With its bottom at 700 and the
    // keyboard starting at 1200 - 600, d is 100 and the view shifts by 140, which leaves 40 pixels
    // of room.
    const int64_t d = int64_t(bottom) - (display->m_nDrawableHeight - keyboard);
    if (d <= 0) return false;
    display->SetViewportOffsetY(int(std::min<int64_t>(d + 40, std::numeric_limits<int>::max())));
    return true;
}

// The row under the pointer becomes the List's focused row; a new row is announced through
// mouseoverRow and the enter action.
void TrackHoveredRow(CUIMenuItem& list, const UIRect& menuRect, const CPosition& point) {
    const int32_t row = UIListRowAt(point.x, point.y, list, menuRect);
    list.m_nFocusRow = row;
    // The last announced row is kept in the script global, not on the list. It is updated before
    // the enter action so that the chunk can read it; leaving the rows counts as a change too, to
    // -1.
    if (row != int32_t(UIGetScriptNumber("mouseoverRow"))) {
        UISetScriptInt("mouseoverRow", row);
        UIItemEnter(&list);
    }
}

// Step 13: hover, its enter and exit actions, and the focus the pointer takes.
bool HandleHover(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event, const CPosition& point) {
    CUIMenuItem* h = UIHitItemAt(menu, menuRect, point);
    bool handled = false;
    CUIMenuItem* hovered = g_pUiHoveredItem;
    const bool hoveredHere = hovered != nullptr && hovered->m_pMenu == menu;
    if (event.type == SDL_MOUSEMOTION) {
        // The former item stays in the local variable, so the branches below still see it whatever
        // happens to the global.
        if ((h != nullptr && h != hovered) || (h == nullptr && hoveredHere)) UIClearHover();
        g_uiHover.m_ptPointer = point;
    }
    if (hoveredHere && (h == nullptr || h == hovered)) {
        if (IsListWithTable(hovered)) TrackHoveredRow(*hovered, menuRect, point);
        // No item may be hit although the pointer is still inside the hovered one, as when its
        // enabled chunk now yields false. This test looks at the shape alone and keeps the hover
        // in that case.
        if (UIHitTestItem(point, UIRect{hovered->m_nX, hovered->m_nY, hovered->m_nWidth, hovered->m_nHeight}, hovered,
                          CPosition{menuRect.x, menuRect.y})) {
            handled = true;
        } else {
            // The hover is cleared before the exit action runs, so the chunk already finds no
            // hovered item.
            g_pUiHoveredItem = nullptr;
            hovered->m_nFocusRow = -1;
            UIItemExit(hovered);
        }
    } else if (h != nullptr && UIIsItemClickable(*h)) {
        if (IsListWithTable(h) && UIValueAsInt(h->m_pIgnoreFocus) == 0) {
            const int32_t row = UIListRowAt(point.x, point.y, *h, menuRect);
            h->m_nFocusRow = row;
            if (row != -1) UISetScriptInt("mouseoverRow", row);
        }
        // The old item's exit action runs before the new item's enter action; moving about within
        // one item runs neither.
        if (h != hovered) {
            if (hovered != nullptr) {
                hovered->m_nFocusRow = -1;
                UIItemExit(hovered);
            }
            UIItemEnter(h);
        }
        g_pUiHoveredItem = h;
        handled = true;
    }
    bool focusable = false;
    if (h != nullptr) {
        // An item under the pointer takes the event even when it is not clickable.
        handled = true;
        focusable = UIIsFocusable(h, false);
        // A list is handled again although it already has the focus, because the pointer may have
        // reached another row.
        if (focusable && (h != g_pUiNavItem || h->m_nKind == kUIItemList)) {
            UISetNavFocus(h, true);
            if (IsListWithTable(h)) {
                const int32_t row = UIListRowAt(point.x, point.y, *h, menuRect);
                // The cell test below receives only the list, so the row is published first. The
                // row takes the focus only if that test succeeds, starting at column 1.
                UISetScriptInt("rowNumber", row);
                if (UIListRowHasEnabledCell(*h)) {
                    h->m_nFocusRow = row;
                    h->m_nFocusColumn = 1;
                }
            }
        }
    }
    CUIMenuItem* focus = g_pUiNavItem;
    // Over empty space or an item that cannot take focus, the menu gives up its focused item. A
    // focus held by another menu is left alone.
    if ((h == nullptr || (!focusable && h != focus)) && focus != nullptr && focus != h && focus->m_pMenu == menu) {
        LoseListFocus(*focus);
        g_pUiNavItem = nullptr;
        g_nUiFocusGlow = 20;
    }
    return handled;
}

}  // namespace

// The hidden interface counts only while the world is the active screen.
bool UIIsInterfaceHiddenOnWorld() {
    if (g_pVastelHollin == nullptr || !UIIsInterfaceHidden()) return false;
    const CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    return world != nullptr && g_pVastelHollin->GetActiveEngine() == world;
}

CRectangle UIGetSafeZone() {
    if (g_pHollin != nullptr) return g_pHollin->GetSafeZoneRect();
    return CRectangle{0, 0, int32_t(g_nLogicalWidth), int32_t(g_nLogicalHeight)};
}

UIRect UIGetMenuInputRect(const CUIMenu& menu, const CRectangle& safeZone) {
    UIRect rect;
    UIComputeMenuRect(menu, rect, safeZone);
    // The offset is added here so that hits follow a menu that has been moved from its computed
    // place.
    rect.x += menu.m_nOffsetX;
    rect.y += menu.m_nOffsetY;
    return rect;
}

UIRect UIGetItemScreenRect(const CUIMenuItem& item, const UIRect& menuRect) {
    return UIRect{menuRect.x + item.m_nX, menuRect.y + item.m_nY, item.m_nWidth, item.m_nHeight};
}

// The point in logical pixels, with false and an untouched point for events that have no position.
bool UIGetEventPoint(CPosition& point, const SDL_Event& event) {
    switch (event.type) {
    case SDL_MOUSEMOTION:
        point = CPosition{event.motion.x, event.motion.y};
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        point = CPosition{event.button.x, event.button.y};
        break;
    case SDL_MOUSEWHEEL:
    case kEventMenuTick:
        // These take the application's stored pointer position and return early, past the
        // conversion to logical pixels.
        point = g_pHollin != nullptr ? g_pHollin->m_ptPointer : CPosition{};
        return true;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP: {
        const CDisplayMode* display = Display();
        const double width = display != nullptr ? display->m_nDrawableWidth : g_nLogicalWidth;
        const double height = display != nullptr ? display->m_nDrawableHeight : g_nLogicalHeight;
        // SDL gives finger positions as fractions of the window: 0.5 on a drawable 1920 wide is
        // 960. The gesture events below already carry pixels and are not scaled.
        point = CPosition{PixelOf(std::round(event.tfinger.x * width)), PixelOf(std::round(event.tfinger.y * height))};
        break;
    }
    case kEventPan:
    case kEventTap:
    case kEventDoubleTap:
    case kEventLongPress:
        point = CPosition{PixelOf(event.tfinger.x), PixelOf(event.tfinger.y)};
        break;
    default:
        return false;
    }
    ToLogical(point.x, point.y);
    return true;
}

bool UIHitTestItem(const CPosition& point, const UIRect& rect, const CUIMenuItem* item, const CPosition& origin) {
    // The point is moved into the menu's coordinates, in 64 bits so that extreme values cannot
    // overflow.
    const int64_t px = int64_t(point.x) - origin.x, py = int64_t(point.y) - origin.y;
    if (rect.width <= 0 || rect.height <= 0) return false;
    // Right and bottom edges lie outside: x 10 with width 20 covers 10 to 29, so items side by
    // side never share a pixel.
    if (px < rect.x || px >= int64_t(rect.x) + rect.width || py < rect.y || py >= int64_t(rect.y) + rect.height)
        return false;
    // While the layout is edited the polygon is ignored and the whole rectangle can be hit.
    if (item == nullptr || item->m_nPolygonCount <= 0 || item->m_pPolygon.empty() || g_bUiLayoutEditing) return true;
    const int count = int(std::min<size_t>(size_t(item->m_nPolygonCount), item->m_pPolygon.size()));
    return PointInPolygon(CPosition{int32_t(px), int32_t(py)}, item->m_pPolygon.data(), count);
}

bool UIPointInRect(const CPosition& p, const UIRect& r) {
    return r.width > 0 && r.height > 0 && p.x >= r.x && int64_t(p.x) < int64_t(r.x) + r.width && p.y >= r.y &&
           int64_t(p.y) < int64_t(r.y) + r.height;
}

CUIMenuItem* UIHitItemAt(CUIMenu* menu, const UIRect& menuRect, const CPosition& point) {
    if (menu == nullptr) return nullptr;
    CUIMenuItem* hit = nullptr;
    const CPosition origin{menuRect.x, menuRect.y};
    for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
        // The enabled chunk runs before the position is tested, so one hit test may run the chunks
        // of many items and overwrite instanceId. When items overlap, the last one in the list
        // wins.
        if (item->m_bIgnoreEvents != 0 || !UIIsItemEnabled(item)) continue;
        if (UIHitTestItem(point, UIRect{item->m_nX, item->m_nY, item->m_nWidth, item->m_nHeight}, item, origin))
            hit = item;
    }
    return hit;
}

bool UIIsItemEnabled(const CUIMenuItem* item) {
    if (item == nullptr) return false;
    // Without a chunk the item is enabled, and instanceId is left as it was.
    if (item->m_nEnabled == 0) return true;
    UISetScriptInt("instanceId", item->m_nInstanceId);
    return UIEvalChunkInt(item->m_nEnabled) != 0;
}

bool UIIsItemClickable(const CUIMenuItem& item) { return !item.m_pClickable || UIValueAsInt(item.m_pClickable) != 0; }

// Toggle and highlight group act for any kind. Kinds 1 and 5 then run the main action, or the
// double one for kind 5 or two clicks, and kind 3 runs the alternate one. True when something
// happened.
bool UIPerformItemAction(CUIMenuItem* item, int32_t kind, int32_t clicks) {
    if (item == nullptr) return false;
    bool acted = false;
    lua_State* L = g_pScriptState;
    if (!item->m_szToggle.IsEmpty()) {
        const double value = UIGetScriptNumber(item->m_szToggle.c_str());
        // Zero becomes 1 and other numbers become 0; the value is truncated first, so 0.5 counts
        // as zero.
        UISetScriptInt(item->m_szToggle.c_str(), std::trunc(value) == 0.0 ? 1 : 0);
        acted = true;
    }
    if (!item->m_szHighlightGroup.IsEmpty() && L != nullptr) {
        // The group's global holds one item's address, so choosing an item replaces the one chosen
        // before it.
        lua_pushlightuserdata(L, item);
        UISetScriptGlobal(L, item->m_szHighlightGroup.c_str());
        acted = true;
    }
    if (kind == 1 || kind == 5) {
        UISetScriptInt("instanceId", item->m_nInstanceId);
        // The double action runs instead of the plain one; an item without it answers a double
        // click with its plain action.
        if ((clicks == 2 || kind == 5) && item->m_nActionDbl != 0) {
            UIRunChunk(item->m_nActionDbl);
            return true;
        }
        if (item->m_nAction != 0) {
            UIRunChunk(item->m_nAction);
            acted = true;
        }
    } else if (kind == 3) {
        UISetScriptInt("instanceId", item->m_nInstanceId);
        if (item->m_nActionAlt != 0) {
            UIRunChunk(item->m_nActionAlt);
            acted = true;
        }
    }
    return acted;
}

bool UIActivateHotkey(CUIMenu* menu, const char* keyName) {
    if (menu == nullptr || keyName == nullptr) return false;
    // Both Enter keys reach items whose hotkey is "return".
    const char* key = strcasecmp(keyName, "Keypad Enter") == 0 ? "return" : keyName;
    for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) {
        if (item->m_szHotkey.IsEmpty() || strcasecmp(item->m_szHotkey.c_str(), key) != 0) continue;
        // An item that is disabled or not clickable does not use up the key; the search goes on to
        // the next item with the same hotkey.
        if (!UIIsItemClickable(*item) || !UIIsItemEnabled(item)) continue;
        // The key counts as used even if the item had nothing to run.
        UIPerformItemAction(item, 1, 1);
        return true;
    }
    return false;
}

void UIItemEnter(CUIMenuItem* item) {
    if (item == nullptr) return;
    UISetScriptInt("instanceId", item->m_nInstanceId);
    if (item->m_nActionEnter != 0) UIRunChunk(item->m_nActionEnter);
}

void UIItemExit(CUIMenuItem* item) {
    if (item == nullptr) return;
    UISetScriptInt("instanceId", item->m_nInstanceId);
    if (item->m_nActionExit != 0) UIRunChunk(item->m_nActionExit);
}

void UIRunWithInstance(CUIMenuItem& item, int32_t chunk) {
    if (chunk == 0) return;
    UISetScriptInt("instanceId", item.m_nInstanceId);
    UIRunChunk(chunk);
}

void UISetCursorPressed(int32_t pressed) {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr)
        g_pVastelHollin->GetCursor()->m_bPressed = pressed;
}

int32_t UIGetScrollStep(const CUIMenuItem* item) {
    if (item == nullptr || !item->m_pScrollSpeed) return 15;
    // Speed 3 gives 45 pixels a notch, and a negative speed turns the direction round.
    const int64_t step = int64_t(UIValueAsInt(item->m_pScrollSpeed)) * 15;
    return int32_t(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
}

void UIScrollBy(CUIMenuItem& item, double amount) {
    // A NaN amount counts as no movement.
    double offset = std::trunc(double(item.m_nScrollOffset) + (amount == amount ? amount : 0.0));
    // The lower bound comes first and the limit of 0 after it. Height 100 with content 250 allows
    // -150 to 0; with content 60 the lower bound is 40, and the second step brings the offset back
    // to 0.
    offset = std::max(offset, double(item.m_nHeight) - double(item.m_nContentHeight));
    item.m_nScrollOffset = int32_t(std::max(std::min(offset, 0.0), double(INT32_MIN)));
}

bool UIIsPanInProgress(const SDL_Event& event) {
    return event.type == kEventPan && uint32_t(event.tfinger.touchId) == kEventPan && event.tfinger.fingerId == 0;
}

bool UIIsTapGesture(uint32_t type) { return type == kEventTap || type == kEventDoubleTap || type == kEventLongPress; }

double UIPanMotionY(const SDL_Event& event) {
    const CDisplayMode* display = Display();
    if (display == nullptr || display->m_nDrawableHeight <= 0) return event.tfinger.dy;
    // Drawable pixels become logical ones: 30 on a drawable 1200 high with a logical height of 600
    // is 15.
    return double(event.tfinger.dy) * g_nLogicalHeight / display->m_nDrawableHeight;
}

double UIPanMotionX(const SDL_Event& event) {
    const CDisplayMode* display = Display();
    if (display == nullptr || display->m_nDrawableWidth <= 0) return event.tfinger.dx;
    return double(event.tfinger.dx) * g_nLogicalWidth / display->m_nDrawableWidth;
}

bool UIIsPassThroughEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
    case SDL_WINDOWEVENT:
    case SDL_MOUSEMOTION:
    case kEventNavigateUp:
    case kEventNavigateRight:
    case kEventNavigateDown:
    case kEventNavigateLeft:
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_Keycode key = event.key.keysym.sym;
        const Uint16 mod = event.key.keysym.mod;
        // Each mask covers the left and the right key alike.
        const bool alt = (mod & KMOD_ALT) != 0, gui = (mod & KMOD_GUI) != 0;
        if (key == SDLK_PRINTSCREEN || key == SDLK_LCTRL || key == SDLK_RCTRL) return true;
        if (alt && (key == SDLK_F4 || key == SDLK_RETURN || key == SDLK_KP_ENTER)) return true;
        return gui && (key == SDLK_q || key == SDLK_f || key == SDLK_h || key == SDLK_m);
    }
    default:
        return false;
    }
}

// The list's script table maps a row number to its size. The sizes are added up until the sum
// passes the pointer's offset: with 20, 30 and 20, offset 45 is passed at 50, in row 2. -1 when no
// row reaches that far.
int32_t UIListRowAt(int32_t x, int32_t y, const CUIMenuItem& list, const UIRect& menuRect) {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return -1;
    // A row width makes the rows run from left to right, so x is measured instead of y.
    const bool horizontal = list.m_nRowWidth != 0;
    // The scroll offset is zero or negative, so subtracting it adds the part scrolled away: 10
    // pixels into a list scrolled by -40 is offset 50.
    const int64_t offset = horizontal ? int64_t(x) - list.m_nScrollOffset - list.m_nX - menuRect.x
                                      : int64_t(y) - list.m_nScrollOffset - list.m_nY - menuRect.y;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, UIListRowTableName(list).c_str());
    int32_t found = -1;
    if (lua_istable(L, -1)) {
        double end = 0.0;
        lua_pushnil(L);
        while (lua_next(L, top + 1) != 0) {
            if (lua_type(L, -1) == LUA_TNUMBER) end += lua_tonumber(L, -1);
            if (lua_type(L, -2) == LUA_TNUMBER && end > double(offset)) {
                found = ScriptNumberToInt(lua_tonumber(L, -2));
                break;
            }
            lua_pop(L, 1);
        }
    }
    // Leaving the loop early keeps a key and a value on the stack; restoring the top removes them
    // whichever way it ended.
    lua_settop(L, top);
    return found;
}

bool UIHandleInput(CUIMenu* menu, const SDL_Event& event, const CRectangle& safeZone) {
    // Input is swallowed while one menu fades into another.
    if (UIIsTransitionRunning()) return true;
    if (menu == nullptr) return false;
    if (menu->m_nEnabled != 0 && UIEvalChunkInt(menu->m_nEnabled) == 0) return false;
    if (menu->m_pInteractable && UIValueAsInt(menu->m_pInteractable) == 0) return false;
    const bool keyDown = event.type == SDL_KEYDOWN, keyUp = event.type == SDL_KEYUP;
    // Tab only loads the tooltip timer from the options; the event goes on to the steps below.
    if ((keyDown || keyUp) && event.key.keysym.sym == SDLK_TAB && g_pVastelHollin != nullptr &&
        g_pVastelHollin->GetGame() != nullptr)
        g_nUiTooltipTimer = g_pVastelHollin->GetGame()->GetOptions().m_toolTips;
    const UIRect menuRect = UIGetMenuInputRect(*menu, safeZone);
    CPosition point;
    const bool hasPoint = UIGetEventPoint(point, event);

    // Comes before capture and hotkeys, so the next key pressed goes to the binding and nothing
    // else.
    if (g_bUiWaitingForKey && keyDown) {
        CTextString text;
        text.Format("setKey(%d)", BindingCode(event.key.keysym.sym));
        // Cleared before the script runs, so a script that asks for another key is not undone.
        g_bUiWaitingForKey = 0;
        UIRunScriptText(text.c_str());
        return true;
    }
    if (keyUp && UiEditModeOn()) {
        if (event.key.keysym.sym == SDLK_F5) {
            UIReloadMenus();
            return true;
        }
        if (event.key.keysym.sym == SDLK_F11) {
            g_bUiLayoutEditing = g_bUiLayoutEditing ? 0 : 1;
            return true;
        }
    }
    // The capture handler precedes the hotkeys, so a letter typed into a field does not trigger a
    // button. When it answers false, the event continues down the chain.
    if (g_pfnUiCapture != nullptr && g_pUiCaptureMenu == menu && g_pfnUiCapture(menu, menuRect, event)) return true;
    if (keyDown && UIActivateHotkey(menu, SDL_GetKeyName(event.key.keysym.sym))) return true;
    if (g_pfnUiDrag != nullptr && g_pUiDragMenu == menu && g_pfnUiDrag(menu, menuRect, event)) return true;

    // A scrolled wheel event is not returned yet: the hover step must still run, as other rows may
    // now lie under the pointer.
    const bool handled = HandleScroll(menu, menuRect, event, hasPoint, point);

    const bool press = (event.type == SDL_MOUSEBUTTONDOWN && event.button.button != SDL_BUTTON_MIDDLE) ||
                       UIIsTapGesture(event.type) || event.type == SDL_FINGERDOWN;
    if (press && hasPoint) {
        bool consumed = false;
        // Any hit item ends the chain here, with consumed as the answer; only a press on empty
        // space goes on.
        if (HandlePress(menu, menuRect, event, point, consumed)) return consumed;
    }
    if (event.type == kEventScreenKeyboard && HandleScreenKeyboard(menu, menuRect, event)) return true;
    if ((event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL) && hasPoint) {
        if (HandleHover(menu, menuRect, event, point) || handled) return true;
    }
    if (!menu->m_bIgnoreEsc && IsKey(event, SDL_KEYDOWN, SDLK_ESCAPE) && g_uiMenuStack.m_nCount > 0) {
        // Copied so that the name outlives the menu should the pop release it.
        const CTextString name = menu->m_szName;
        UIPopMenu(name.c_str());
        return true;
    }
    // A modal menu swallows whatever no step has taken, which keeps it from what lies beneath.
    return UIValueAsInt(menu->m_pModal) != 0;
}
