// PNG pictures over any bytes: a decoded picture is four channels of its stated size, within the limit.
#include <cstdlib>
#include <string>
#include <vector>

#include "resources/image/png_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string error;
    if (!DecodePng({data, size}, rgba, w, h, error)) return 0;
    if (w <= 0 || h <= 0 || w > kMaxPngEdge || h > kMaxPngEdge || rgba.size() != size_t(w) * size_t(h) * 4) std::abort();
    return 0;
}
