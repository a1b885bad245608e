// Bitmaps over any bytes: an accepted bitmap's rows and palette lie inside it (or in its expanded
// RLE8 pixels), so every pixel can be read.
#include <cstdlib>
#include <string>

#include "resources/image/bitmap_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBitmapLayout l;
    std::string error;
    if (!l.Read({data, size}, "fuzz.bmp", error)) return 0;
    volatile uint32_t sum = 0;
    const uint8_t* pixels = l.Pixels();
    const uint64_t bytes = uint64_t(l.Stride()) * 4 * uint64_t(l.Height());
    if (bytes && !pixels) std::abort();
    for (uint64_t i = 0; i < bytes && i < (1u << 20); ++i) sum = sum + pixels[i];
    for (int i = 0; i < l.ColorCount(); ++i) sum = sum + l.Palette()[4 * i + 3];
    for (int y = -1; y <= l.Height() && y < 256; ++y)
        for (int x = -1; x <= l.Width() && x < 256; ++x) {
            uint32_t color = 0;
            sum = sum + uint32_t(l.GetPixelIndex(x, y));
            if (l.GetPixel(x, y, color)) sum = sum + color;
        }
    return 0;
}
