#pragma once

// UTF-8 decoding, encoding and in-place case mapping for engine texts.

// Decodes one code point at the cursor. Returns 0 at the terminator and at a sequence cut short by
// a byte that is not a continuation byte; the cursor then stays on the lead byte, so the text ends
// there. A stray continuation byte or a byte 0xF8-0xFF gives -65 (0xBF read as signed) and moves
// the cursor by one. Overlong forms and surrogates are accepted as they come.
int Utf8Decode(const char*& cursor);

// Encodes one code point at the cursor and advances it by the returned count. Values below 0x80,
// negative ones included, take one byte (their low eight bits). 0xFFFE, 0xFFFF and values above
// 0x10FFFF are written (the latter in the old 4- to 6-byte forms) but not committed: 0 is returned
// and the cursor stays. The buffer must have room for 6 bytes.
int Utf8Encode(char*& cursor, int codePoint);

// Rewrite a NUL-terminated text in place with every paired letter in the other case, and terminate
// it where the rewritten text ends. No replacement is longer than the letter it replaces.
void Utf8ToUpperInPlace(char* text);
void Utf8ToLowerInPlace(char* text);
