#pragma once

#include <cstddef>
#include <cstdint>

class CResourceName;
class CTextString;

// The text side of an animation's INI description: key codes, list splitting and the [general]
// keys as the reader understands them. Nothing here touches the catalog, so every byte of a
// description can be driven through it directly.

// The first up to four characters, the first in the lowest byte, each byte ANDed with 0xDF; 0 for
// a null or empty text.
uint32_t PackFourCharsUpper(const char* text);
// The code of a four-letter key text, as PackFourCharsUpper makes it, for switch labels.
constexpr uint32_t KeyCode(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) | (uint32_t(uint8_t(text[1])) << 8) | (uint32_t(uint8_t(text[2])) << 16) |
            (uint32_t(uint8_t(text[3])) << 24)) &
           0xDFDFDFDFu;
}

// Copies one token of source into destination (size bytes, always terminated; a longer token is
// cut, the source is still read past it). Skip set: delimiters before the first other character
// belong to the token, the token ends at a delimiter after it, and the delimiters that follow are
// passed over. Skip clear: the first delimiter ends the token and is passed over. Answers where
// the next token begins; null for a null destination or source.
const char* NextToken(char* destination, size_t size, const char* source, const char* delimiters, bool skip);

// Splits value at ",", ";", blank and tab into at most four names. Stops at an empty token, one of
// blanks, tabs, line feeds and carriage returns only, or one beginning "//". Tokens are cut at 255
// characters before they are looked at.
void SplitResRefList(const char* value, CResourceName names[4], int& count);

// The [general] key a description key sets; kNone for keys the reader ignores.
enum class EGeneralKey : uint8_t {
    kNone,
    kMoveScale,
    kEllipse,
    kColorBlood,
    kColorChunks,
    kSoundFreq,
    kSoundRef,
    kPersonalSpace,
    kCastFrame,
    kBrightest,
    kMultiplyBlend,
    kLightSource,
    kHeight,
    kOutline,
    kWalkSound,
    kNewPalette,
    kCombatRound,
};
// Matched in lower case: by the four-letter code, and for some codes by the whole key. index is
// the combat-round entry (0 to 4) for kCombatRound, else 0.
EGeneralKey MatchGeneralKey(const char* key, int& index);

// Whether a sound resource of that name exists.
using SoundExistsFunction = bool (*)(const char* name);
// The walking-sound value: walkSound becomes the value without trailing blanks, upper-cased; "*"
// and "-" stay as they are and answer -1 (the count is left alone). Otherwise answers how many of
// the names "PREFIX", "PREFIXA" .. "PREFIXI" exist in a row (PREFIX the first six characters,
// blank-padded), 0 to 10, and a text shorter than eight characters gets one blank appended.
int ReadWalkSound(const CTextString& value, CTextString& walkSound, SoundExistsFunction exists);

// The sequence-sound list (0 to 19) a [sounds] key fills, -1 for keys the reader ignores; frame is
// set for keys holding "_frame", which set the entries' frames instead of their names.
int MatchSoundKey(const char* key, bool& frame);

// One of a walking sound's variants: the first six characters of base (blank-padded, never read
// past its end) followed by the letter 'a' + k, or by nothing for the last variant (k = count - 1).
// The seventh character is where the description reader counted the variants, so nothing after it
// is kept.
void MakeWalkSoundVariant(const char* base, int count, int k, CResourceName& name);
