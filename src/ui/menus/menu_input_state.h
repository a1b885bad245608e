#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "ui/menus/ui_menu.h"

union SDL_Event;
struct CUIMenu;
struct CUIMenuItem;

// The menus' pointer input state (main thread only). A press installs a capture handler, which
// gets every event offered to its menu until it releases the capture; a slot press installs a
// drag handler likewise. Handlers answer true when they consumed the event.
using UIInputHandler = bool (*)(CUIMenu* menu, const UIRect& menuRect, const SDL_Event& event);

// The capture record, released as a whole.
extern UIInputHandler g_pfnUiCapture;
extern CPosition g_ptUiPress;
extern CUIMenuItem* g_pUiCapturedItem;
extern CUIMenu* g_pUiCaptureMenu;

// The drag record, cleared as a whole.
struct UIDragState {
    // The last pointer position relative to the drag's menu.
    CPosition m_ptLast;
    int32_t m_bMoved = 0;
    // Relative to the drag's menu.
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // The dragged image's animation and the numbers drawn on it.
    CTextString m_szImage;
    int32_t m_nCount = 0;
    int32_t m_nUsages = 0;
};
extern UIInputHandler g_pfnUiDrag;
extern CUIMenuItem* g_pUiDragItem;
extern CUIMenu* g_pUiDragMenu;
extern UIDragState g_uiDrag;

// The hover record, cleared as a whole whenever the hovered item changes (its rest time, kept with
// the menu system, included): the pointer position and what the item drawn last under it left for
// the tooltip step of the frame.
struct UIHoverRecord {
    CPosition m_ptPointer;
    // The tooltip text to draw after the last menu; empty: none.
    CTextString m_szText;
    // The item's rectangle on screen that the box is placed against.
    UIRect m_itemAnchor;
    // The item whose screen rectangle bounds the box; empty: the whole screen.
    CTextString m_szConstrain;
    // A rectangle the box is drawn in as it is (used while its width and height are 1 or more).
    UIRect m_targetAnchor;
};
extern UIHoverRecord g_uiHover;

// The item under the pointer.
extern CUIMenuItem* g_pUiHoveredItem;
// The last item pressed that is not a Label.
extern CUIMenuItem* g_pUiActiveItem;
// The keyboard and controller navigation focus.
extern CUIMenuItem* g_pUiNavItem;
// Set while a key binding waits for its key: the next key press goes to the script alone.
extern int32_t g_bUiWaitingForKey;
// Layout-editing mode: presses move and size items instead of using them.
extern int32_t g_bUiLayoutEditing;

void UIReleaseCapture();
void UIClearDrag();
void UIClearHover();
// Ends the pointer interaction: text editing ended, the capture, hover and drag records cleared; the hovered item is
// left (its actionexit runs with instanceId set, its focused row becomes -1) and forgotten.
void UIResetInputState();
// Drops every reference the input state holds to an item that is about to be freed.
void UIForgetItem(const CUIMenuItem* item);
// The nameToItem entry of the name, or null; an address that names no live item is null too.
CUIMenuItem* UILookupItem(const char* name);
