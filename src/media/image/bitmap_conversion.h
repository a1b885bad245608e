#pragma once

#include <cstdint>

class CImageBase;
class CResourceBitmap;

// Bitmap pixels into 32-bit pixels in the display's layout (g_imageDisplay). Source rows are
// stored bottom-up: each converter writes the first source row to the destination's last row and
// moves up one destination row (pitch bytes) per source row, so lastRow points at the last row of
// a top-down destination. Every converter reads only the rows the parsed bitmap holds.

// Blue, green, red bytes -> alpha 255.
void ConvertRgb24(const CResourceBitmap& bitmap, uint8_t* lastRow, int pitch);
// Blue, green, red, alpha bytes -> the pixel's own alpha.
void ConvertRgba32(const CResourceBitmap& bitmap, uint8_t* lastRow, int pitch);
// The bitmap's palette becomes the image's table (kind 0, colour-count entries) and is resolved
// with the flags plus "no entry passed through" and alpha 255; each pixel takes its resolved colour.
void ConvertIndexed8(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch);
// The same for 4-bit pictures (high nibble first).
void ConvertIndexed4(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch);
// An 8-bit picture drawn with effect flags: the colour stages act once, in the resolution.
void ConvertIndexed8WithEffects(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow,
                                int pitch);
// Any depth the bitmap reader accepts; false when the bitmap is not parsed.
bool ConvertBitmap(CImageBase& image, const CResourceBitmap& bitmap, uint32_t flags, uint8_t* lastRow, int pitch);
