/*
 * Places the parts of an item's scroll bar and moves its scroll offset frame by frame. The offset
 * is 0 at the top and negative once scrolled down, reaching the item's height less the content's
 * at the end; the three functions share this convention.
 */
#include "ui/menus/menu_scroll.h"

#include <algorithm>
#include <cstdint>

#include "ui/menus/menu_input_state.h"

namespace {

constexpr int kArrowHeight = 20;
constexpr int kKnobHeight = 14;

UIRect FromEdges(int left, int top, int right, int bottom) { return UIRect{left, top, right - left, bottom - top}; }

// Half way back to 0; the last step of one pixel lands on it.
int HalfBack(int offset) { return offset == 1 || offset == -1 ? 0 : offset - offset / 2; }

}  // namespace

UIScrollbarRects UIGetScrollbarRects(const CUIMenuItem& item, const UIRect& r) {
    const int left = r.x + r.width - kUIScrollbarWidth, right = r.x + r.width;
    UIScrollbarRects bar;
    bar.up = FromEdges(left, r.y, right, r.y + kArrowHeight);
    bar.track = FromEdges(left, r.y + kArrowHeight, right, r.y + r.height - kArrowHeight);
    bar.down = FromEdges(left, r.y + r.height - kArrowHeight, right, r.y + r.height);
    // 64-bit: a content height from a script may be far larger than the track.
    const int64_t range = int64_t(item.m_nContentHeight) - r.height;
    int64_t top = bar.track.y;
    if (range > 0) {
        // Clamped, so the knob stays in the track while content is dragged past an end. With a
        // height of 200, content of 500 and an offset of -150, the track is 160 high and the knob
        // sits (160 - 14) * 150 / 300 = 73 below its top.
        const int64_t scrolled = std::min<int64_t>(std::max<int64_t>(-int64_t(item.m_nScrollOffset), 0), range);
        top += (int64_t(bar.track.height) - kKnobHeight) * scrolled / range;
    }
    bar.knob = UIRect{left, int32_t(top), kUIScrollbarWidth, kKnobHeight};
    return bar;
}

void UIStepScroll(CUIMenuItem& item, int itemHeight, int speed) {
    if (item.m_nScrollDirection == 0) return;
    int64_t offset = int64_t(item.m_nScrollOffset) + int64_t(speed) * item.m_nScrollDirection * 15;
    offset = std::max<int64_t>(offset, int64_t(itemHeight) - item.m_nContentHeight);
    // The cap at 0 comes after the lower bound, which is positive for content shorter than the
    // item; such content rests at 0.
    item.m_nScrollOffset = int32_t(std::max<int64_t>(std::min<int64_t>(offset, 0), INT32_MIN));
}

void UIElasticReturn(CUIMenuItem& item, int itemHeight, bool funcTookOver) {
    if (item.m_bScrollDragging || funcTookOver || g_pUiCapturedItem) return;
    const int offset = item.m_nScrollOffset, content = item.m_nContentHeight;
    if (offset > 0) {
        item.m_nScrollOffset = HalfBack(offset);
    } else if (offset < 0 && int64_t(content) + offset < itemHeight) {
        // With height 200, content 500 and offset -340 the excess is -40, so the offset becomes
        // -320 on its way to -300.
        if (content > itemHeight) {
            // Negative here, and between offset and 0, so the new offset stays in range.
            const int64_t excess = int64_t(content) + offset - itemHeight;
            item.m_nScrollOffset =
                excess == 1 || excess == -1 ? itemHeight - content : int32_t(offset - excess / 2);
        } else {
            item.m_nScrollOffset = HalfBack(offset);
        }
    }
}
