#pragma once

#include <string_view>

// Text cutting shared by the script compiler and the reader of compiled scripts.

// The text before the first c; all of it when there is none.
constexpr std::string_view TextBeforeCharacter(std::string_view text, char c) {
    return text.substr(0, text.find(c));
}

// The text after the first c; empty when there is none.
constexpr std::string_view TextAfterCharacter(std::string_view text, char c) {
    const size_t at = text.find(c);
    return at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
}

// The text before the token's first occurrence, or all of it when the token does not occur; with
// consume, text moves past that occurrence (and stays when there is none).
constexpr std::string_view TextBeforeToken(std::string_view& text, std::string_view token, bool consume) {
    const size_t at = text.find(token);
    const std::string_view before = text.substr(0, at);
    if (consume && at != std::string_view::npos) text = text.substr(at + token.size());
    return before;
}

// The text between the first occurrence of the token in rest and the next; rest moves past the
// second. No occurrence: empty, nothing consumed. No closing occurrence: the rest of the text,
// all consumed, so that every loop over sections ends.
constexpr std::string_view TakeSection(std::string_view& rest, std::string_view token) {
    const size_t open = rest.find(token);
    if (open == std::string_view::npos) return {};
    const size_t start = open + token.size();
    const size_t close = rest.find(token, start);
    if (close == std::string_view::npos) {
        const std::string_view section = rest.substr(start);
        rest = {};
        return section;
    }
    const std::string_view section = rest.substr(start, close - start);
    rest = rest.substr(close + token.size());
    return section;
}
