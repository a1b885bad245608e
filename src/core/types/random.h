#pragma once

#include <cstdint>

// The engine's one random generator: the classic C run-time linear congruential generator, so that
// sequences match the game's own. Every random choice of game logic draws from it.
void EngineSeed(uint32_t seed);
// Next value, 0..32767.
int EngineRand();
// Current state, for saving and for tests.
uint32_t EngineRandState();

// A value from 0 to n - 1 for 1 <= n <= 65536, at 15-bit resolution: (n x EngineRand()) >> 15 in
// 32-bit arithmetic. Always draws one value; 0 and 1 give 0.
int RandomBelow(int n);
// A value from 0 to n - 1 for n > 0 over any 64-bit span: (EngineRand() x n) >> 15 with a 64-bit
// product, so spans past 65536 do not wrap. Always draws one value; 1 and 0 give 0, a negative n
// a value from n to 0 (the shift rounds down).
int64_t RandomBelowWide(int64_t n);

// A packed dice value: count in bits 12-15, sides in bits 4-11, bonus in bits 0-3; bits above 15
// are ignored. Each roll is ((EngineRand() x sides) >> 15) + 1, so sides 0 still rolls 1.
int32_t RollDice(int32_t dice);
// Script amounts are dice only when a count is given: smaller values are used as they stand.
constexpr bool IsDiceAmount(int32_t amount) { return (amount & 0xF000) != 0; }
