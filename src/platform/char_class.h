#pragma once

// The letter-and-digit classification of 8-bit characters that script text relies on. Fixed
// rather than taken from the locale, so that a script compiles the same everywhere: ASCII letters
// and digits, and every byte from 0x80 up counted as a letter so that UTF-8 names pass whole.
namespace platform {

constexpr bool IsLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
}

}  // namespace platform
