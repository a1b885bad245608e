/*
 * Turns the keys and values of an animation's INI description into codes, names and numbers that a
 * reader can act on. A key is packed into four bytes for a switch, and for some codes the whole
 * key is compared as well. Lists of names are cut up by NextToken, which is called again with the
 * pointer it answered. The walking-sound functions belong together: the count that ReadWalkSound
 * finds is what MakeWalkSoundVariant needs to name a variant.
 */
#include "animation/animation_description.h"

#include <cstring>
#include <string_view>

#include "core/types/text_string.h"
#include "resources/names/resource_name.h"

namespace {

// Byte-wise, as the description's keys are compared whatever their encoding.
bool EqualsLower(const char* key, const char* lower) {
    for (; *key != 0 && *lower != 0; ++key, ++lower) {
        const char c = (*key >= 'A' && *key <= 'Z') ? char(*key - 'A' + 'a') : *key;
        if (c != *lower) return false;
    }
    // Both must have ended, so a key that only begins with the wanted text does not match.
    return *key == 0 && *lower == 0;
}

// strchr also finds the terminating zero of the delimiter list, so without the test for 0 the
// skipping loops in NextToken would run past the end of the text.
bool IsDelimiter(char c, const char* delimiters) { return c != 0 && std::strchr(delimiters, c) != nullptr; }

// Blanks, tabs, line feeds and carriage returns only (or nothing at all).
bool IsBlankToken(const char* token) {
    for (; *token != 0; ++token)
        if (*token != ' ' && *token != '\t' && *token != '\n' && *token != '\r') return false;
    return true;
}

}  // namespace

uint32_t PackFourCharsUpper(const char* text) {
    if (text == nullptr) return 0;
    uint32_t code = 0;
    // 0xDF clears the bit that sets lower case apart, and it changes other characters too: "move"
    // gives 0x45564F4D, while a blank becomes 0. KeyCode masks its labels likewise, so both sides
    // agree.
    for (int i = 0; i < 4 && text[i] != 0; ++i) code |= uint32_t(uint8_t(text[i]) & 0xDF) << (8 * i);
    return code;
}

const char* NextToken(char* destination, size_t size, const char* source, const char* delimiters, bool skip) {
    if (destination == nullptr || source == nullptr || size == 0) return nullptr;
    if (delimiters == nullptr) delimiters = "";
    size_t written = 0;
    auto put = [&](char c) {
        if (written + 1 < size) destination[written++] = c;
    };
    const char* p = source;
    if (skip)
        for (; IsDelimiter(*p, delimiters); ++p) put(*p);
    for (; *p != 0 && !IsDelimiter(*p, delimiters); ++p) put(*p);
    destination[written] = 0;
    // The end of the text is answered as a pointer to its zero, not as null, so a further call
    // yields an empty token.
    if (*p == 0) return p;
    if (!skip) return p + 1;
    while (IsDelimiter(*p, delimiters)) ++p;
    return p;
}

void SplitResRefList(const char* value, CResourceName names[4], int& count) {
    count = 0;
    if (value == nullptr) return;
    char token[256];
    const char* p = value;
    while (count < 4) {
        // "A, B" gives "A" and leaves p at "B"; the third call finds only the end, and its empty
        // token stops the loop.
        p = NextToken(token, sizeof token, p, ",; \t", true);
        if (IsBlankToken(token) || (token[0] == '/' && token[1] == '/')) break;
        names[count++] = CResourceName(std::string_view(token));
    }
}

EGeneralKey MatchGeneralKey(const char* key, int& index) {
    index = 0;
    // A null key packs to 0 and lands in the default case, so EqualsLower is not given null here.
    // Where only the code is checked, a longer key with the same first four letters matches too.
    switch (PackFourCharsUpper(key)) {
    case KeyCode("MOVE"): return EGeneralKey::kMoveScale;
    case KeyCode("ELLI"): return EGeneralKey::kEllipse;
    case KeyCode("COLO"):
        if (EqualsLower(key, "color_blood")) return EGeneralKey::kColorBlood;
        if (EqualsLower(key, "color_chunks")) return EGeneralKey::kColorChunks;
        return EGeneralKey::kNone;
    case KeyCode("SOUN"):
        if (EqualsLower(key, "sound_freq")) return EGeneralKey::kSoundFreq;
        if (EqualsLower(key, "sound_ref")) return EGeneralKey::kSoundRef;
        return EGeneralKey::kNone;
    case KeyCode("PERS"): return EGeneralKey::kPersonalSpace;
    case KeyCode("CAST"): return EGeneralKey::kCastFrame;
    case KeyCode("BRIG"): return EGeneralKey::kBrightest;
    case KeyCode("MULT"): return EGeneralKey::kMultiplyBlend;
    case KeyCode("LIGH"): return EGeneralKey::kLightSource;
    case KeyCode("HEIG"): return EGeneralKey::kHeight;
    case KeyCode("OUTL"): return EGeneralKey::kOutline;
    case KeyCode("WALK"): return EGeneralKey::kWalkSound;
    case KeyCode("NEW_"): return EGeneralKey::kNewPalette;
    case KeyCode("COMB"): {
        static constexpr const char* kRounds[5] = {"combat_round_0", "combat_round_1", "combat_round_2",
                                                   "combat_round_3", "combat_round_4"};
        for (int n = 0; n < 5; ++n)
            if (EqualsLower(key, kRounds[n])) {
                index = n;
                return EGeneralKey::kCombatRound;
            }
        return EGeneralKey::kNone;
    }
    default: return EGeneralKey::kNone;
    }
}

