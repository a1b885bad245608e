#pragma once

#include <cstddef>
#include <cstdint>

// Code-point ranges of the edit fields' UTF-8 texts. A code point starts at every byte that is not
// a continuation byte (10xxxxxx) and runs to the next such byte; continuation bytes before the
// first start belong to no code point and are kept in front of it. Every function stops at the
// text's terminator, whatever the bytes before it claim, and never writes more than the capacity
// (terminator included) nor a code point cut in two. A null text reads as empty.

int32_t UIUtf8Length(const char* text);
// The code points from first on, count of them (-1: to the end).
void UIUtf8Substring(char* destination, size_t capacity, const char* text, int32_t first, int32_t count);
// The text without count code points from first on.
void UIUtf8DeleteRange(char* destination, size_t capacity, const char* text, int32_t first, int32_t count);
