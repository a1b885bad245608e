/*
 * Checks a bitmap's headers, palette and rows once, so that pixel lookups can then follow plain
 * pointers. Read takes both headers, works out palette and stride from the depth and either points
 * into the caller's bytes or, for RLE8, lets ExpandRle8 build a picture of its own. Those bytes
 * must outlive the object unless the picture was expanded. After a failed Read the object is
 * empty. The pixel getters turn y around, as the bottom row is stored first.
 */
#include "resources/image/bitmap_layout.h"

#include <algorithm>
#include <cstdint>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CBitmapLayout::SFileHeader::Read(CByteReader& r) {
    // The four bytes skipped are the reserved fields, which Write fills with zero.
    return r.U32(m_nFileSize) && r.Skip(4) && r.U32(m_nPixelOffset);
}

void CBitmapLayout::SFileHeader::Write(CByteWriter& w) const {
    w.Bytes("BM", 2);
    w.U32(m_nFileSize);
    w.U32(0);
    w.U32(m_nPixelOffset);
}

bool CBitmapLayout::SInfoHeader::Read(CByteReader& r) {
    return r.U32(m_nHeaderSize) && r.U32(m_nWidth) && r.U32(m_nHeight) && r.U16(m_nPlanes) && r.U16(m_nBitCount) &&
           r.U32(m_nCompression) && r.U32(m_nImageSize) && r.I32(m_nXPixelsPerMetre) && r.I32(m_nYPixelsPerMetre) &&
           r.U32(m_nColorsUsed) && r.U32(m_nColorsImportant);
}

void CBitmapLayout::SInfoHeader::Write(CByteWriter& w) const {
    w.U32(m_nHeaderSize);
    w.U32(m_nWidth);
    w.U32(m_nHeight);
    w.U16(m_nPlanes);
    w.U16(m_nBitCount);
    w.U32(m_nCompression);
    w.U32(m_nImageSize);
    w.I32(m_nXPixelsPerMetre);
    w.I32(m_nYPixelsPerMetre);
    w.U32(m_nColorsUsed);
    w.U32(m_nColorsImportant);
}

bool CBitmapLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    Clear();
    CByteReader r(data, name);
    // An empty message keeps the error that the reader has already noted. Clearing makes sure that
    // no half-read header or pointer remains.
    auto fail = [&](std::string_view message) {
        if (!message.empty()) r.Fail(message);
        error = r.Error();
        Clear();
        return false;
    };
    char magic[2] = {};
    if (!r.Bytes(magic, 2)) return fail({});
    if (magic[0] != 'B' || magic[1] != 'M') {
        r.Seek(0);
        return fail("not a bitmap");
    }
    if (!m_file.Read(r) || !m_info.Read(r)) return fail({});
    const uint64_t width = m_info.m_nWidth, height = m_info.m_nHeight;
    // A negative height marks top-down rows. Read as unsigned, -200 is 4294967096 and fails this
    // test; the cast back to int32_t shows -200 in the message.
    if (width > uint64_t(INT32_MAX) || height > uint64_t(INT32_MAX)) {
        // Puts the reader on the field at fault: the width is at 14 + 4 = 18. Below, 28 is the bit
        // count and 10 the pixel offset.
        r.Seek(18);
        return fail("picture size " + std::to_string(int32_t(width)) + " x " + std::to_string(int32_t(height)) +
                    " is not read (top-down rows are not supported)");
    }
    const int bits = m_info.m_nBitCount;
    const bool rle8 = bits == 8 && m_info.m_nCompression == kCompressionRle8;
    // The palette follows the information header; longer headers than the classic 40 bytes push it on.
    const size_t paletteOffset = kFileHeaderSize + std::max<size_t>(kInfoHeaderSize, m_info.m_nHeaderSize);
    uint64_t strideBytes = 0;
    switch (bits) {
    case 4:
    case 8:
        // Zero colours used means a full palette: 16 entries at 4 bits, 256 at 8. Larger counts
        // are cut to 256.
        m_nColorCount = m_info.m_nColorsUsed ? int(std::min<uint32_t>(m_info.m_nColorsUsed, 256)) : (bits == 4 ? 16 : 256);
        // Rows are rounded up to 4 bytes. At 4 bits a width of 9 needs 5 bytes and takes (9 + 7) /
        // 8 * 4 = 8; at 8 bits a width of 5 takes 8.
        strideBytes = bits == 4 ? (width + 7) / 8 * 4 : (width + 3) / 4 * 4;
        if (!r.CheckTable(paletteOffset, uint64_t(m_nColorCount), 4, "palette")) return fail({});
        m_pPalette = data.data() + paletteOffset;
        break;
    case 24:
        m_nColorCount = -1;
        // A width of 5 needs 15 bytes and takes 16.
        strideBytes = (width * 3 + 3) / 4 * 4;
        break;
    case 32:
        m_nColorCount = -1;
        strideBytes = width * 4;
        break;
    default:
        r.Seek(28);
        return fail("bitmaps of " + std::to_string(bits) + " bits per pixel are not read");
    }
    m_nBitsPerPixel = bits;
    if (rle8) {
        // Both sides are below 2^31 here, so the 64-bit product can't overflow. The limit holds
        // before ExpandRle8 allocates.
        if (width * height > kMaxExpandedPixels) {
            r.Seek(18);
            return fail("RLE8 picture of " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
        }
        if (m_file.m_nPixelOffset > data.size()) {
            r.Seek(10);
            return fail("pixel offset lies outside the data");
        }
        ExpandRle8(data);
        m_nBitsPerPixel = 32;
        m_nColorCount = -1;
        // The colours are now in the pixels themselves, so the palette is dropped, and a row is
        // exactly width words long.
        m_pPalette = nullptr;
        m_nStride = int(width);
        return true;
    }
    // Requires every row to lie inside the data, which lets the getters index rows without further
    // checks.
    if (strideBytes / 4 > uint64_t(INT32_MAX) || !r.CheckTable(m_file.m_nPixelOffset, height, size_t(strideBytes), "pixel rows"))
        return fail({});
    m_nStride = int(strideBytes / 4);
    m_pPixels = data.data() + m_file.m_nPixelOffset;
    return true;
}

