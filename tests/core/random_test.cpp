/*
 * Pins the engine's random numbers: seed 1 gives a known start, values stay within 0 to 32767, and
 * setting the same seed again repeats the sequence.
 */
#include <gtest/gtest.h>

#include "core/random.h"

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
