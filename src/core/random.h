#pragma once

#include <cstdint>

// The engine's one random generator: the classic C run-time linear congruential generator, so that
// sequences match the game's own. Every random choice of game logic draws from it.
void EngineSeed(uint32_t seed);
// Next value, 0..32767.
int EngineRand();
// Current state, for saving and for tests.
uint32_t EngineRandState();
