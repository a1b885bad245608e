#pragma once

#include <cstdint>
#include <vector>

namespace test {

// What range_colors.py computes from one of the sample installation's gradient bitmaps (by its
// resource name): the colours, as 0x00RRGGBB, that a cycling ("cycle") or pulsing ("pulse") range
// of the sample creature shows after each of `frames` frame steps. Empty when the script fails.
std::vector<std::vector<uint32_t>> SampleRangeColors(const char* bitmap, int row, const char* kind, int frames);

}  // namespace test
