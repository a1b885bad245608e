/*
 * Keeps the loaded menus in a fixed array sorted by name, panel and state, and owns the items they
 * point to. Reading fills two staging objects: UIFinishItem copies the staging item to the heap,
 * and UIFinishMenu moves the staging menu into the array and sorts it again. Sorting moves menus
 * between slots, so UIBuildNameTable, which stores menu addresses in the items, has to run after
 * the last menu is in. Items live in a separate map keyed by address, so emptying the table does
 * not free them.
 */
#include "ui/menus/menu_table.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

CUIMenu g_uiMenus[kUIMaxMenus];
int32_t g_nUiMenuCount = 0;
CUIMenu g_uiStagingMenu;
CUIMenuItem g_uiStagingItem;

namespace {

// Every item alive, owned here: items outlive a reload of the menus, since script values and the
// input state keep their addresses.
std::unordered_map<const void*, std::unique_ptr<CUIMenuItem>>& LiveItems() {
    static std::unordered_map<const void*, std::unique_ptr<CUIMenuItem>> items;
    return items;
}

int CompareKeys(const char* aName, int32_t aPanel, int32_t aState, const CUIMenu& b) {
    if (const int c = SDL_strcasecmp(aName, b.m_szName.c_str()); c != 0) return c < 0 ? -1 : 1;
    if (aPanel != b.m_nPanel) return aPanel < b.m_nPanel ? -1 : 1;
    if (aState != b.m_nState) return aState < b.m_nState ? -1 : 1;
    return 0;
}

}  // namespace

int UICompareMenus(const CUIMenu& a, const CUIMenu& b) {
    return CompareKeys(a.m_szName.c_str(), a.m_nPanel, a.m_nState, b);
}

CUIMenu* UIFindMenu(const char* name, int32_t panel, int32_t state) {
    if (name == nullptr) return nullptr;
    CUIMenu* end = g_uiMenus + g_nUiMenuCount;
    // The 0 is a dummy, since the lambda captures the key. The search needs the sorted table and
    // yields the first of several menus with an equal key.
    CUIMenu* found = std::lower_bound(g_uiMenus, end, 0, [&](const CUIMenu& m, int) {
        return CompareKeys(name, panel, state, m) > 0;
    });
    return found != end && CompareKeys(name, panel, state, *found) == 0 ? found : nullptr;
}

void UIClearMenus() {
    g_nUiMenuCount = 0;
    // Stack entries point at table slots, which the next load fills with other menus.
    g_uiMenuStack = UIMenuStack{};
    g_uiStagingMenu = CUIMenu{};
}

bool UIFinishMenu() {
    if (g_nUiMenuCount >= kUIMaxMenus) {
        SDL_Log("TOO MANY MENUS, MENU NOT LOADED: %s", g_uiStagingMenu.m_szName.c_str());
        g_uiStagingMenu = CUIMenu{};
        return false;
    }
    g_uiMenus[g_nUiMenuCount++] = std::move(g_uiStagingMenu);
    g_uiStagingMenu = CUIMenu{};
    // Stable, so menus with equal keys keep their load order and UIFindMenu returns the one loaded
    // first.
    std::stable_sort(g_uiMenus, g_uiMenus + g_nUiMenuCount,
                     [](const CUIMenu& a, const CUIMenu& b) { return UICompareMenus(a, b) < 0; });
    return true;
}

void UIComputeMenuSizes() {
    for (int32_t i = 0; i < g_nUiMenuCount; ++i) {
        CUIMenu& menu = g_uiMenus[i];
        // One zero dimension replaces both. Items at 10,20 sized 100 by 50 and at 0,0 sized 30 by
        // 200 give 110 by 200. Nested items and column cells do not count.
        if (menu.m_nWidth != 0 && menu.m_nHeight != 0) continue;
        int32_t right = 0, bottom = 0;
        for (const CUIMenuItem* item = menu.m_pItems; item != nullptr; item = item->m_pNext) {
            right = std::max(right, item->m_nX + item->m_nWidth);
            bottom = std::max(bottom, item->m_nY + item->m_nHeight);
        }
        menu.m_nWidth = right;
        menu.m_nHeight = bottom;
    }
}

void UIBuildNameTable() {
    lua_State* L = g_pScriptState;
    if (L != nullptr) lua_newtable(L);
    for (int32_t i = 0; i < g_nUiMenuCount; ++i) {
        CUIMenu& menu = g_uiMenus[i];
        UIForEachItem(menu.m_pItems, [&](CUIMenuItem& item) {
            // Set even without a script state; only the name table depends on one.
            item.m_pMenu = &menu;
            if (L == nullptr || item.m_szName.IsEmpty()) return;
            lua_pushstring(L, item.m_szName.c_str());
            lua_pushlightuserdata(L, &item);
            lua_rawset(L, -3);
        });
    }
    if (L != nullptr) UISetScriptGlobal(L, "nameToItem");
}

CUIMenuItem* UIFinishItem() {
    auto owned = std::make_unique<CUIMenuItem>(g_uiStagingItem);
    g_uiStagingItem = CUIMenuItem{};
    CUIMenuItem* item = owned.get();
    LiveItems().emplace(item, std::move(owned));
    lua_State* L = g_pScriptState;
    if (L != nullptr && !item->m_szHighlightGroup.IsEmpty()) {
        const char* group = item->m_szHighlightGroup.c_str();
        UIPushScriptGlobal(L, group);
        // The first item of a group claims the global; a value already there, from an item or a
        // script, is left alone.
        const bool exists = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!exists) {
            lua_pushlightuserdata(L, item);
            UISetScriptGlobal(L, group);
        }
    }
    return item;
}

void UIFreeItem(CUIMenuItem* item) {
    if (item == nullptr) return;
    // Must come before the erase, which destroys the item.
    UIForgetItem(item);
    LiveItems().erase(item);
}

void UIFreeAllItems() {
    for (const auto& [address, item] : LiveItems()) UIForgetItem(item.get());
    LiveItems().clear();
}

bool UIIsLiveItem(const void* item) { return item != nullptr && LiveItems().count(item) != 0; }

CTextString UIListRowTableName(const CUIMenuItem& item) {
    CTextString name;
    // The item stays at one heap address for life, so the name is stable, and a copy of the item
    // gets a different one.
    name.Format("list%p", static_cast<const void*>(&item.m_nTable));
    return name;
}

void UIRetranslateMenus() {
    // Kept text belongs to the shown value only while that is a translated constant.
    const auto keeps = [](const UIValueSlot& shown) { return !shown || shown->m_nKind == UIValue::kText; };
    for (int32_t i = 0; i < g_nUiMenuCount; ++i) {
        UIForEachItem(g_uiMenus[i].m_pItems, [&](CUIMenuItem& item) {
            if (!item.m_szText.IsEmpty() && keeps(item.m_pText)) item.m_pText = UITranslate(item.m_szText.c_str());
            if (!item.m_szTooltip.IsEmpty() && keeps(item.m_pTooltip))
                item.m_pTooltip = UITranslate(item.m_szTooltip.c_str());
        });
    }
}
