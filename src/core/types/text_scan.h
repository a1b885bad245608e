#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

// Small scanning helpers for the engine's text formats. White space is the C library's set in the
// "C" locale: space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::string_view TrimWhiteLeft(std::string_view s) {
    while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
    return s;
}

constexpr std::string_view TrimWhiteRight(std::string_view s) {
    while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
    return s;
}

constexpr std::string_view TrimWhite(std::string_view s) { return TrimWhiteRight(TrimWhiteLeft(s)); }

// The text before the next line feed; text moves past it (to the end when there is none).
constexpr std::string_view TakeLine(std::string_view& text) {
    const size_t lf = text.find('\n');
    const std::string_view line = text.substr(0, lf);
    text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
    return line;
}

// The value of c as a digit of a base up to 16 (letters of either case); 99 when it is none.
constexpr int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The digits of a base from text[i] on, read as the C library reads them into a 64-bit long: the
// magnitude saturates at the limit of the sign. i moves past every digit.
constexpr uint64_t ScanSaturatingDigits(std::string_view text, size_t& i, int base, bool negative) {
    const uint64_t limit = negative ? uint64_t(LLONG_MAX) + 1 : uint64_t(LLONG_MAX);
    uint64_t value = 0;
    for (; i < text.size() && DigitValue(text[i]) < base; ++i) {
        const uint64_t digit = uint64_t(DigitValue(text[i]));
        value = value > (limit - digit) / uint64_t(base) ? limit : value * uint64_t(base) + digit;
    }
    return value;
}
