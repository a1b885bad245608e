/*
 * Keeps the stack of open menus, bottom first, and opens and closes them. UIPushFoundMenu prepares
 * the pointer, scroll offsets and sound before UIPushOnStack adds the menu and runs its open
 * script. Closing first releases the input state that refers to the menu, then plays the sound,
 * removes the entry and runs the close script. The stack holds bare pointers to menus, so a reload
 * saves it as a Lua table of names, panels and states and looks the menus up again.
 */
#include "ui/menus/menu_stack.h"

#include <SDL.h>

#include <cstring>

extern "C" {
#include <lua.h>
}

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "ui/menus/menu_edit.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_loader.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

// The slots below m_nCount hold the open menus without gaps; loops over the stack stop at the
// first null, so a gap would hide the menus above it.
UIMenuStack g_uiMenuStack;
CUIMenu* g_pUiBackgroundMenu = nullptr;
CUIMenu* g_pUiOverlayMenu = nullptr;
int32_t g_bUiInterfaceHidden = 0;
int32_t g_bUiDebugMode = 0;

namespace {

bool StackIsFull(const CUIMenu& menu) {
    if (g_uiMenuStack.m_nCount < kUIMaxStackedMenus) return false;
    SDL_Log("MENU STACK IS FULL, MENU NOT PUSHED: %s", menu.m_szName.c_str());
    return true;
}

// A modal menu needs the pointer, even where the screen hides it.
void ShowPointer() {
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr)
        g_pVastelHollin->GetCursor()->SetCursor(CVelCursor::kNormal);
    SDL_ShowCursor(SDL_ENABLE);
    if (g_pHollin != nullptr && g_pHollin->GetDisplayMode() != nullptr) g_pHollin->GetDisplayMode()->m_nCursorShown = 1;
}

// What the input state holds of a menu that leaves the stack.
void ReleaseInputOf(const CUIMenu* menu) {
    // Capture, drag and hovered item are dropped only when they belong to this menu; UIClearHover
    // runs in any case.
    if (g_pUiCaptureMenu == menu) UIResetInputState();
    if (g_pUiDragMenu == menu) UIClearDrag();
    if (g_pUiHoveredItem != nullptr && g_pUiHoveredItem->m_pMenu == menu) g_pUiHoveredItem = nullptr;
    UIClearHover();
}

void PlayPopupSound(const CUIMenu& menu, const char* global) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || UIValueAsInt(menu.m_pPopupSound) == 0) return;
    UIPushScriptGlobal(L, global);
    // Read into name before the pop, because Lua vouches for the string's address only while the
    // value is on its stack. A global that is not a string plays nothing.
    const CTextString name = lua_type(L, -1) == LUA_TSTRING ? CTextString(lua_tostring(L, -1)) : CTextString();
    lua_pop(L, 1);
    if (!name.IsEmpty()) PlayInterfaceSound(name.c_str());
}

// Reads a number field of the table on top without metamethods; 0 when it is not a number.
int32_t RawIntField(lua_State* L, const char* key) {
    lua_pushstring(L, key);
    lua_rawget(L, -2);
    const int32_t value = lua_type(L, -1) == LUA_TNUMBER ? ScriptNumberToInt(lua_tonumber(L, -1)) : 0;
    lua_pop(L, 1);
    return value;
}

}  // namespace

// An empty stack also gives 0, for which UIGetStackMenu returns null, so callers that pair the two
// need no separate check.
int32_t UIGetTopIndex() { return g_uiMenuStack.m_nCount > 0 ? g_uiMenuStack.m_nCount - 1 : 0; }

CUIMenu* UIGetStackMenu(int32_t index) {
    if (index < 0 || index >= g_uiMenuStack.m_nCount) return nullptr;
    return g_uiMenuStack.m_pMenus[index];
}

bool UIPushOnStack(CUIMenu* menu) {
    if (menu == nullptr || StackIsFull(*menu)) return false;
    // Added before the open script runs, so a script that asks about the stack finds the menu
    // there.
    g_uiMenuStack.m_pMenus[g_uiMenuStack.m_nCount++] = menu;
    // What lay under the pointer may now be covered: its tooltip waits for a new rest.
    UIClearHover();
    UIRunMenuOnOpen(*menu);
    return true;
}

