#include "ui/menus/menu_list_input.h"

#include <SDL.h>

#include <algorithm>

#include "platform/engine_events.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_list_rows.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// The menus whose Lists keep the focus at their ends and own the left and right keys.
bool KeepsListFocus(const CUIMenu* menu) {
    if (menu == nullptr) return false;
    const CTextString& name = menu->m_szName;
    return name == "WORLD_DIALOG" || name == "SPECIAL_LIST" || name == "TACTICAL_MENU";
}

bool IsSpecialList(const CUIMenuItem& list) { return list.m_pMenu != nullptr && list.m_pMenu->m_szName == "SPECIAL_LIST"; }

int32_t ToInt(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// The 1-based column whose box, the List's height tall, holds the point; 0 for none.
int32_t ColumnAt(const CUIMenuItem& list, const UIRect& menuRect, const CPosition& point, int32_t row) {
    const bool dynamic = list.m_bDynamicRowHeight != 0;
    int64_t x = int64_t(menuRect.x) + list.m_nX, y = int64_t(menuRect.y) + list.m_nY;
    if (list.m_nRowWidth != 0) x += int64_t(list.m_nRowWidth) * (row - 1) + list.m_nScrollOffset;
    else if (list.m_nRowHeight != 0 && !dynamic) y += int64_t(list.m_nRowHeight) * (row - 1) + list.m_nScrollOffset;
    int32_t number = 1;
    for (const UIColumn* column = list.m_pColumns; column != nullptr; column = column->m_pNext, ++number) {
        const int32_t width = list.m_nRowWidth != 0 ? list.m_nRowWidth : UIListColumnWidth(list, *column);
        const bool inside = point.x >= x && point.x < x + width && point.y >= y && point.y < y + list.m_nHeight;
        if (column->m_pItems != nullptr && inside) return number;
        x += width;
    }
    return 0;
}

// A press (a mouse button or a gesture): the row under it becomes the selected row and the var;
// a gesture, being press and release at once, clicks it as well and ends the capture.
bool PressRow(CUIMenuItem& list, const UIRect& menuRect, const SDL_Event& event) {
    CPosition point;
    if (!UIGetEventPoint(point, event) ||
        !UIHitTestItem(point, UIRect{list.m_nX, list.m_nY, list.m_nWidth, list.m_nHeight}, &list,
                       CPosition{menuRect.x, menuRect.y}))
        return false;
    if (list.m_bScrollDragging) return true;
    int32_t row = UIListRowAt(point.x, point.y, list, menuRect);
    if (row == -1) {
        // Below the last row: nothing is selected, so the release has nothing to click.
        UIReleaseCapture();
        return false;
    }
    UISetScriptInt("rowNumber", row);
    UISetScriptInt("cellNumber", ColumnAt(list, menuRect, point, row));
    int64_t start = 0, end = 0;
    if (!UIListRowSpan(list, row, start, end)) row = 0;
    list.m_nSelectedRow = row;
    if (!list.m_szVar.IsEmpty()) UISetScriptInt(list.m_szVar.c_str(), row);
    if (row == 0 || !UIIsTapGesture(event.type)) return true;
    UIReleaseCapture();
    if (event.type == kEventTap) UIPerformItemAction(&list, 1, 1);
    else if (event.type == kEventLongPress) UIPerformItemAction(&list, 3, 1);
    else UIPerformItemAction(&list, 1, 2);
    return true;
}

// Keeps the focused row in view after a step: the last row brings the content's end, the first
// its top; others scroll only as far as the row needs.
void ScrollRowIntoView(CUIMenuItem& list, int32_t row, int32_t count, int32_t dy) {
    const int64_t height = list.m_nHeight, content = list.m_nContentHeight;
    int64_t start = 0, end = 0;
    if (dy > 0) {
        if (row == count) {
            if (content > height) list.m_nScrollOffset = ToInt(height - content);
        } else if (UIListRowSpan(list, row, start, end) && height - list.m_nScrollOffset < end) {
            list.m_nScrollOffset = ToInt(height - end);
        }
        return;
    }
    if (row == 1) list.m_nScrollOffset = 0;
    else if (UIListRowSpan(list, row - 1, start, end)) list.m_nScrollOffset = ToInt(std::max<int64_t>(list.m_nScrollOffset, -end));
}

int32_t ColumnCount(const CUIMenuItem& list) {
    int32_t count = 0;
    for (const UIColumn* column = list.m_pColumns; column != nullptr; column = column->m_pNext) ++count;
    return count;
}

}  // namespace

