// The scroll state that drawing keeps: the scroll bar's parts, the arrow step and the elastic
// return, frame by frame.
#include <gtest/gtest.h>

#include <vector>

#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_scroll.h"
#include "ui/menus/ui_menu.h"

namespace test {
namespace {

void ExpectRect(const UIRect& r, int x, int y, int w, int h) {
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

TEST(MenuScroll, ScrollbarPartsAndKnobPlace) {
    CUIMenuItem item;
    const UIRect box{10, 20, 100, 200};
    item.m_nContentHeight = 400;  // range 200; the knob travels 160 - 14 = 146
    const UIScrollbarRects bar = UIGetScrollbarRects(item, box);
    ExpectRect(bar.up, 92, 20, 18, 20);
    ExpectRect(bar.track, 92, 40, 18, 160);
    ExpectRect(bar.down, 92, 200, 18, 20);
    ExpectRect(bar.knob, 92, 40, 18, 14);

    struct {
        int content, offset, knobTop;
    } const cases[] = {
        {400, -100, 40 + 73}, {400, -300, 40 + 146},  // past the end: at the bottom
        {400, 50, 40},                                 // above the top
        {200, -30, 40}, {150, -30, 40},                // nothing to scroll: no division
    };
    for (const auto& c : cases) {
        item.m_nContentHeight = c.content;
        item.m_nScrollOffset = c.offset;
        EXPECT_EQ(UIGetScrollbarRects(item, box).knob.y, c.knobTop) << c.content << " " << c.offset;
    }
}

TEST(MenuScroll, ArrowStepStaysBetweenTheEnds) {
    struct {
        int content, direction, speed;
        std::vector<int> offsets;
    } const cases[] = {
        {200, -1, 2, {-30, -60, -90, -100, -100}},
        {200, 1, 1, {0}},
        {50, -1, 1, {0}},  // content shorter than the item does not move
        {200, 0, 1, {0}},
    };
    for (const auto& c : cases) {
        CUIMenuItem item;
        item.m_nContentHeight = c.content;
        item.m_nScrollDirection = c.direction;
        for (const int want : c.offsets) {
            UIStepScroll(item, 100, c.speed);
            EXPECT_EQ(item.m_nScrollOffset, want) << c.content << " " << c.direction;
        }
    }
}

TEST(MenuScroll, ElasticReturnHalvesTheWayBack) {
    struct {
        int content, offset;
        std::vector<int> offsets;  // one per frame, the last repeated once at rest
    } const cases[] = {
        {50, 10, {5, 3, 2, 1, 0, 0}},                          // above the top
        {200, -110, {-105, -103, -102, -101, -100, -100}},     // end above the bottom
        {50, -10, {-5, -3, -2, -1, 0, 0}},                     // short content pulled up
        {200, -50, {-50}},                                     // inside its range: stays
        {200, -1, {-1}},
    };
    for (const auto& c : cases) {
        CUIMenuItem item;
        item.m_nContentHeight = c.content;
        item.m_nScrollOffset = c.offset;
        for (const int want : c.offsets) {
            UIElasticReturn(item, 100, false);
            EXPECT_EQ(item.m_nScrollOffset, want) << c.content << " from " << c.offset;
        }
    }
}

TEST(MenuScroll, ElasticReturnWaitsForDragFunctionAndCapture) {
    CUIMenuItem item, other;
    item.m_nContentHeight = 50;
    item.m_nScrollOffset = 10;
    item.m_bScrollDragging = 1;
    UIElasticReturn(item, 100, false);
    EXPECT_EQ(item.m_nScrollOffset, 10);
    item.m_bScrollDragging = 0;
    UIElasticReturn(item, 100, true);
    EXPECT_EQ(item.m_nScrollOffset, 10);
    g_pUiCapturedItem = &other;
    UIElasticReturn(item, 100, false);
    g_pUiCapturedItem = nullptr;
    EXPECT_EQ(item.m_nScrollOffset, 10);
    UIElasticReturn(item, 100, false);
    EXPECT_EQ(item.m_nScrollOffset, 5);
}

}  // namespace
}  // namespace test
