/*
 * Draws an item's icon and its count texts into an interface rectangle. DrawItemIcon loads the
 * cell image, asks ItemIconRect where the frame may show, renders it cut to that room and the
 * clip, and then has DrawItemCountText put the numbers on top. The icon is placed from the
 * target's corner and takes just its size from the bounds, while the counts are placed by the
 * bounds themselves, so callers must keep the two rectangles consistent.
 */
#include "rules/item_icon.h"

#include <algorithm>
#include <cstdio>

#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/text/font.h"
#include "media/text/text_rect.h"
#include "media/video/render.h"
#include "resources/names/resource_name.h"

namespace {

constexpr uint32_t kIconDimTint = 0x3C3C3C;
constexpr uint32_t kIconLightTint = 0xB4B4B4;
constexpr int kIconSequence = 0;
constexpr int kIconFrame = 1;
constexpr int kCountPoints = 10;

}  // namespace

CRectangle ItemIconRect(const CRectangle& target, const CRectangle& bounds, int32_t width, int32_t height) {
    const int32_t roomW = bounds.right - bounds.left - 4, roomH = bounds.bottom - bounds.top - 4;
    // 64-bit values keep the products below from overflowing before the division.
    int64_t w = width, h = height;
    if (w > roomW && w > 0) {
        h = h * roomW / w;
        w = roomW;
    }
    // Tests the height already scaled by the width step, so both limits hold. With 36 by 36 bounds
    // the room is 32 by 32: a 64 by 128 frame becomes 32 by 64 here and ends as 16 by 32.
    if (h > roomH && h > 0) {
        w = w * roomH / h;
        h = roomH;
    }
    // The 4 added back is the margin of both sides. A 32 by 16 result in a 32 by 32 room starts 2
    // right of and 10 below the target's corner.
    const int32_t left = target.left + (roomW - int32_t(w) + 4) / 2, top = target.top + (roomH - int32_t(h) + 4) / 2;
    return CRectangle{left, top, left + int32_t(w), top + int32_t(h)};
}

void DrawItemIcon(const CRectangle& target, const CRectangle& bounds, const char* icon, uint32_t flags, int32_t count1,
                  bool alwaysShowCount1, int32_t count2, bool showCount2, const CRectangle& clip, int32_t drawValue) {
    // Without a name or a loaded animation nothing is drawn, counts included. A frame that has no
    // usable size skips just the picture, and the counts still follow.
    if (icon == nullptr || *icon == '\0') return;
    CCellImage cell{CResourceName(icon)};
    if (cell.GetAnimation() == nullptr) return;
    cell.SetSequence(kIconSequence);
    cell.SetFrame(kIconFrame);
    int w = 0, h = 0, cx = 0, cy = 0;
    if (cell.GetFrameSize(w, h) && cell.GetFrameCenter(cx, cy) && w > 0 && h > 0) {
        const CRectangle room = ItemIconRect(target, bounds, w, h);
        uint32_t drawFlags = kDrawStretch | kDrawBorder | kDrawCallerAlpha;
        if (flags & kItemIconDimmed) {
            cell.SetTintColor(kIconDimTint);
            drawFlags |= kDrawTint;
        } else if (flags & kItemIconLightened) {
            cell.SetTintColor(kIconLightTint);
            drawFlags |= kDrawTint | kDrawSepia;
        }
        // The frame keeps its size: what lies outside the fitted room is cut away.
        CRectangle shown;
        if (shown.IntersectRect(room, clip) && !shown.IsEmpty()) {
            // This rectangle has the frame's own size, so a 64 by 32 frame in a 32 by 16 room
            // shows its upper left quarter.
            const CRectangle full{room.left, room.top, room.left + w, room.top + h};
            // Index 0 is the icon's background: keyed out, as every cell frame of the interface.
            cell.RenderWithFlags(room.left + cx, room.top + cy, shown, full, nullptr, 0,
                                 drawFlags | kDrawTransparentKey, std::clamp(drawValue, 0, 255));
        }
    }
    if (count1 != 0 || alwaysShowCount1) DrawItemCountText(count1, bounds, clip, 1);
    if (count2 != 0 || showCount2) DrawItemCountText(count2, bounds, clip, 0);
}

void DrawItemCountText(int32_t value, const CRectangle& bounds, const CRectangle& clip, int32_t corner) {
    CFont font;
    font.Load("BOOKMANI");
    CFontFace* face = font.GetFace();
    if (face == nullptr) return;
    char text[16];
    // The longest value, -2147483648, takes 12 characters with its terminator and fits.
    std::snprintf(text, sizeof text, "%d", value);
    const int tw = CFont::MeasureTextWidth(face, bounds.right - bounds.left, text, kCountPoints, false);
    const int th = CFont::MeasureTextHeight(face, tw + 2, text, kCountPoints, false, false);
    // Both corners leave a margin of 4: the box is tw + 2 wide, so starting at right - tw - 6 it
    // ends at right - 4. Vertically th + 1 from bottom - th - 5 ends at bottom - 4.
    const int x = corner == 1 ? bounds.right - tw - 6 : bounds.left + 4;
    const int y = bounds.bottom - th - 5;
    const STextRect box{x, y, tw + 2, th + 1};
    // Text rectangles hold a position and a size, so the clip's edges are converted.
    const STextRect clipBox{clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top};
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    CFont::DrawTextRun(text, box, clipBox, 0, 0, face, -1, 0, -1, -1, true, kCountPoints, false, false, false, 0.0f,
                       0.0f, false);
}
