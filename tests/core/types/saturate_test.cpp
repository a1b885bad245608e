/*
 * Checks that narrowing a 64-bit integer to 32 bits keeps each value that fits and holds the
 * others at the nearer end, where wrapping would turn INT32_MAX + 1 into INT32_MIN.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/types/saturate.h"

namespace {

TEST(SaturateTest, HoldsAtTheEndsAndKeepsWhatFits) {
    struct SCase {
        int64_t in;
        int32_t out;
    };
    constexpr SCase kCases[] = {
        {0, 0},
        {-1, -1},
        {INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN},
        {int64_t(INT32_MAX) + 1, INT32_MAX},
        {int64_t(INT32_MIN) - 1, INT32_MIN},
        {INT64_MAX, INT32_MAX},
        {INT64_MIN, INT32_MIN},
    };
    for (const SCase& c : kCases) EXPECT_EQ(SaturateToInt32(c.in), c.out) << c.in;
}

}  // namespace
