#pragma once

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
