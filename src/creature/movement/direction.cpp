/*
 * Picks one of sixteen facings by comparing the slope between two points with fixed thresholds.
 */
#include "creature/movement/direction.h"

#include <cstdlib>

#include "core/types/rectangle.h"

int16_t GetDirection(const CPosition& from, const CPosition& to) {
    if (from.x == to.x && from.y == to.y) return 0;
    // 64-bit: the thresholds multiply differences of any two positions.
    const int64_t dx = std::llabs(int64_t(to.x) - from.x), dy = std::llabs(int64_t(to.y) - from.y);
    const bool right = to.x >= from.x, below = to.y >= from.y;
    // Cross-multiplying avoids dividing by a zero dx. With dx 100, dy 20 gives 540 <= 600, so 12
    // or 4; dy 30 falls to the next test.
    if (27 * dy <= 6 * dx) return right ? 12 : 4;
    if (27 * dy <= 16 * dx) return right ? (below ? 13 : 11) : (below ? 3 : 5);
    if (24 * dy <= 38 * dx) return right ? (below ? 14 : 10) : (below ? 2 : 6);
    if (7 * dy <= 38 * dx) return right ? (below ? 15 : 9) : (below ? 1 : 7);
    return below ? 0 : 8;
}
