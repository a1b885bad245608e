/*
 * Checks a generator of 15-bit pseudo-random numbers and the two functions that scale its draws to
 * a range. All of them advance one shared state, so each test seeds first, and the expected values
 * hold only for this exact order of calls.
 */
#include <gtest/gtest.h>

#include "core/types/random.h"

TEST(EngineRandom, SeedOneGivesTheRunTimeSequence) {
    EngineSeed(1);
    EXPECT_EQ(EngineRand(), 41);
    EXPECT_EQ(EngineRand(), 18467);
    EXPECT_EQ(EngineRand(), 6334);
    EXPECT_EQ(EngineRand(), 26500);
}

TEST(EngineRandom, ValuesStayInFifteenBitsAndReseedRepeats) {
    EngineSeed(12345);
    int first[64];
    for (int& v : first) {
        v = EngineRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    EngineSeed(12345);
    for (int v : first) EXPECT_EQ(EngineRand(), v);
}

TEST(EngineRandom, RandomBelowScalesFifteenBits) {
    EngineSeed(1);
    EXPECT_EQ(RandomBelow(32768), 41);
    // The result is draw x n / 32768, rounded down: 1846700 / 32768 gives 56.
    EXPECT_EQ(RandomBelow(100), 18467 * 100 >> 15);
    EXPECT_EQ(RandomBelow(65536), 6334 * 2);
    const uint32_t before = EngineRandState();
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_NE(EngineRandState(), before);  // a value is drawn all the same
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(RandomBelow(1), 0);
        int v = RandomBelow(6);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
    }
}

TEST(EngineRandom, RandomBelowWideKeepsSpansPastSixteenBitsApart) {
    // Seed 1 draws 41, 18467, 6334, 26500: each case takes the next.
    struct Case {
        int64_t n;
        int64_t expected;
    };
    const Case cases[] = {
        {1, 0},
        {int64_t(1) << 32, int64_t(18467) << 17},  // 32-bit arithmetic would wrap this to 0
        {100000, 6334LL * 100000 >> 15},
        {-4, -4},  // 26500 x -4 / 32768 is -3.23, rounded down
    };
    // The third case gives 633400000 / 32768 = 19329. Reordering the cases would pair them with
    // other draws.
    EngineSeed(1);
    for (const Case& c : cases) EXPECT_EQ(RandomBelowWide(c.n), c.expected) << c.n;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(RandomBelowWide(1), 0);
        // 3000000000 does not fit a signed 32-bit integer, so both the span and the result need 64
        // bits.
        const int64_t v = RandomBelowWide(3000000000LL);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 3000000000LL);
    }
}