// Decodes pairs of bytes until the end mark, the last row or the end of the data. A stream that
// stops early is no error: pixels not reached stay 0.
bool CBitmapLayout::ExpandRle8(std::span<const uint8_t> data) {
    const size_t width = m_info.m_nWidth, height = m_info.m_nHeight, total = width * height;
    m_expanded.assign(total, 0);
    // Each index becomes its palette entry with the red byte as alpha; entries past the data are 0.
    uint32_t entries[256] = {};
    const size_t paletteOffset = kFileHeaderSize + std::max<size_t>(kInfoHeaderSize, m_info.m_nHeaderSize);
    for (size_t i = 0; i < 256; ++i) {
        const size_t at = paletteOffset + 4 * i;
        if (at + 4 > data.size()) break;
        entries[i] = uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8) | (uint32_t(data[at + 2]) << 16) |
                     (uint32_t(data[at + 2]) << 24);
    }
    size_t at = m_file.m_nPixelOffset, x = 0, y = 0;
    auto put = [&](uint8_t index) {
        const size_t p = y * width + x;
        if (y >= height || p >= total) return false;
        m_expanded[p] = entries[index];
        ++x;
        return true;
    };
    while (at + 2 <= data.size()) {
        // A first byte above 0 repeats the second: 03 07 gives three pixels of index 7. After a 0,
        // the second byte is a command: 0 ends the row, 1 ends the picture, 2 moves right and up
        // by the next two bytes, and a larger value announces that many single indices.
        const uint8_t n = data[at], v = data[at + 1];
        at += 2;
        if (n > 0) {
            for (int i = 0; i < n; ++i)
                if (!put(v)) return true;
        } else if (v == 0) {
            x = 0;
            ++y;
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            if (at + 2 > data.size()) return true;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {
            for (int i = 0; i < v; ++i) {
                if (at >= data.size() || !put(data[at])) return true;
                ++at;
            }
            // Single indices are padded to an even count: 00 03 01 02 05 is followed by one filler
            // byte.
            if (v & 1) ++at;
        }
        if (y >= height) return true;
    }
    return true;
}

const uint8_t* CBitmapLayout::Pixels() const {
    return m_expanded.empty() ? m_pPixels : reinterpret_cast<const uint8_t*>(m_expanded.data());
}

int CBitmapLayout::GetPixelIndex(int x, int y) const {
    if ((m_nBitsPerPixel != 4 && m_nBitsPerPixel != 8) || !m_pPixels || x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    // With a height of 10, y = 0 is the stored row 9. The stride counts 32-bit words, hence the
    // factor 4.
    const uint8_t* row = m_pPixels + size_t(Height() - y - 1) * size_t(m_nStride) * 4;
    if (m_nBitsPerPixel == 8) return row[x];
    const uint8_t b = row[x / 2];
    // The left pixel of a pair is in the high half of the byte.
    return (x & 1) ? (b & 0x0F) : (b >> 4);
}

bool CBitmapLayout::GetPixel(int x, int y, uint32_t& out) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return false;
    if (m_nBitsPerPixel == 4 || m_nBitsPerPixel == 8) {
        const int index = GetPixelIndex(x, y);
        // A palette may be shorter than the depth allows, so an index can point past its end even
        // in a picture that passed Read.
        if (index >= m_nColorCount) return false;
        const uint8_t* e = m_pPalette + 4 * index;
        out = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24);
        return true;
    }
    if (m_nBitsPerPixel == 24 && m_pPixels) {
        const uint8_t* p = m_pPixels + size_t(Height() - y - 1) * size_t(m_nStride) * 4 + size_t(x) * 3;
        out = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        return true;
    }
    return false;
}
