#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "ui/menus/ui_menu.h"

// Drawing the menus on screen: one menu with its darkening layers, one item layer by layer, and
// what the frame's menu pass draws after the last menu (the drag image and the transition fade).
// Nothing is kept between frames but the items' scroll state and the focus-frame strength.

// The menu at its place in the safe zone (left, top, right, bottom); false when there is no menu
// or its enabled chunk yields false.
bool UIDrawMenu(CUIMenu* menu, const CRectangle& safeZone);
// One item: origin is the menu's top left after its offset, clip is x, y, width, height. False
// when its enabled chunk yields false (nothing is drawn).
bool UIDrawItem(CUIMenuItem& item, const CPosition& origin, const UIRect& clip, int32_t opacity, CUIMenu* menu);

// Calls the item's scroll function with the offset, the item height and the content height;
// false when it answered a number, which became the offset.
bool UICallScrollFunc(CUIMenuItem& item);
// The height of the item's text (or, without one, of its var's text) laid out in the width; 0
// when there is no text or no font.
int32_t UIMeasureItemTextHeight(const CUIMenuItem& item, int32_t width);

// The menu transition: the screen fades to black (state 1), the old menu is swapped for the new
// one at full black, then the screen fades back (state 2). State 0: none.
struct UITransitionState {
    int32_t m_nState = 0;
    int32_t m_nAlpha = 0;
    CUIMenu* m_pFrom = nullptr;
    CUIMenu* m_pTo = nullptr;
};
extern UITransitionState g_uiTransition;
// Starts fading from the top menu to another.
void UIStartTransition(CUIMenu* from, CUIMenu* to);
bool UIIsTransitionRunning();

// The drag image over everything, then the transition's fade over the whole logical screen.
void UIDrawDragAndFade(const CRectangle& safeZone);
