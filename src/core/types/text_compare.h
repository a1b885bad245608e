#pragma once

class CTextString;

// Case-sensitive byte comparisons of UTF-8 texts, for list searches. A null text counts as empty.
bool TextDiffers(const char* text, const char* other);
bool StringDiffersFromText(const CTextString& string, const char* text);
