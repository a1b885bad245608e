#pragma once

#include <cstdint>

// The rectangle of the text operations: origin and size, in logical units or window pixels as the
// operation says.
struct STextRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
