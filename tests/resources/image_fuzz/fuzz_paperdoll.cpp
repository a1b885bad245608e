// Paper dolls over any bytes: an accepted picture builds a 24-bit bitmap that the bitmap reader
// reads back at the picture's size.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/types/byte_writer.h"
#include "resources/image/bitmap_layout.h"
#include "resources/image/paperdoll_layout.h"

namespace {

// A 24-bit palette bitmap of 256 columns and 16 rows.
const std::vector<uint8_t>& PaletteBytes() {
    static const std::vector<uint8_t> bytes = [] {
        CByteWriter w;
        CBitmapLayout::SFileHeader file;
        file.m_nPixelOffset = 54;
        file.m_nFileSize = 54 + 256 * 3 * 16;
        file.Write(w);
        CBitmapLayout::SInfoHeader info;
        info.m_nWidth = 256;
        info.m_nHeight = 16;
        info.m_nBitCount = 24;
        info.Write(w);
        for (int i = 0; i < 256 * 16 * 3; ++i) w.U8(uint8_t(i * 31));
        return w.Take();
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CPaperdollLayout doll;
    std::string error;
    if (!doll.Read({data, size}, "fuzz.plt", error)) return 0;
    if (doll.BitmapSize() > (8u << 20)) return 0;
    CBitmapLayout palette;
    if (!palette.Read(PaletteBytes(), "palette.bmp", error)) std::abort();
    const uint8_t values[7] = {0, 3, 15, 16, 200, 7, 1};
    const std::vector<uint8_t> bitmap = doll.BuildBitmap(palette, values);
    if (bitmap.size() != doll.BitmapSize()) std::abort();
    CBitmapLayout back;
    if (!back.Read(bitmap, "made.bmp", error) || back.Width() != int(doll.m_header.m_nWidth) ||
        back.Height() != int(doll.m_header.m_nHeight) || back.BitsPerPixel() != 24)
        std::abort();
    return 0;
}
