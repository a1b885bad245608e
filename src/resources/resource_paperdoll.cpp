/*
 * Turns pixels of two bytes each into a 24-bit bitmap resource in one creature's colours. Parse
 * checks the header and leaves m_pPixels pointing into the resource's own bytes, without a copy.
 * MakeBitmap demands the resource first, because the size and pixel pointer it uses come from
 * Parse, then fetches the palette, has BuildBitmap make the file bytes and hands them to the
 * target resource. BuildBitmap uses no members, so it also works on a bare pixel array.
 */
#include "resources/resource_paperdoll.h"

#include <SDL_log.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "resources/resource_bitmap.h"
#include "resources/resource_catalog.h"

namespace {

// Which of the caller's values colours each range of the picture.
constexpr int kRangeValue[CResourcePaperdoll::kRanges] = {3, 6, 0, 5, 4, 1, 2};

}  // namespace

void CResourcePaperdoll::SHeader::Write(CByteWriter& w) const {
    w.Bytes("PLT V1  ", 8);
    w.Zeros(8);
    w.U32(m_nWidth);
    w.U32(m_nHeight);
}

bool CResourcePaperdoll::Parse(const uint8_t* data) {
    // Cleared before the first test, so a refused picture leaves no pointer from an earlier parse.
    m_pPixels = nullptr;
    if (!data) return false;
    const std::string label = std::string(m_pszName ? m_pszName : "") + "." + dimmTypeToExtension(m_nType);
    CByteReader r({data, size_t(m_nSize > 0 ? m_nSize : 0)}, label);
    char signature[8] = {};
    r.Bytes(signature, 8);
    r.Seek(16);
    r.U32(m_header.m_nWidth);
    r.U32(m_header.m_nHeight);
    if (!r.Failed() && std::memcmp(signature, "PLT V1  ", 8) != 0) {
        r.Seek(0);
        r.Fail("not a paper doll");
    }
    // The pixel count is multiplied in 64 bits, so a huge width and height cannot wrap to a small
    // table that passes.
    if (!r.Failed()) r.CheckTable(kHeaderSize, uint64_t(m_header.m_nWidth) * m_header.m_nHeight, 2, "pixels");
    if (r.Failed()) {
        SDL_Log("%s", r.Error().c_str());
        return false;
    }
    m_pPixels = data + kHeaderSize;
    return true;
}

std::vector<uint8_t> CResourcePaperdoll::BuildBitmap(uint32_t width, uint32_t height, const uint8_t* pixels,
                                                     const CResourceBitmap& palette, const uint8_t (&values)[kRanges]) {
    // Bitmap rows fill whole groups of four bytes, and width % 4 happens to be the padding: width
    // 5 gives 15 + 1 = 16, width 6 gives 18 + 2 = 20.
    const size_t rowBytes = size_t(width) * 3 + width % 4;
    CByteWriter out;
    CBitmapLayout::SFileHeader file;
    file.m_nFileSize = uint32_t(CBitmapLayout::kFileHeaderSize + CBitmapLayout::kInfoHeaderSize + rowBytes * height);
    file.m_nPixelOffset = uint32_t(CBitmapLayout::kFileHeaderSize + CBitmapLayout::kInfoHeaderSize);
    file.Write(out);
    CBitmapLayout::SInfoHeader info;
    info.m_nWidth = width;
    info.m_nHeight = height;
    info.m_nBitCount = 24;
    info.Write(out);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = pixels + (size_t(y) * width + x) * 2;
            // Pixels of no range, and colours the palette bitmap does not hold, stay black.
            uint32_t color = 0;
            // A pixel {10, 1} is colour 10 of range 1; kRangeValue[1] is 6, so it is looked up in
            // the palette at (10, values[6]).
            if (p[1] < kRanges && !palette.GetPixel(p[0], values[kRangeValue[p[1]]], color)) color = 0;
            out.U8(uint8_t(color));
            out.U8(uint8_t(color >> 8));
            out.U8(uint8_t(color >> 16));
        }
        out.Zeros(width % 4);
    }
    return out.Take();
}

bool CResourcePaperdoll::MakeBitmap(const CResourceName& bitmapName, bool keepOutOfSaveSet,
                                    const uint8_t (&values)[kRanges]) {
    if (!Demand()) return false;
    auto* palette = dynamic_cast<CResourceBitmap*>(dimmFindResource(CResourceName("mpal256"), CResourceBitmap::kType, false));
    if (!palette || !palette->Demand()) return false;
    // Resource sizes are ints: a picture whose bitmap would not fit is refused.
    if (uint64_t(m_header.m_nWidth) * m_header.m_nHeight * 3 + uint64_t(m_header.m_nHeight) * 3 + 64 > uint64_t(INT32_MAX))
        return false;
    const std::vector<uint8_t> bitmap = BuildBitmap(m_header.m_nWidth, m_header.m_nHeight, m_pPixels, *palette, values);
    // The target is looked up, and created if need be, only once the bitmap is built, so a missing
    // palette or an oversized picture adds no entry.
    CResource* target = dimmFindResource(bitmapName, CResourceBitmap::kType, true);
    if (!target) return false;
    void* bytes = std::malloc(bitmap.size());
    if (!bytes) return false;
    std::memcpy(bytes, bitmap.data(), bitmap.size());
    dimmSetResourceData(target, bytes, int(bitmap.size()), false, !keepOutOfSaveSet);
    return true;
}
