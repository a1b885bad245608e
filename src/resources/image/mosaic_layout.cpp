/*
 * Reads and writes mosaic headers, checks a mosaic's tables against its bytes, and turns the first
 * version into 32-bit pixels. Reading keeps a view of the caller's bytes instead of a copy, so
 * those bytes must outlive the layout. The version number is set last and the accessors test it,
 * so a layout that failed to read acts as an empty one. Pixel building does no bounds checks of
 * its own and relies on those made while reading.
 */
#include "resources/image/mosaic_layout.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace {

// Assembles the value byte by byte, low byte first, so it needs no alignment. The caller must have
// made sure that four bytes exist at the position.
uint32_t U32At(std::span<const uint8_t> d, size_t at) {
    return uint32_t(d[at]) | (uint32_t(d[at + 1]) << 8) | (uint32_t(d[at + 2]) << 16) | (uint32_t(d[at + 3]) << 24);
}

}  // namespace

bool CMosaicLayout::SHeaderV1::Read(CByteReader& r) {
    return r.U16(m_nWidth) && r.U16(m_nHeight) && r.U16(m_nColumns) && r.U16(m_nRows) && r.U32(m_nBlockSize) &&
           r.U32(m_nPalettesOffset);
}

void CMosaicLayout::SHeaderV1::Write(CByteWriter& w) const {
    w.Bytes("MOS V1  ", 8);
    w.U16(m_nWidth);
    w.U16(m_nHeight);
    w.U16(m_nColumns);
    w.U16(m_nRows);
    w.U32(m_nBlockSize);
    w.U32(m_nPalettesOffset);
}

bool CMosaicLayout::SHeaderV2::Read(CByteReader& r) {
    return r.U32(m_nWidth) && r.U32(m_nHeight) && r.U32(m_nPieceCount) && r.U32(m_nPiecesOffset);
}

void CMosaicLayout::SHeaderV2::Write(CByteWriter& w) const {
    w.Bytes("MOS V2  ", 8);
    w.U32(m_nWidth);
    w.U32(m_nHeight);
    w.U32(m_nPieceCount);
    w.U32(m_nPiecesOffset);
}

bool CMosaicLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    Clear();
    CByteReader r(data, name);
    // An empty message keeps the error the reader already holds. Clearing afterwards drops headers
    // and offsets that were filled before the failure.
    auto fail = [&](std::string_view message) {
        if (!message.empty()) r.Fail(message);
        error = r.Error();
        Clear();
        return false;
    };
    char signature[8] = {};
    if (!r.Bytes(signature, 8)) return fail({});
    if (std::memcmp(signature, "MOS V2  ", 8) == 0) {
        if (!m_v2.Read(r) || !r.CheckTable(m_v2.m_nPiecesOffset, m_v2.m_nPieceCount, STexturePiece::kSize, "texture pieces"))
            return fail({});
        m_nVersion = 2;
        m_data = data;
        return true;
    }
    if (std::memcmp(signature, "MOS V1  ", 8) != 0) {
        r.Seek(0);
        return fail("not a mosaic of a known version");
    }
    if (!m_v1.Read(r)) return fail({});
    const SHeaderV1& h = m_v1;
    // Widened to 64 bits so that the products below cannot wrap, even with the largest header
    // values.
    const uint64_t blocks = uint64_t(h.m_nColumns) * h.m_nRows, b = h.m_nBlockSize;
    if (uint64_t(h.m_nWidth) * h.m_nHeight > kMaxPixels) {
        r.Seek(8);
        return fail("mosaic is too large");
    }
    if (uint64_t(h.m_nColumns) * b < h.m_nWidth || uint64_t(h.m_nRows) * b < h.m_nHeight) {
        r.Seek(12);
        return fail("blocks do not cover the picture");
    }
    if (!r.CheckTable(h.m_nPalettesOffset, blocks, kBlockPaletteBytes, "block palettes")) return fail({});
    // The offset table starts right after the last palette. The check above has already shown that
    // this sum lies inside the data.
    m_nOffsetsAt = size_t(h.m_nPalettesOffset + blocks * kBlockPaletteBytes);
    if (!r.CheckTable(m_nOffsetsAt, blocks, 4, "block offsets")) return fail({});
    m_nPixelBase = m_nOffsetsAt + size_t(blocks) * 4;
    // Cannot go below zero, because the offset table was just found to end inside the data.
    const uint64_t pixelBytes = data.size() - m_nPixelBase;
    for (uint32_t row = 0; row < h.m_nRows; ++row)
        for (uint32_t column = 0; column < h.m_nColumns; ++column) {
            // The inner minimum stops the subtraction from wrapping for blocks wholly past the
            // edge. With width 100 and block size 64, columns 0, 1 and 2 get widths 64, 36 and 0.
            const uint64_t bw = std::min<uint64_t>(b, h.m_nWidth - std::min<uint64_t>(h.m_nWidth, column * b));
            const uint64_t bh = std::min<uint64_t>(b, h.m_nHeight - std::min<uint64_t>(h.m_nHeight, row * b));
            const size_t at = m_nOffsetsAt + 4 * (size_t(row) * h.m_nColumns + column);
            const uint64_t offset = U32At(data, at);
            // Offsets count from the end of the offset table. Testing the offset alone first keeps
            // the subtraction from wrapping. A block with no visible pixels must still have an
            // offset within range.
            if (offset > pixelBytes || bw * bh > pixelBytes - offset) {
                r.Seek(at);
                return fail("pixels of block " + std::to_string(row) + "," + std::to_string(column) +
                            " lie outside the data");
            }
        }
    m_nVersion = 1;
    m_data = data;
    return true;
}

