/*
 * Tells whether two texts differ through strcmp, replacing null with "" first because strcmp needs
 * real pointers.
 */
#include "core/types/text_compare.h"

#include <cstring>

#include "core/types/text_string.h"

bool TextDiffers(const char* text, const char* other) {
    return std::strcmp(text ? text : "", other ? other : "") != 0;
}

bool StringDiffersFromText(const CTextString& string, const char* text) {
    return TextDiffers(string.c_str(), text);
}