int ReadWalkSound(const CTextString& value, CTextString& walkSound, SoundExistsFunction exists) {
    walkSound = value;
    walkSound.TrimRight();
    walkSound.MakeUpper();
    if (walkSound == "*" || walkSound == "-") return -1;
    // Every name is built in a blank-padded buffer, so a prefix shorter than six characters is
    // never read past its end.
    char name[9] = "        ";
    const int length = walkSound.GetLength();
    std::memcpy(name, walkSound.c_str(), size_t(length < 6 ? length : 6));
    int count = 0;
    for (int i = 0; i < 10; ++i) {
        // The first pass ends the name after six characters; then 64 + 1 is 'A' and 64 + 9 is 'I'.
        name[6] = i == 0 ? 0 : char(64 + i);
        name[7] = 0;
        if (exists == nullptr || !exists(name)) break;
        ++count;
    }
    if (length < 8) walkSound += ' ';
    return count;
}

int MatchSoundKey(const char* key, bool& frame) {
    frame = false;
    if (key == nullptr) return -1;
    char lower[256];
    size_t n = 0;
    for (; key[n] != 0 && n + 1 < sizeof lower; ++n)
        lower[n] = (key[n] >= 'A' && key[n] <= 'Z') ? char(key[n] - 'A' + 'a') : key[n];
    lower[n] = 0;
    // A key cut by the buffer is longer than any whole-key text, so only its code and its first
    // part can match, as they would uncut.
    frame = std::strstr(lower, "_frame") != nullptr;
    // frame is set before a list is found, so it can be true along with an answer of -1.
    switch (PackFourCharsUpper(key)) {
    case KeyCode("ATTA"):
        if (EqualsLower(key, "attack") || EqualsLower(key, "attack_frame")) return 0;
        if (EqualsLower(key, "attack_slash") || EqualsLower(key, "attack_slash_frame")) return 11;
        if (EqualsLower(key, "attack_backslash") || EqualsLower(key, "attack_backslash_frame")) return 12;
        if (EqualsLower(key, "attack_jab") || EqualsLower(key, "attack_jab_frame")) return 13;
        return -1;
    case KeyCode("AWAK"): return 1;
    case KeyCode("CAST"): return 2;
    case KeyCode("CONJ"): return 3;
    case KeyCode("DAMA"): return 4;
    // A three-letter key leaves the fourth byte 0, but so does "die " with its blank masked away,
    // so the whole key is compared.
    case KeyCode("DIE\0"): return EqualsLower(key, "die") ? 5 : -1;
    case KeyCode("HEAD"): return 6;
    case KeyCode("READ"): return 7;
    case KeyCode("SHOO"): return 8;
    case KeyCode("TWIT"): return 9;
    case KeyCode("WALK"): return 10;
    case KeyCode("EMER"): return 14;
    case KeyCode("HIDE"): return 15;
    case KeyCode("SLEE"): return 16;
    case KeyCode("BATT"): return 17;
    case KeyCode("SELE"): return 18;
    case KeyCode("FALL"): return 19;
    default: return -1;
    }
}

void MakeWalkSoundVariant(const char* base, int count, int k, CResourceName& name) {
    char text[8] = "      ";
    for (int i = 0; i < 6 && base != nullptr && base[i] != 0; ++i) text[i] = base[i];
    // With count 4, k = 0 to 2 give 'a' to 'c' and k = 3 the bare six characters, which makes up
    // the four variants ReadWalkSound counted.
    text[6] = k == count - 1 ? 0 : char('a' + k);
    text[7] = 0;
    name = CResourceName(std::string_view(text));
}