void UIPopTop() {
    if (g_uiMenuStack.m_nCount <= 0) return;
    CUIMenu*& slot = g_uiMenuStack.m_pMenus[--g_uiMenuStack.m_nCount];
    CUIMenu* menu = slot;
    // The count is lowered and the slot emptied before the close script runs, so the script sees
    // the stack without this menu.
    slot = nullptr;
    if (menu != nullptr) UIRunMenuOnClose(*menu);
}

void UIRemoveFromStack(CUIMenu* menu) {
    if (menu == nullptr) return;
    int32_t kept = 0;
    bool removed = false;
    // Compacts in place: kept never passes the slot being read, so no unread entry is overwritten.
    // Removing A from A, B, A, C leaves B, C, and the close script runs once, not per entry.
    for (CUIMenu*& slot : g_uiMenuStack.m_pMenus) {
        CUIMenu* entry = slot;
        slot = nullptr;
        if (entry == menu)
            removed = true;
        else if (entry != nullptr)
            g_uiMenuStack.m_pMenus[kept++] = entry;
    }
    g_uiMenuStack.m_nCount = kept;
    if (removed) UIRunMenuOnClose(*menu);
}

bool UIPushFoundMenu(CUIMenu* menu) {
    // Refused before anything shows that it opened.
    if (menu == nullptr || StackIsFull(*menu)) return false;
    if (UIValueAsInt(menu->m_pModal) != 0) ShowPointer();
    for (CUIMenuItem* item = menu->m_pItems; item != nullptr; item = item->m_pNext) item->m_nScrollOffset = 0;
    UIPlayPopupOpenSound(*menu);
    const bool pushed = UIPushOnStack(menu);
    // Cleared after the open script, so the menu starts without a focus and navigation offers it
    // to the default items.
    g_pUiNavItem = nullptr;
    return pushed;
}

void UIPopFoundMenu(CUIMenu* menu) {
    if (menu == nullptr) return;
    ReleaseInputOf(menu);
    UIPlayPopupCloseSound(*menu);
    UIRemoveFromStack(menu);
    g_pUiNavItem = nullptr;
}

bool UIPushMenu(const char* name) {
    CUIMenu* menu = UIFindMenu(name, 0, 0);
    if (menu == nullptr) {
        SDL_Log("ATTEMPT TO PUSH MENU THAT DOES NOT EXIST: %s", name != nullptr ? name : "");
        return false;
    }
    return UIPushFoundMenu(menu);
}

bool UIPopMenu(const char* name) {
    if (name != nullptr) {
        if (!UIIsMenuOnStack(name)) return false;
        CUIMenu* menu = UIFindMenu(name, 0, 0);
        if (menu == nullptr) {
            SDL_Log("ATTEMPT TO POP %s NOT ON THE STACK\n", name);
            return false;
        }
        UIPopFoundMenu(menu);
        return true;
    }
    // Without a name only the top entry goes, even if the same menu also lies lower; the named
    // path removes each of its entries.
    CUIMenu* menu = UIGetStackMenu(UIGetTopIndex());
    if (menu == nullptr) return false;
    ReleaseInputOf(menu);
    UIPlayPopupCloseSound(*menu);
    UIPopTop();
    g_pUiNavItem = nullptr;
    return true;
}

bool UIIsMenuOnStack(const char* name) {
    if (name == nullptr) return false;
    for (int32_t i = 0; const CUIMenu* menu = UIGetStackMenu(i); ++i)
        if (std::strcmp(menu->m_szName.c_str(), name) == 0) return true;
    return false;
}

// Only the top menu counts: a modal menu lying under one that is not modal covers nothing.
bool UIIsCoveredByModal(const CUIMenu* menu) {
    const CUIMenu* top = UIGetStackMenu(UIGetTopIndex());
    if (top == nullptr || top == menu) return false;
    return UIValueAsInt(top->m_pModal) != 0;
}

