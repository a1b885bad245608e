#pragma once

#include <cstdint>

struct CRectangle;

// The item icon of menu items and the dragged image: the icon with its usage and count numbers,
// cut by the clip, at the opacity; greyscale when the flag is set. Icons are not drawn yet.
void DrawItemIcon(const CRectangle& rect, const char* icon, bool greyscale, int32_t usages, int32_t count,
                  const CRectangle& clip, int32_t opacity);
// A count on an item icon in a corner of the bounds; not drawn yet.
void DrawItemCountText(int32_t value, const CRectangle& bounds, const CRectangle& clip, int32_t corner);
