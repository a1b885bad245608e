#include "core/types/random.h"

namespace {
uint32_t g_randState = 1;
}

void EngineSeed(uint32_t seed) { g_randState = seed; }

int EngineRand() {
    g_randState = g_randState * 214013u + 2531011u;
    return static_cast<int>((g_randState >> 16) & 0x7FFF);
}

uint32_t EngineRandState() { return g_randState; }

int RandomBelow(int n) {
    const auto r = static_cast<uint32_t>(EngineRand() & 0x7FFF);
    // The product wraps as 32-bit signed arithmetic does on the target; the shift is arithmetic.
    return static_cast<int32_t>(static_cast<uint32_t>(n) * r) >> 15;
}

int64_t RandomBelowWide(int64_t n) {
    // The shift of a negative product is arithmetic, as the 64-bit arithmetic it stands for.
    return (int64_t(EngineRand() & 0x7FFF) * n) >> 15;
}

int32_t RollDice(int32_t dice) {
    const int32_t count = (dice >> 12) & 0xF;
    const int32_t sides = (dice >> 4) & 0xFF;
    int32_t sum = dice & 0xF;
    for (int32_t i = 0; i < count; ++i) sum += ((EngineRand() & 0x7FFF) * sides >> 15) + 1;
    return sum;
}
