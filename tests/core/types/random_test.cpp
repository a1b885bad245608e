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
