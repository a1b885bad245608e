/*
 * Checks the integer rectangle and the small helpers around it: intersection, moving edges, point
 * tests, normalizing, and distance between positions. A rectangle holds its left and top edges but
 * not its right and bottom ones. Intersection is not symmetric where two rectangles only touch, so
 * the table runs such pairs in both orders.
 */
#include <gtest/gtest.h>

#include "core/types/rectangle.h"

namespace {

bool Same(const CRectangle& r, int32_t l, int32_t t, int32_t rt, int32_t b) {
    return r.left == l && r.top == t && r.right == rt && r.bottom == b;
}

}  // namespace

TEST(Rectangle, IntersectTable) {
    struct Case {
        CRectangle a, b;
        bool meets;
        CRectangle result;
    };
    // Touching counts when a ends where b begins, and the result then has no width or height. It
    // does not count when b ends where a begins.
    const Case cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true, {10, 0, 10, 10}},   // a touches b from the left
        {{10, 0, 20, 10}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},      // the other order does not
        {{0, 0, 10, 10}, {0, 10, 10, 20}, true, {0, 10, 10, 10}},    // from above
        {{0, 10, 10, 20}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, true, {5, 5, 10, 10}},
        {{5, 5, 15, 15}, {0, 0, 10, 10}, true, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 2, 4, 4}, true, {2, 2, 4, 4}},
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false, {0, 0, 0, 0}},
        {{-5, -5, 0, 0}, {-10, -10, -4, -4}, true, {-5, -5, -4, -4}},
    };
    for (const Case& c : cases) {
        // Starts with values no case expects, so a miss must write the zeros itself.
        CRectangle result{7, 7, 7, 7};
        EXPECT_EQ(result.IntersectRect(c.a, c.b), c.meets);
        EXPECT_TRUE(Same(result, c.result.left, c.result.top, c.result.right, c.result.bottom))
            << result.left << "," << result.top << "," << result.right << "," << result.bottom;
    }
    CRectangle self{0, 0, 10, 10};
    // The target is also the first input, so no edge may be overwritten while it is still needed.
    EXPECT_TRUE(self.IntersectRect(self, CRectangle{5, 5, 15, 15}));  // into one of its inputs
    EXPECT_TRUE(Same(self, 5, 5, 10, 10));
}

TEST(Rectangle, EdgesAndPoints) {
    CRectangle r{0, 0, 10, 10};
    // The amounts are for left, top, right and bottom, each moving inwards: 10 - 3 = 7 and 10 - 4
    // = 6.
    r.Shrink(1, 2, 3, 4);
    EXPECT_TRUE(Same(r, 1, 2, 7, 6));
    r.Grow(1, 2, 3, 4);
    EXPECT_TRUE(Same(r, 0, 0, 10, 10));
    EXPECT_TRUE(r.PtInRect(0, 0));
    EXPECT_TRUE(r.PtInRect(9, 9));
    EXPECT_FALSE(r.PtInRect(10, 5));
    EXPECT_FALSE(r.PtInRect(5, 10));
    EXPECT_FALSE(r.PtInRect(-1, 5));
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_TRUE((CRectangle{5, 0, 5, 10}).IsEmpty());
    EXPECT_TRUE((CRectangle{0, 5, 10, 4}).IsEmpty());
    CRectangle inside{10, 20, 0, 5};
    // Left 10 and right 0 change places, and so do top 20 and bottom 5.
    inside.Normalize();
    EXPECT_TRUE(Same(inside, 0, 5, 10, 20));
    EXPECT_TRUE(Same(RectFromPositionAndSize(3, 4, 10, 20), 3, 4, 13, 24));
}

TEST(Rectangle, SmallHelpers) {
    CPosition p{3, -4};
    EXPECT_TRUE(p.EqualsXY(3, -4));
    EXPECT_FALSE(p.EqualsXY(3, 4));
    EXPECT_TRUE(p.DiffersXY(3, 4));
    EXPECT_FALSE(p.DiffersXY(3, -4));
    EXPECT_EQ(MinInt(-2, 5), -2);
    EXPECT_EQ(MaxInt(-2, 5), 5);
    // The larger of the two axis distances counts: 3 and 7 give 7.
    EXPECT_EQ(ChebyshevDistance(CPosition{0, 0}, CPosition{3, -7}), 7);
    EXPECT_EQ(ChebyshevDistance(CPosition{-5, 2}, CPosition{4, 2}), 9);
    EXPECT_EQ(ChebyshevDistance(CPosition{1, 1}, CPosition{1, 1}), 0);
}
