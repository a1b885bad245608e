#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "ui/menus/ui_menu.h"

class CCellImage;

// The layers of an item that take more than a call: the animation cell with the Button's frame
// choice and the Slider's knob, the action-bar button, the text and the scroll bar. UIDrawItem
// calls them in its order.

// What one item's draw shares between its layers.
struct UIItemDraw {
    CUIMenuItem& item;
    CPosition origin;
    UIRect rect;
    UIRect clip;
    int32_t opacity;
};

CRectangle UIToRectangle(const UIRect& rect);
// The overlap, with a width and height of 0 when there is none.
UIRect UIIntersect(const UIRect& a, const UIRect& b);
// A colour property as the colour word: numbers from scripts keep all 32 bits.
uint32_t UIValueAsColour(const UIValueSlot& value);

// The cell's current frame with its top left at (left, top), cut by the clip; nothing when the
// frame lies outside it.
void UIDrawCell(CCellImage& cell, int32_t left, int32_t top, const UIRect& clip, uint32_t flags, int32_t alpha);

void UIDrawCellLayer(UIItemDraw& draw);
void UIDrawActionBarLayer(UIItemDraw& draw);
// True when the item's scroll function took the offset over.
bool UIDrawTextLayer(UIItemDraw& draw);
void UIDrawScrollLayer(UIItemDraw& draw, bool scrollTookOver);