int CMosaicLayout::Width() const {
    return m_nVersion == 2 ? int(m_v2.m_nWidth & 0xFFFF) : m_nVersion == 1 ? m_v1.m_nWidth : 0;
}

int CMosaicLayout::Height() const {
    return m_nVersion == 2 ? int(m_v2.m_nHeight & 0xFFFF) : m_nVersion == 1 ? m_v1.m_nHeight : 0;
}

// The output must have room for width x height values. For a layout that is not of the first
// version it is left untouched.
void CMosaicLayout::BuildPixels(uint32_t* out, int redShift, int greenShift, int blueShift) const {
    if (m_nVersion != 1) return;
    const SHeaderV1& h = m_v1;
    const size_t w = h.m_nWidth, height = h.m_nHeight, b = h.m_nBlockSize;
    for (size_t row = 0; row < h.m_nRows; ++row)
        for (size_t column = 0; column < h.m_nColumns; ++column) {
            const size_t x0 = column * b, y0 = row * b;
            // Such a block has no visible pixels, and going on would make the unsigned
            // subtractions below wrap.
            if (x0 >= w || y0 >= height) continue;
            const size_t bw = std::min(b, w - x0), bh = std::min(b, height - y0);
            const size_t block = row * h.m_nColumns + column;
            const uint8_t* palette = m_data.data() + h.m_nPalettesOffset + block * kBlockPaletteBytes;
            const uint8_t* pixels = m_data.data() + m_nPixelBase + U32At(m_data, m_nOffsetsAt + 4 * block);
            // Palette entries are stored blue, green, red, so this matches pure green. The fourth
            // byte plays no part in the test.
            const bool keyed = palette[0] == 0 && palette[1] == 255 && palette[2] == 0;
            uint32_t colors[256];
            for (int i = 0; i < 256; ++i) {
                const uint8_t* e = palette + 4 * i;
                // With shifts 16, 8 and 0, an entry of bytes 10, 20, 30 becomes 0xFF1E140A. The
                // top byte is taken by alpha, so the shifts have to stay within the lower 24 bits.
                colors[i] = (uint32_t(e[2]) << redShift) | (uint32_t(e[1]) << greenShift) | (uint32_t(e[0]) << blueShift) |
                            0xFF000000u;
            }
            if (keyed) colors[0] = 0;
            // Edge blocks are stored at their clipped width, so the source stride is bw and not
            // the block size, while the output stride is the full picture width.
            for (size_t y = 0; y < bh; ++y)
                for (size_t x = 0; x < bw; ++x) out[(y0 + y) * w + x0 + x] = colors[pixels[y * bw + x]];
        }
}

bool CMosaicLayout::GetPiece(uint32_t index, STexturePiece& out) const {
    // The index has to be tested before the subspan is taken, since a range outside the data is
    // undefined behaviour there.
    if (m_nVersion != 2 || index >= m_v2.m_nPieceCount) return false;
    CByteReader r(m_data.subspan(m_v2.m_nPiecesOffset + size_t(index) * STexturePiece::kSize, STexturePiece::kSize));
    return out.Read(r);
}
