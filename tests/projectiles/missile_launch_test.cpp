// The launch arithmetic the cell and travelling projectiles share.
#include <gtest/gtest.h>

#include <cstdint>

#include "projectiles/missile_launch.h"

namespace {

TEST(MissileLaunch, CorrectedDistanceStretchesTheVerticalAndKeepsFarPointsWhole) {
    struct SCase {
        CPosition a, b;
        int64_t want;
    };
    const SCase cases[] = {
        {{0, 0}, {3, 0}, 9},
        {{0, 0}, {0, 3}, 16},
        {{10, 10}, {7, 7}, 9 + 16},
        // 16 * dy * dy / 9 truncates.
        {{0, 0}, {0, 1}, 1},
        // Beyond 32 bits, as an area's far corners give.
        {{0, 0}, {30000, 30000}, int64_t(900000000) + 1600000000},
    };
    for (const SCase& c : cases) EXPECT_EQ(CorrectedDistance(c.a, c.b), c.want) << c.b.x << "," << c.b.y;
}

TEST(MissileLaunch, TicksForArcRoundTheRootAndTakeAZeroSpeedAsOne) {
    struct SCase {
        int32_t arc;
        int16_t speed;
        int16_t want;
    };
    const SCase cases[] = {
        {0, 10, 1}, {100, 10, 2}, {110, 5, 3}, {400, 0, 21}, {400, -3, 21}, {90, 1, 10},
    };
    for (const SCase& c : cases) EXPECT_EQ(TicksForArc(c.arc, c.speed), c.want) << c.arc << " / " << c.speed;
}

}  // namespace
