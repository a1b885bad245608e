/*
 * Holds the menus' pointer and focus state in globals, with the functions that clear it. Capture,
 * drag and hover are each reset as one record, so a handler does not stay installed after its item
 * pointer is cleared. UIResetInputState ends the current interaction as a whole, while
 * UIForgetItem drops just the references to one item. UILookupItem resolves a name through a
 * script table and checks the address found there before handing it out.
 */
#include "ui/menus/menu_input_state.h"

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "ui/menu_system.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "ui/script_calls/ui_script_file.h"

UIInputHandler g_pfnUiCapture = nullptr;
CPosition g_ptUiPress;
CUIMenuItem* g_pUiCapturedItem = nullptr;
CUIMenu* g_pUiCaptureMenu = nullptr;

UIInputHandler g_pfnUiDrag = nullptr;
CUIMenuItem* g_pUiDragItem = nullptr;
CUIMenu* g_pUiDragMenu = nullptr;
UIDragState g_uiDrag;

UIHoverRecord g_uiHover;

CUIMenuItem* g_pUiHoveredItem = nullptr;
CUIMenuItem* g_pUiActiveItem = nullptr;
CUIMenuItem* g_pUiNavItem = nullptr;
int32_t g_bUiWaitingForKey = 0;
int32_t g_bUiLayoutEditing = 0;

void UIReleaseCapture() {
    g_pfnUiCapture = nullptr;
    g_ptUiPress = CPosition{};
    g_pUiCapturedItem = nullptr;
    g_pUiCaptureMenu = nullptr;
}

void UIClearDrag() {
    g_pfnUiDrag = nullptr;
    g_pUiDragItem = nullptr;
    g_pUiDragMenu = nullptr;
    g_uiDrag = UIDragState{};
}

void UIClearHover() {
    g_uiHover = UIHoverRecord{};
    // The rest starts again, and with it the wait for the tooltip.
    g_nUiTooltipTimer = 0;
    g_bUiTooltipReady = 0;
    g_nUiCharacterTooltipOwner = 0;
    g_sUiCharacterTooltip = CTextString();
}

// Text editing ends first because its test needs the captured item, which releasing the capture
// clears. The active and navigation items are kept.
void UIResetInputState() {
    // The edited item is the captured Edit item.
    if (g_pUiCapturedItem != nullptr && g_pUiCapturedItem->m_nKind == kUIItemEdit) UIEndTextEdit();
    UIReleaseCapture();
    UIClearHover();
    UIClearDrag();
    // Done with the item before its exit action runs: the action may reset the input again or
    // destroy the item.
    CUIMenuItem* hovered = g_pUiHoveredItem;
    g_pUiHoveredItem = nullptr;
    if (hovered == nullptr) return;
    hovered->m_nFocusRow = -1;
    const int32_t exit = hovered->m_nActionExit;
    UISetScriptInt("instanceId", hovered->m_nInstanceId);
    if (exit != 0) UIRunChunk(exit);
}

// Compares addresses only. A hovered item is dropped without its exit action, unlike in
// UIResetInputState.
void UIForgetItem(const CUIMenuItem* item) {
    if (item == nullptr) return;
    if (g_pUiCapturedItem == item) UIReleaseCapture();
    if (g_pUiDragItem == item) UIClearDrag();
    if (g_pUiHoveredItem == item) g_pUiHoveredItem = nullptr;
    if (g_pUiActiveItem == item) g_pUiActiveItem = nullptr;
    if (g_pUiNavItem == item) g_pUiNavItem = nullptr;
}

CUIMenuItem* UILookupItem(const char* name) {
    lua_State* L = g_pScriptState;
    if (L == nullptr || name == nullptr) return nullptr;
    // The saved height lets one lua_settop drop whatever was pushed, whether or not the table was
    // found.
    const int top = lua_gettop(L);
    void* address = nullptr;
    UIPushScriptGlobal(L, "nameToItem");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, name);
        lua_rawget(L, -2);
        // A missing name yields nil, which leaves the address null.
        if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) address = lua_touserdata(L, -1);
    }
    lua_settop(L, top);
    return UIIsLiveItem(address) ? static_cast<CUIMenuItem*>(address) : nullptr;
}
