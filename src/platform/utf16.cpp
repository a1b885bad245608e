/*
 * Converts between UTF-8 and UTF-16 one code point at a time and gives up at the first malformed
 * sequence. The pointer forms either measure (capacity 0) or write, through the same loop, so both
 * passes count alike. The string forms call them twice: once to learn the size, once to fill the
 * result. Zero serves as the failure value, which is why the string forms handle empty text before
 * calling.
 */
#include "platform/utf16.h"

#include <cstdint>

namespace platform {

namespace {

// One strictly decoded code point; -1 when the bytes at i are malformed.
int32_t DecodeStrict(const unsigned char* s, size_t n, size_t& i) {
    unsigned lead = s[i];
    if (lead < 0x80) {
        ++i;
        return static_cast<int32_t>(lead);
    }
    int extra;
    uint32_t value;
    uint32_t minimum;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        // minimum is the smallest value that needs this length. The bytes E2 82 AC start with
        // value 2, grow to 0x82 and end as 0x20AC, which is above 0x800 and accepted.
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return -1;
    }
    // The sequence needs extra + 1 bytes from i on. Checking this first keeps the loop below
    // inside the input.
    if (n - i <= static_cast<size_t>(extra)) return -1;
    for (int k = 1; k <= extra; ++k) {
        unsigned next = s[i + static_cast<size_t>(k)];
        if ((next & 0xC0) != 0x80) return -1;
        value = (value << 6) | (next & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 is overlong, ED A0 80 is a surrogate and
    // F4 90 80 80 lies above 0x10FFFF.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return -1;
    i += static_cast<size_t>(extra) + 1;
    return static_cast<int32_t>(value);
}

// Like DecodeStrict, this needs i < n and moves i only on success, so a failing caller must stop
// rather than loop.
int32_t DecodeWideStrict(const char16_t* s, size_t n, size_t& i) {
    uint32_t unit = s[i];
    if (unit < 0xD800 || unit > 0xDFFF) {
        ++i;
        return static_cast<int32_t>(unit);
    }
    // A pair must begin with a high surrogate and have a unit left for the low one.
    if (unit > 0xDBFF || i + 1 >= n) return -1;
    uint32_t low = s[i + 1];
    if (low < 0xDC00 || low > 0xDFFF) return -1;
    i += 2;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return static_cast<int32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
}

// Any negative length means terminated text. With an explicit length a NUL inside the text is
// converted like any other character.
template <typename Char>
size_t LengthOf(const Char* text, int length) {
    if (length >= 0) return static_cast<size_t>(length);
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n + 1;  // the terminator is converted too
}

}  // namespace

int WideFromUtf8(const char* text, int length, char16_t* out, int capacity) {
    if (text == nullptr || capacity < 0) return 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t n = LengthOf(text, length);
    size_t needed = 0;
    for (size_t i = 0; i < n;) {
        int32_t c = DecodeStrict(s, n, i);
        if (c < 0) return 0;
        size_t units = c >= 0x10000 ? 2 : 1;
        if (capacity > 0) {
            // The check covers the whole character, so a surrogate pair is never split. Units
            // written before a failure stay in out, so its content is not usable after a 0.
            if (needed + units > static_cast<size_t>(capacity)) return 0;
            if (units == 2) {
                // The reverse of DecodeWideStrict: 0x1F600 less 0x10000 is 0xF600, whose upper ten
                // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
                out[needed] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
                out[needed + 1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                out[needed] = static_cast<char16_t>(c);
            }
        }
        needed += units;
        // The count is returned as an int, so it must not grow past the largest one.
        if (needed > 0x7FFFFFFF) return 0;
    }
    return static_cast<int>(needed);
}

int Utf8FromWide(const char16_t* text, int length, char* out, int capacity) {
    if (text == nullptr || capacity < 0) return 0;
    const size_t n = LengthOf(text, length);
    size_t needed = 0;
    for (size_t i = 0; i < n;) {
        int32_t c = DecodeWideStrict(text, n, i);
        if (c < 0) return 0;
        // The bytes are built here first, so that the length is known before the capacity check
        // and nothing is written when only measuring.
        unsigned char bytes[4];
        size_t count;
        const auto u = static_cast<uint32_t>(c);
        if (u < 0x80) {
            bytes[0] = static_cast<unsigned char>(u);
            count = 1;
        } else if (u < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            count = 2;
        } else if (u < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            count = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
            count = 4;
        }
        if (capacity > 0) {
            if (needed + count > static_cast<size_t>(capacity)) return 0;
            for (size_t k = 0; k < count; ++k) out[needed + k] = static_cast<char>(bytes[k]);
        }
        needed += count;
        if (needed > 0x7FFFFFFF) return 0;
    }
    return static_cast<int>(needed);
}

bool WideFromUtf8(std::string_view text, std::u16string& out) {
    out.clear();
    if (text.size() > 0x7FFFFFFF) return false;
    const int length = static_cast<int>(text.size());
    if (length == 0) return true;
    int units = WideFromUtf8(text.data(), length, nullptr, 0);
    if (units == 0) return false;
    out.resize(static_cast<size_t>(units));
    // The result needs no check: the same input has just been measured, and the buffer has exactly
    // that size.
    WideFromUtf8(text.data(), length, out.data(), units);
    return true;
}

bool Utf8FromWide(std::u16string_view text, std::string& out) {
    out.clear();
    if (text.size() > 0x7FFFFFFF) return false;
    const int length = static_cast<int>(text.size());
    if (length == 0) return true;
    // No terminator is counted, because the length is explicit; std::string keeps its own.
    int bytes = Utf8FromWide(text.data(), length, nullptr, 0);
    if (bytes == 0) return false;
    out.resize(static_cast<size_t>(bytes));
    Utf8FromWide(text.data(), length, out.data(), bytes);
    return true;
}

}  // namespace platform
