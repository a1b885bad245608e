#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

constexpr uint32_t kItemIconDimmed = 0x1;
constexpr uint32_t kItemIconLightened = 0x2;

// An item's icon in an interface rectangle: frame 1 of the icon's first sequence, fitted with its
// proportions into the bounds less 4 units a side and centred from the target's top left, cut
// (never shrunk) to that room. Flags bit 0 dims it, else bit 1 lightens it. Count 1 shows in the
// lower right corner, count 2 in the lower left, each when not 0 or when its switch is set.
void DrawItemIcon(const CRectangle& target, const CRectangle& bounds, const char* icon, uint32_t flags, int32_t count1,
                  bool alwaysShowCount1, int32_t count2, bool showCount2, const CRectangle& clip, int32_t drawValue);
// The rectangle a frame of the size shows in: fitted to the bounds less 4 a side, aspect kept,
// centred from the target's top left.
CRectangle ItemIconRect(const CRectangle& target, const CRectangle& bounds, int32_t width, int32_t height);
// A count on an item icon: corner 1 lower right, 0 lower left, in the small font at 10 points.
void DrawItemCountText(int32_t value, const CRectangle& bounds, const CRectangle& clip, int32_t corner);
