#pragma once

#include "ui/menus/ui_menu.h"

// The scroll state of text items and lists as drawing keeps it from frame to frame: the parts of
// the scroll bar, the arrow step and the elastic return of content dragged past its ends.

// The four parts of an item's scroll bar, each as x, y, width, height.
struct UIScrollbarRects {
    UIRect up;
    UIRect track;
    UIRect down;
    UIRect knob;
};

// The width of an item's scroll bar, which the item's text and rows leave free.
constexpr int kUIScrollbarWidth = 18;

// The bar runs 18 pixels wide down the item's right edge: 20-pixel arrows at both ends, the track
// between them, and a 14-pixel knob placed in the track by how far the content has scrolled.
UIScrollbarRects UIGetScrollbarRects(const CUIMenuItem& item, const UIRect& itemRect);

// One frame of a held arrow: the offset moves by speed x direction x 15, kept between the item's
// height less the content's and 0.
void UIStepScroll(CUIMenuItem& item, int itemHeight, int speed);

// One frame of the elastic return: an offset above the top, or content whose end sits above the
// item's bottom, moves half way back. Nothing while the content is dragged, while the item's
// scroll function took the offset over, or while any item holds the pointer capture.
void UIElasticReturn(CUIMenuItem& item, int itemHeight, bool funcTookOver);
