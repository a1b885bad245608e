// The font check in front of the rasteriser: whatever passes it is read, measured and rasterised
// the way the font faces do it, at small and large sizes, and no read leaves the bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "media/text/font_file_check.h"

#define STBTT_assert(x) ((void)0)
#include "media/text/stb_truetype_static.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that a read past the end is seen, as past a loaded resource's bytes.
    std::vector<uint8_t> bytes(data, data + size);
    SFontFileLayout layout;
    std::string error;
    if (!CheckFontFile(std::span<const uint8_t>(bytes), "FUZZ", layout, error)) return 0;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, bytes.data(), int(layout.m_nFontStart))) return 0;
    if (!layout.m_bKernUsable) info.kern = 0;
    if (!layout.m_bPairPositioningUsable) info.gpos = 0;

    int ascent = 0, descent = 0, gap = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    stbtt_GetFontBoundingBox(&info, &x0, &y0, &x1, &y1);
    (void)stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    const int pairs = stbtt_GetKerningTableLength(&info);
    if (pairs > 0) {
        std::vector<stbtt_kerningentry> table(static_cast<size_t>(pairs));
        stbtt_GetKerningTable(&info, table.data(), pairs);
    }
    for (int c : {0, 9, 32, int('A'), int('V'), int('a'), 0x4E00, 0xAC00, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF})
        (void)stbtt_FindGlyphIndex(&info, c);

    const int glyphs = layout.m_nGlyphCount < 48 ? layout.m_nGlyphCount : 48;
    for (int g = 0; g < glyphs; ++g) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, g, &advance, &bearing);
        for (int right = 0; right < glyphs; right += 3) (void)stbtt_GetGlyphKernAdvance(&info, g, right);
        for (float height : {13.0f, 105.0f}) {
            const float k = stbtt_ScaleForPixelHeight(&info, height);
            stbtt_GetGlyphBitmapBox(&info, g, k, k, &x0, &y0, &x1, &y1);
            // The faces rasterise nothing larger than a sheet.
            if (int64_t(x1) - x0 >= 1024 || int64_t(y1) - y0 >= 1024) continue;
            int w = 0, h = 0, ox = 0, oy = 0;
            unsigned char* bitmap = stbtt_GetGlyphBitmap(&info, k, k, g, &w, &h, &ox, &oy);
            if (bitmap != nullptr && w > 0 && h > 0) {
                volatile unsigned char last = bitmap[size_t(w) * size_t(h) - 1];
                (void)last;
            }
            stbtt_FreeBitmap(bitmap, nullptr);
        }
    }
    return 0;
}