bool UIIsTopMenuModal() {
    const CUIMenu* top = UIGetStackMenu(UIGetTopIndex());
    return top != nullptr && top->m_pModal && UIValueAsInt(top->m_pModal) != 0;
}

void UIPlayPopupOpenSound(const CUIMenu& menu) { PlayPopupSound(menu, "popupSoundOpen"); }
void UIPlayPopupCloseSound(const CUIMenu& menu) { PlayPopupSound(menu, "popupSoundClose"); }

void UISaveMenuStack() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    lua_newtable(L);
    for (int32_t i = 0; const CUIMenu* menu = UIGetStackMenu(i); ++i) {
        lua_newtable(L);
        lua_pushstring(L, "name");
        lua_pushstring(L, menu->m_szName.c_str());
        lua_rawset(L, -3);
        lua_pushstring(L, "state");
        lua_pushinteger(L, menu->m_nState);
        lua_rawset(L, -3);
        lua_pushstring(L, "panel");
        lua_pushinteger(L, menu->m_nPanel);
        lua_rawset(L, -3);
        // Lua arrays start at 1, so stack index 0 becomes entry 1, where UIRestoreMenuStack begins
        // reading.
        lua_rawseti(L, -2, i + 1);
    }
    UISetScriptGlobal(L, "uiMenuStack");
}

// Writes straight into the stack, so no open script runs and no sound plays for menus that were
// already open. Entries whose menu is no longer found are skipped.
void UIRestoreMenuStack() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    const int top = lua_gettop(L);
    UIPushScriptGlobal(L, "uiMenuStack");
    // By index: the order of the entries is the order of the stack.
    for (int i = 1; lua_istable(L, top + 1); ++i) {
        lua_rawgeti(L, top + 1, i);
        if (lua_isnil(L, -1)) break;
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "name");
            lua_rawget(L, -2);
            const char* name = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
            lua_insert(L, -2);  // the name stays below the entry while it is used
            const int32_t panel = RawIntField(L, "panel");
            const int32_t state = RawIntField(L, "state");
            CUIMenu* menu = UIFindMenu(name, panel, state);
            if (menu == nullptr) menu = UIFindMenu(name, panel, -1);
            if (menu != nullptr) {
                if (StackIsFull(*menu)) break;
                g_uiMenuStack.m_pMenus[g_uiMenuStack.m_nCount++] = menu;
            }
        }
        lua_settop(L, top + 1);
    }
    lua_settop(L, top);
}

// The stack is saved first, while its pointers still lead to menus whose names can be read.
void UIReloadMenus() {
    UISaveMenuStack();
    UIClearMenus();
    UILoadMenusAgain();
    UIRestoreMenuStack();
}

void UIShowInfoPopup(int32_t reference) {
    // Set before the push, so the popup's open script can already read it.
    UISetScriptInt("TEXT_popup_info", reference);
    UIPushMenu("POPUP_INFO");
}

void UISetInterfaceHidden(int32_t hidden) {
    g_bUiInterfaceHidden = hidden != 0 ? 1 : 0;
    // On the world screen the view is clamped again to what the interface leaves visible; the
    // screen has no area view to clamp yet.
}

bool UIIsInterfaceHidden() { return g_bUiInterfaceHidden != 0; }

// Focus here means the item holding the input capture, not the navigation focus in g_pUiNavItem.
bool UIHasFocusedItem() { return g_pUiCapturedItem != nullptr; }

bool UIIsTextEditFocused() { return g_pUiCapturedItem != nullptr && g_pUiCapturedItem->m_nKind == kUIItemEdit; }

const char* UIGetOverlayMenuName() { return g_pUiOverlayMenu != nullptr ? g_pUiOverlayMenu->m_szName.c_str() : nullptr; }

bool UIFocusEditItemByName(const char* name) {
    CUIMenuItem* item = UILookupItem(name);
    if (item == nullptr || item->m_szVar.IsEmpty()) return false;
    g_pUiActiveItem = item;
    UIBeginEdit(*item, nullptr, CPosition{0, 0});
    // Lets ReleaseInputOf see that the edit belongs to this menu and reset the input when the menu
    // is popped.
    g_pUiCaptureMenu = item->m_pMenu;
    return true;
}
