#pragma once

#include <string>

#include "platform/utf16.h"

namespace test {

// A UTF-8 path as the UTF-16 text the file-system calls take; empty when it is malformed.
inline std::u16string Wide(const std::string& text) {
    std::u16string wide;
    platform::WideFromUtf8(text, wide);
    return wide;
}

}  // namespace test