bool UIPressList(CUIMenuItem& list, const UIRect& menuRect, const CPosition& point, const SDL_Event& event) {
    g_pUiCapturedItem = &list;
    g_ptUiPress = point;
    // The table chunk runs at the press, as the scripts that build their rows in it expect.
    UIListTableLength(list);
    if (UIPressScrollbar(list, menuRect, point)) return true;
    g_pfnUiCapture = UIListCapture;
    UIListCapture(list.m_pMenu, menuRect, event);
    return true;
}

bool UIListCapture(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event) {
    CUIMenuItem* list = g_pUiCapturedItem;
    if (list == nullptr) {
        UIReleaseCapture();
        return false;
    }
    if (event.type == SDL_MOUSEBUTTONDOWN || UIIsTapGesture(event.type)) return PressRow(*list, menuRect, event);
    if (event.type == SDL_MOUSEBUTTONUP) {
        const bool click = list->m_nSelectedRow != 0 && !list->m_bScrollDragging;
        list->m_bScrollDragging = 0;
        // Released before the click: its action may open or close menus.
        UIReleaseCapture();
        if (click) {
            // A frame drawn since the press set rowNumber for each row it drew: the click is the
            // pressed row's.
            UISetScriptInt("rowNumber", list->m_nSelectedRow);
            UIPerformItemAction(list, event.button.button, event.button.clicks);
        }
        return true;
    }
    if (event.type == kEventMenuTick) {
        UIRunWithInstance(*list, list->m_nActionUpdate);
        return true;
    }
    return UIDragScrollContent(menu, menuRect, event);
}

bool UIConfirmList(CUIMenuItem& list) {
    UISetScriptInt("cellNumber", ToInt(int64_t(list.m_nFocusColumn) + 1));
    // The confirmed row, for an action that reads it as a click's does.
    UISetScriptInt("rowNumber", list.m_nFocusRow);
    if (!list.m_szVar.IsEmpty()) UISetScriptInt(list.m_szVar.c_str(), list.m_nFocusRow);
    if (list.m_nActionDbl != 0) UIRunWithInstance(list, list.m_nActionDbl);
    else UIPerformItemAction(&list, 1, 1);
    return true;
}

bool UINavStepList(CUIMenuItem& list, int32_t dx, int32_t dy) {
    const CUIMenu* menu = list.m_pMenu;
    if (dy != 0) {
        const int32_t count = UIListTableLength(list);
        // Without a focused row the walk starts beyond the end it comes from.
        int32_t from = list.m_nFocusRow;
        if (from < 0) from = dy > 0 ? 0 : count + 1;
        const int32_t row = UINextEnabledRow(from, count, list, dy > 0 ? 1 : -1);
        if (row == -1) return dy > 0 ? KeepsListFocus(menu) : menu != nullptr && menu->m_bExclusiveFocus;
        g_nUiFocusGlow = 20;
        list.m_nFocusRow = row;
        if (IsSpecialList(list) && !list.m_szVar.IsEmpty()) UISetScriptInt(list.m_szVar.c_str(), row);
        if (!list.m_szScrollbar.IsEmpty()) ScrollRowIntoView(list, row, count, dy);
        return true;
    }
    if (KeepsListFocus(menu) && UIIsMenuOnStack(menu->m_szName.c_str())) return true;
    const int64_t column = int64_t(list.m_nFocusColumn) + dx;
    if (column < 1 || column > int64_t(ColumnCount(list)) - 1) return false;
    list.m_nFocusColumn = int32_t(column);
    g_nUiFocusGlow = 20;
    return true;
}

void UINavEnterList(CUIMenuItem& list, int32_t dy) {
    const int32_t count = UIListTableLength(list);
    int32_t row;
    if (dy < 0) {
        if (list.m_nContentHeight > list.m_nHeight) list.m_nScrollOffset = ToInt(int64_t(list.m_nHeight) - list.m_nContentHeight);
        row = UINextEnabledRow(count + 1, count, list, -1);
    } else {
        list.m_nScrollOffset = 0;
        row = UINextEnabledRow(0, count, list, 1);
    }
    if (row == -1) return;
    list.m_nFocusRow = row;
    list.m_nFocusColumn = 1;
}
