#pragma once

// UTF-8 text helpers: decoding and encoding one code point, and in-place case changes.

// The code point at the cursor, which moves past it; 0 at the terminator or a cut-off sequence
// (the cursor stays), -65 for a byte that cannot start one (the cursor moves by 1).
int Utf8Decode(const char*& cursor);
// Writes one code point at the cursor and moves it by the returned byte count (0: not written).
int Utf8Encode(char*& cursor, int codePoint);
// Rewrite the text in place and terminate it.
void Utf8ToUpperInPlace(char* text);
void Utf8ToLowerInPlace(char* text);
