#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct lua_State;

// Bounds of a saved game's option script.
constexpr int kSaveOptionsInstructionLimit = 2000000;
constexpr size_t kSaveOptionsMemoryLimit = 4u << 20;
// All the bytes it may ask for over its run: growing a text by one character at a time stays under
// the memory bound while copying it anew each step, which the instruction bound alone lets run for
// hundreds of gigabytes.
constexpr size_t kSaveOptionsAllocationLimit = 64u << 20;

// Runs the option script of a saved game. The text comes from save folders and cloud copies, so
// it is loaded as text only and run in an empty environment of its own (no library, no string
// methods), within an instruction count and a memory bound. What it leaves in its environment
// under "saveOptions", when that is a table, is copied as plain data (strings, numbers, booleans
// and tables of them, nested at most a few levels) into the global "saveOptions"; nothing else
// of the state changes. False when the text does not load, raises or runs past a bound.
bool UIRunSaveOptionsScript(lua_State* L, std::span<const uint8_t> text, const char* chunkName);
