#pragma once

#include <cstdint>

class CTextString;
class CTextTable;

// Cell texts read as numbers the way the rule tables are written.

// Decimal, as atol reads it: leading blanks, an optional sign, digits; anything else ends it.
int32_t TextToInt(const CTextString& text);
// Decimal as "%d" reads it: leading blanks, an optional sign, digits, saturated to 32 bits. False,
// with value untouched, when the text does not start with a number (an empty cell).
bool ReadDecimal(const CTextString& text, int32_t& value);
// Unsigned decimal: as TextToInt, but a negative number wraps ("-1" is 0xFFFFFFFF).
uint32_t TextToUnsigned(const CTextString& text);
// Hexadecimal, with or without "0x".
uint32_t TextToHex(const CTextString& text);
double TextToDouble(const CTextString& text);
// A number as the decimal text that labels rows and columns.
CTextString DecimalText(int64_t value);
// Index of the first column with that label (compared upper-cased); -1 when none.
int FindColumnIndex(const CTextTable& table, const char* label);
