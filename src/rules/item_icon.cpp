#include "rules/item_icon.h"

void DrawItemIcon(const CRectangle& rect, const char* icon, bool greyscale, int32_t usages, int32_t count,
                  const CRectangle& clip, int32_t opacity) {}

void DrawItemCountText(int32_t value, const CRectangle& bounds, const CRectangle& clip, int32_t corner) {}
