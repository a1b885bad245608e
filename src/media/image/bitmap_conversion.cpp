/*
 * Turns 4-, 8-, 24- and 32-bit bitmaps into rows of 32-bit pixels. ConvertBitmap picks a converter
 * by depth, and the converters share ConvertRows, which handles size, stride and the vertical flip
 * while a small lambda yields each pixel. Paletted depths first resolve their colours into the
 * shared g_resolvedPalette, so that table must stay untouched until the last row is written.
 */
#include "media/image/bitmap_conversion.h"

#include <cstring>

#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/image/resource_bitmap.h"

namespace {

// The lambda gets the start of a source row and a column, and does its own byte or nibble
// addressing. Missing pixels or an empty size write nothing, and the caller is not told.
template <typename PixelAt>
void ConvertRows(const CResourceBitmap& bitmap, uint8_t* lastRow, int pitch, PixelAt pixelAt) {
    int width = 0, height = 0;
    bitmap.GetSize(width, height);
    const uint8_t* source = bitmap.GetPixels();
    if (!source || width <= 0 || height <= 0) return;
    // The stride counts 4-byte units whatever the depth: a stride of 5 puts rows 20 bytes apart.
    const size_t rowBytes = size_t(bitmap.GetStride()) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + size_t(y) * rowBytes;
        // With height 3, source row 2 goes to lastRow - 2 * pitch, the top row.
        uint32_t* out = reinterpret_cast<uint32_t*>(lastRow - ptrdiff_t(y) * pitch);
        for (int x = 0; x < width; ++x) out[x] = pixelAt(row, x);
    }
}

void ConvertIndexed(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch,
                    bool fourBits) {
    image.m_palette.SetTable(bitmap.GetPalette(), bitmap.GetColorCount(), kPaletteBorrowed);
    image.m_palette.Resolve(g_resolvedPalette, flags | kDrawBitmapPalette, image, 255);
    if (fourBits)
        ConvertRows(bitmap, lastRow, pitch, [](const uint8_t* row, int x) {
            const uint8_t b = row[x / 2];
            // Byte 0x3A gives index 3 at an even x and 10 at the odd x after it.
            return g_resolvedPalette[(x & 1) ? (b & 0x0F) : (b >> 4)];
        });
    else
        ConvertRows(bitmap, lastRow, pitch, [](const uint8_t* row, int x) { return g_resolvedPalette[row[x]]; });
}

}  // namespace

void ConvertRgb24(const CResourceBitmap& bitmap, uint8_t* lastRow, int pitch) {
    ConvertRows(bitmap, lastRow, pitch, [](const uint8_t* row, int x) {
        const uint8_t* p = row + size_t(x) * 3;
        return g_imageDisplay.Pack(p[2], p[1], p[0]) | 0xFF000000u;
    });
}

void ConvertRgba32(const CResourceBitmap& bitmap, uint8_t* lastRow, int pitch) {
    ConvertRows(bitmap, lastRow, pitch, [](const uint8_t* row, int x) {
        const uint8_t* p = row + size_t(x) * 4;
        return g_imageDisplay.Pack(p[2], p[1], p[0]) | (uint32_t(p[3]) << 24);
    });
}

void ConvertIndexed8(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch) {
    ConvertIndexed(image, bitmap, flags, lastRow, pitch, false);
}

void ConvertIndexed4(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch) {
    ConvertIndexed(image, bitmap, flags, lastRow, pitch, true);
}

void ConvertIndexed8WithEffects(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow,
                                int pitch) {
    // The resolved palette already carries greyscale, tint, lighten and brighten: a second pass over
    // the pixels would apply them twice.
    ConvertIndexed(image, bitmap, flags, lastRow, pitch, false);
}

// True means the depth is handled, not that pixels were written, since ConvertRows can return
// without writing.
bool ConvertBitmap(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch) {
    switch (bitmap.GetBitsPerPixel()) {
    case 4: ConvertIndexed4(image, bitmap, flags, lastRow, pitch); return true;
    case 8:
        if (flags) ConvertIndexed8WithEffects(image, bitmap, flags, lastRow, pitch);
        else ConvertIndexed8(image, bitmap, 0, lastRow, pitch);
        return true;
    case 24: ConvertRgb24(bitmap, lastRow, pitch); return true;
    case 32: ConvertRgba32(bitmap, lastRow, pitch); return true;
    default: return false;
    }
}
