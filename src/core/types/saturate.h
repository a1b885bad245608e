#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// A 64-bit intermediate held at the 32-bit ends rather than wrapped: a wrapped count or time can
// turn into its opposite (the longest wait into one already over).
constexpr int32_t SaturateToInt32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
