/*
 * Rectangle arithmetic on four edges, plus small helpers for limits and distance. Shrink and Grow
 * move edges without reordering them, so an excessive shrink can cross them until Normalize is
 * called.
 */
#include "core/types/rectangle.h"

#include <utility>

// Each side has its own amount: 0, 0, 10, 10 shrunk by 1, 2, 3, 4 becomes 1, 2, 7, 6.
void CRectangle::Shrink(int32_t dLeft, int32_t dTop, int32_t dRight, int32_t dBottom) {
    left += dLeft;
    top += dTop;
    right -= dRight;
    bottom -= dBottom;
}

void CRectangle::Grow(int32_t dLeft, int32_t dTop, int32_t dRight, int32_t dBottom) {
    left -= dLeft;
    top -= dTop;
    right += dRight;
    bottom += dBottom;
}

void CRectangle::Normalize() {
    // The axes are handled separately: left 10 and right 4 swap, whatever top and bottom are.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
}

bool CRectangle::IntersectRect(const CRectangle& a, const CRectangle& b) {
    if (a.left < b.right && a.right >= b.left && a.top < b.bottom && a.bottom >= b.top) {
        // Computed before writing: a or b may be this rectangle.
        const CRectangle result{MaxInt(a.left, b.left), MaxInt(a.top, b.top), MinInt(a.right, b.right),
                                MinInt(a.bottom, b.bottom)};
        *this = result;
        return true;
    }
    *this = CRectangle{};
    return false;
}

int32_t MinInt(const int32_t& a, const int32_t& b) { return b < a ? b : a; }

int32_t MaxInt(const int32_t& a, const int32_t& b) { return a < b ? b : a; }

int32_t ChebyshevDistance(const CPosition& p, const CPosition& q) {
    // The smaller is taken from the larger, so the difference is not negative. From (1, 2) to (4,
    // 9) it is 3 and 7, so the distance is 7.
    const int32_t dx = p.x > q.x ? p.x - q.x : q.x - p.x;
    const int32_t dy = p.y > q.y ? p.y - q.y : q.y - p.y;
    return MaxInt(dx, dy);
}

CRectangle RectFromPositionAndSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    return CRectangle{x, y, x + width, y + height};
}
