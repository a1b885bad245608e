/*
 * Checks a paper-doll picture against its bytes and colours it into a 24-bit bitmap. Reading
 * stores a pointer into the caller's data, which must stay alive until the bitmap has been built.
 * Each pixel's range index goes through a fixed table to one of the caller's values, which picks
 * the row of the palette bitmap.
 */
#include "resources/image/paperdoll_layout.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "resources/image/bitmap_layout.h"

namespace {

// Which of the caller's values colours each range of the picture.
constexpr int kRangeValue[CPaperdollLayout::kRanges] = {3, 6, 0, 5, 4, 1, 2};

}  // namespace

void CPaperdollLayout::SHeader::Write(CByteWriter& w) const {
    w.Bytes("PLT V1  ", 8);
    // Fills bytes 8 to 15, which puts the width at byte 16, where reading looks for it.
    w.Zeros(8);
    w.U32(m_nWidth);
    w.U32(m_nHeight);
}

bool CPaperdollLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    *this = CPaperdollLayout();
    CByteReader r(data, name);
    char signature[8] = {};
    // The results of these reads are not tested one by one; the failure state of the reader is
    // consulted afterwards.
    r.Bytes(signature, 8);
    r.Seek(16);
    r.U32(m_header.m_nWidth);
    r.U32(m_header.m_nHeight);
    if (!r.Failed() && std::memcmp(signature, "PLT V1  ", 8) != 0) {
        r.Seek(0);
        r.Fail("not a paper doll");
    }
    // The bitmap made of it takes the size as signed fields.
    if (!r.Failed() && (m_header.m_nWidth > uint32_t(INT32_MAX) || m_header.m_nHeight > uint32_t(INT32_MAX))) {
        r.Seek(16);
        r.Fail("picture size " + std::to_string(m_header.m_nWidth) + " x " + std::to_string(m_header.m_nHeight) +
               " is not used");
    }
    // The product is taken in 64 bits, since two large 32-bit sizes would wrap and pass as a small
    // table.
    if (!r.Failed()) r.CheckTable(kHeaderSize, uint64_t(m_header.m_nWidth) * m_header.m_nHeight, 2, "pixels");
    if (r.Failed()) {
        error = r.Error();
        m_header = SHeader();
        return false;
    }
    m_pPixels = data.data() + kHeaderSize;
    return true;
}

// Rows are padded to a multiple of 4 bytes, and width % 4 is exactly that padding: 5 pixels take
// 15 bytes plus 1.
uint64_t CPaperdollLayout::BitmapSize() const {
    return CBitmapLayout::kFileHeaderSize + CBitmapLayout::kInfoHeaderSize +
           (uint64_t(m_header.m_nWidth) * 3 + m_header.m_nWidth % 4) * m_header.m_nHeight;
}

std::vector<uint8_t> CPaperdollLayout::BuildBitmap(const CBitmapLayout& palette, const uint8_t (&values)[kRanges]) const {
    const uint32_t width = m_header.m_nWidth, height = m_header.m_nHeight;
    CByteWriter out;
    CBitmapLayout::SFileHeader file;
    file.m_nFileSize = uint32_t(BitmapSize());
    file.m_nPixelOffset = uint32_t(CBitmapLayout::kFileHeaderSize + CBitmapLayout::kInfoHeaderSize);
    file.Write(out);
    CBitmapLayout::SInfoHeader info;
    info.m_nWidth = width;
    info.m_nHeight = height;
    info.m_nBitCount = 24;
    info.Write(out);
    // Rows of no pixels are empty: a picture 0 pixels wide has nothing to walk through.
    for (uint32_t y = 0; width > 0 && y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = m_pPixels + (size_t(y) * width + x) * 2;
            uint32_t color = 0;
            // A pixel {40, 1} reads column 40 of row values[6]. The range test comes first because
            // it guards the table index; a failed lookup resets the colour to black.
            if (p[1] < kRanges && !palette.GetPixel(p[0], values[kRangeValue[p[1]]], color)) color = 0;
            // Low byte first, which is the blue, green, red order of 24-bit bitmaps.
            out.U8(uint8_t(color));
            out.U8(uint8_t(color >> 8));
            out.U8(uint8_t(color >> 16));
        }
        out.Zeros(width % 4);
    }
    return out.Take();
}
