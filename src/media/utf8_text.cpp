// Stand-in for the UTF-8 helpers until the version with the full case table arrives: decoding and
// encoding are complete, the case changes cover ASCII letters only.
#include "media/utf8_text.h"

// Converts between UTF-8 bytes and code points, moving the caller's cursor past what was read or
// written, and changes case in place. Decoding takes the sequence length from the lead byte; the
// case changes walk bytes up to the terminator.
int Utf8Decode(const char*& cursor) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(cursor);
    unsigned lead = p[0];
    if (lead == 0) return 0;
    if (lead < 0x80) {
        ++cursor;
        return static_cast<int>(lead);
    }
    int trail;
    int value;
    if ((lead & 0xE0) == 0xC0) {
        trail = 1;
        value = static_cast<int>(lead & 0x1F);
    } else if ((lead & 0xF0) == 0xE0) {
        trail = 2;
        value = static_cast<int>(lead & 0x0F);
    } else if ((lead & 0xF8) == 0xF0) {
        trail = 3;
        value = static_cast<int>(lead & 0x07);
    } else {
        ++cursor;
        // A stray trail byte is stepped over, so a decoding loop still advances.
        return -65;
    }
    for (int i = 1; i <= trail; ++i) {
        // The terminator is no trail byte either, so a cut-off sequence ends here before anything
        // beyond it is read.
        if ((p[i] & 0xC0) != 0x80) return 0;
        // Each trail byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        value = (value << 6) | static_cast<int>(p[i] & 0x3F);
    }
    cursor += trail + 1;
    return value;
}

int Utf8Encode(char*& cursor, int codePoint) {
    unsigned char* p = reinterpret_cast<unsigned char*>(cursor);
    int count;
    if (codePoint < 0x80) {
        p[0] = static_cast<unsigned char>(codePoint);
        count = 1;
    } else if (codePoint < 0x800) {
        p[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
        p[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        count = 2;
    } else if (codePoint <= 0xFFFF) {
        // These two are refused before anything is written, and the cursor stays.
        if (codePoint == 0xFFFE || codePoint == 0xFFFF) return 0;
        p[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
        p[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        count = 3;
    } else if (codePoint <= 0x10FFFF) {
        p[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
        p[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
        p[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
        p[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
        count = 4;
    } else {
        return 0;
    }
    cursor += count;
    return count;
}

void Utf8ToUpperInPlace(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        // Bytes of multi-byte sequences lie outside this range and pass unchanged.
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
}

void Utf8ToLowerInPlace(char* text) {
    for (char* p = text; *p != '\0'; ++p) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    }
}
