/*
 * Decodes and encodes single UTF-8 code points and uses both to change the case of a text within
 * its own buffer. Decoding is lenient: a stray byte becomes a negative marker value and the text
 * goes on, while a truncated sequence ends it like a terminator. Each case direction looks letters
 * up by binary search in its own table, and code points without a partner pass through unchanged.
 */
#include "platform/utf8_text.h"

#include <cstdint>

#include "platform/utf8_case_table.h"

int Utf8Decode(const char*& cursor) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(cursor);
    unsigned lead = bytes[0];
    if (lead == 0) return 0;
    if (lead < 0x80) {
        ++cursor;
        return static_cast<int>(lead);
    }
    int continuations;
    int value;
    if ((lead & 0xE0) == 0xC0) {
        continuations = 1;
        value = static_cast<int>(lead & 0x1F);
    } else if ((lead & 0xF0) == 0xE0) {
        continuations = 2;
        value = static_cast<int>(lead & 0x0F);
    } else if ((lead & 0xF8) == 0xF0) {
        continuations = 3;
        value = static_cast<int>(lead & 0x07);
    } else {
        ++cursor;
        // The cast gives -65, which cannot be mistaken for a decoded character or the terminator.
        return static_cast<int8_t>(0xBF);
    }
    for (int i = 1; i <= continuations; ++i) {
        unsigned next = bytes[i];
        // The terminator is not a continuation byte either, so a sequence cut off by the end of
        // the text stops here before anything behind it is read.
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | static_cast<int>(next & 0x3F);
    }
    cursor += continuations + 1;
    return value;
}

int Utf8Encode(char*& cursor, int codePoint) {
    auto* out = reinterpret_cast<unsigned char*>(cursor);
    const auto c = static_cast<uint32_t>(codePoint);
    int count;
    // The comparison is signed, so the decoder's -65 lands here and is written as the single byte
    // 0xBF. A stray 0xFF in a text therefore comes back as 0xBF after case mapping.
    if (codePoint < 0x80) {
        out[0] = static_cast<unsigned char>(c);
        count = 1;
    } else if (codePoint < 0x800) {
        out[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        out[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        count = 2;
    } else if (codePoint <= 0xFFFF) {
        out[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        // The three bytes are already in the buffer, but a count of 0 leaves the cursor in place,
        // so the next character overwrites them.
        count = (codePoint >= 0xFFFE) ? 0 : 3;
    } else if (codePoint <= 0x1FFFFF) {
        out[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        // The four-byte form reaches 0x1FFFFF, while Unicode ends at 0x10FFFF; values between the
        // two are dropped.
        count = (codePoint <= 0x10FFFF) ? 4 : 0;
    } else if (codePoint <= 0x3FFFFFF) {
        out[0] = static_cast<unsigned char>(0xF8 | (c >> 24));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 18) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[4] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        count = 0;
    } else {
        out[0] = static_cast<unsigned char>(0xFC | ((c >> 30) & 0x01));
        out[1] = static_cast<unsigned char>(0x80 | ((c >> 24) & 0x3F));
        out[2] = static_cast<unsigned char>(0x80 | ((c >> 18) & 0x3F));
        out[3] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        out[4] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        out[5] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        count = 0;
    }
    cursor += count;
    return count;
}

namespace {

// Binary search of one column; the table must be sorted by that column.
template <typename Table>
int FindPartner(const Table& table, int codePoint, int32_t Utf8CasePair::*key,
                int32_t Utf8CasePair::*partner) {
    // Signed bounds matter: high becomes -1 for an empty table or a value below the first key,
    // which ends the loop.
    int low = 0;
    int high = static_cast<int>(table.size()) - 1;
    while (low <= high) {
        int probe = (low + high) / 2;
        int32_t value = table[probe].*key;
        if (value == codePoint) return table[probe].*partner;
        if (value < codePoint) low = probe + 1;
        else high = probe - 1;
    }
    return codePoint;
}

// Read and write cursors run over the same buffer; no replacement is longer than its original, so
// the write cursor never passes the read cursor.
template <typename Map>
void MapInPlace(char* text, Map map) {
    const char* read = text;
    char* write = text;
    // A code point is fully decoded before its replacement is written, so overwriting its bytes
    // does no harm. A character that encodes to nothing, such as 0xFFFE, vanishes from the text.
    for (int c = Utf8Decode(read); c != 0; c = Utf8Decode(read)) Utf8Encode(write, map(c));
    *write = '\0';
}

}  // namespace

// The search key is the lower column, so kUtf8CaseTable has to stay sorted by it.
void Utf8ToUpperInPlace(char* text) {
    MapInPlace(text, [](int c) {
        return FindPartner(kUtf8CaseTable, c, &Utf8CasePair::lower, &Utf8CasePair::upper);
    });
}

// The key is the upper column here, which needs a table in that order; an unsorted entry would
// make some letters silently keep their case.
void Utf8ToLowerInPlace(char* text) {
    MapInPlace(text, [](int c) {
        return FindPartner(kUtf8LowerTable, c, &Utf8CasePair::upper, &Utf8CasePair::lower);
    });
}
