#pragma once

#include <cstdint>

// What a conversation reads of the UI scripts beyond the globals it writes, kept here so that
// src/game needs no script headers.

// The debug answers: the global table `debugResponseTable` and the index `debugResponseIndex`
// (no number reads as 0) into it.
enum class EDebugResponse {
    kNoTable,  // the global holds no table
    kNil,      // the entry at the index is nil
    kNumber,   // the entry is a number, in entry
    kOther,    // the entry is something else
};
EDebugResponse UIReadDebugResponse(int32_t& index, int32_t& entry);
