#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

// The item icon of menu items and the dragged image: frame 1 of the icon's first sequence centred
// in the bounds less 4 units a side, cut (never shrunk) to that room with the icon's proportions;
// dimmed when the flag is set; the usages in the lower right corner, the count in the lower left,
// each when not 0.
void DrawItemIcon(const CRectangle& rect, const char* icon, bool greyscale, int32_t usages, int32_t count,
                  const CRectangle& clip, int32_t opacity);
// The rectangle a frame of the size shows in: fitted to the bounds less 4 a side, aspect kept,
// centred from the target's top left.
CRectangle ItemIconRect(const CRectangle& target, const CRectangle& bounds, int32_t width, int32_t height);
// A count on an item icon: corner 1 lower right, 0 lower left, in the small font at 10 points.
void DrawItemCountText(int32_t value, const CRectangle& bounds, const CRectangle& clip, int32_t corner);
