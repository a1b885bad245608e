#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "ui/menus/item_layers.h"

struct CUIMenu;
struct CUIMenuItem;

// Item tooltips: the forced ones an item draws (or keeps for over every menu), the hover capture
// that leaves the tooltip of the item under the resting pointer for the frame's tooltip step, and
// the box placed beside an item.

// Layer of a `tooltip force` that evaluates nonzero: with `top` the request is kept for after the
// last menu, else the tooltip is drawn now, where the item stands in the drawing order.
void UIDrawForcedTooltipLayer(UIItemDraw& draw);
// The last layer of every drawn item: once the tooltip is ready and the hover point lies in the
// item, its tooltip text, anchor and bounds' name go into the hover record, so that of the items
// under the pointer the one drawn last wins. Labels and items without a tooltip take no part; an
// item is passed over when its menu is covered by a modal menu, when another item of its menu with
// a tooltip is on top under the point, or when its tooltip is forced.
void UICaptureItemTooltip(UIItemDraw& draw, CUIMenu* menu);
// The item's tooltip in a box beside the item rectangle (x, y, width, height): to its right, or
// 30 clear of its left when the screen is too narrow on the right; below its bottom edge; inside
// the `constrainTo` item's screen rectangle, else the screen. Nothing for an empty text.
void UIDrawItemTooltip(const CUIMenuItem& item, int32_t x, int32_t y, int32_t width, int32_t height, int32_t opacity);
// Draws the forced tooltips kept during this frame's menus, in order, and forgets them.
void UIDrawDeferredTooltips();
void UIClearDeferredTooltips();
// The rectangle a tooltip must stay in: the screen rectangle that Velmora_GetAreaScreen answers
// for the item name (missing numbers 0), or the whole logical screen for an empty name.
CRectangle UITooltipBounds(const CTextString& constrain);
