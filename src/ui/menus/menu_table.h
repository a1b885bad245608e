#pragma once

#include <cstdint>

#include "ui/menus/ui_menu.h"

// The table of loaded menus: held by value, sorted by UICompareMenus. The loader fills the
// staging menu and the staging item while it reads and hands them over with UIFinishItem and
// UIFinishMenu.
constexpr int32_t kUIMaxMenus = 256;
extern CUIMenu g_uiMenus[kUIMaxMenus];
extern int32_t g_nUiMenuCount;
extern CUIMenu g_uiStagingMenu;
extern CUIMenuItem g_uiStagingItem;

// Name without regard to letter case, then panel, then state: below, at or above 0.
int UICompareMenus(const CUIMenu& a, const CUIMenu& b);
// Binary search of the table; null when no menu has that key.
CUIMenu* UIFindMenu(const char* name, int32_t panel, int32_t state);
// Empties the table, the menu stack and the staging menu. The items stay alive: script values
// and the input state may still name them.
void UIClearMenus();
// Adds the staging menu to the table, keeps the table sorted and clears the staging menu. A full
// table refuses the menu with a log line naming it (false).
bool UIFinishMenu();
// Every menu without a width or a height gets both from the bottom-right corner of its items.
void UIComputeMenuSizes();
// Sets every item's menu and makes the script table nameToItem of the named items, menu by menu
// in table order, the last item of a name winning.
void UIBuildNameTable();
// A new item made from the staging item, which starts again from the defaults. The item sets the
// global of its highlight group when the group has none yet.
CUIMenuItem* UIFinishItem();
// Frees an item made by UIFinishItem, after the input state forgets it.
void UIFreeItem(CUIMenuItem* item);
// Frees every item UIFinishItem made, for a harness that reads many texts in one process; the menu
// table must be cleared first.
void UIFreeAllItems();
// True for an item UIFinishItem made and UIFreeItem has not freed: how item addresses that come
// back from scripts are checked.
bool UIIsLiveItem(const void* item);
// The name of a List's row table, the script global "list%p" of the address of its table field.
CTextString UIListRowTableName(const CUIMenuItem& item);
// Translates every kept item text and tooltip again through the scripts' t (after a change of
// language). A text shown as a number or an expression stays as it is.
void UIRetranslateMenus();

// Calls fn for the items of a list and, depth first, their nested items and column cells.
template <typename F>
void UIForEachItem(CUIMenuItem* first, F&& fn) {
    for (CUIMenuItem* item = first; item != nullptr; item = item->m_pNext) {
        fn(*item);
        UIForEachItem(item->m_pChild, fn);
        for (UIColumn* column = item->m_pColumns; column != nullptr; column = column->m_pNext)
            UIForEachItem(column->m_pItems, fn);
    }
}
