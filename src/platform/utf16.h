#pragma once

#include <string>
#include <string_view>

// Strict conversions between UTF-8 and UTF-16: malformed input (stray or missing continuation
// bytes, overlong forms, encoded surrogates, values above 0x10FFFF, lone surrogates in UTF-16)
// fails the whole conversion, as the wide-character system calls' strict mode does.
namespace platform {

// Converts length bytes (-1: up to and including the terminator) into at most capacity units.
// With capacity 0 nothing is written and the number of units needed is returned. Returns the units
// written (the terminator counts when it was part of the input), 0 on malformed input or when the
// result does not fit.
int WideFromUtf8(const char* text, int length, char16_t* out, int capacity);

// The same from UTF-16 to UTF-8, counting bytes.
int Utf8FromWide(const char16_t* text, int length, char* out, int capacity);

// Whole-text forms; false (and an empty result) on malformed input.
bool WideFromUtf8(std::string_view text, std::u16string& out);
bool Utf8FromWide(std::u16string_view text, std::string& out);

}  // namespace platform
