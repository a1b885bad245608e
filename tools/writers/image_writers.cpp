/*
 * Serialises pictures held in memory into the byte layouts of cell animations, mosaics, tile sets,
 * texture pages, bitmaps, paper dolls and PNG. Most writers fill a header record, write it to a
 * CByteWriter and append the sections in the order their offsets assume, so a change to one
 * section's size or place must be made in the offset arithmetic too. Compressed wrappers and
 * texture pages share one zlib helper, and the pixel encoders run before the entries or headers
 * that state their output size. Input sizes are largely taken on trust from the caller.
 */
#include "writers/image_writers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/types/byte_writer.h"
#include "resources/image/bitmap_layout.h"
#include "resources/image/mosaic_layout.h"
#include "resources/image/paperdoll_layout.h"
#include "resources/image/tile_set_layout.h"
#include "resources/image/texture_page_layout.h"

#define STB_DXT_IMPLEMENTATION
#define STB_DXT_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_dxt.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

std::vector<uint8_t> Deflate(std::span<const uint8_t> bytes) {
    // size goes in as the buffer's capacity and comes back as the bytes used, hence the resize
    // below. compressBound covers the worst case, so incompressible input still fits.
    uLongf size = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(size);
    const uint8_t dummy = 0;
    // The dummy byte gives zlib a valid pointer when the input is empty; the length stays 0. Any
    // zlib error yields an empty vector.
    if (compress2(out.data(), &size, bytes.empty() ? &dummy : bytes.data(), uLong(bytes.size()), 9) != Z_OK) return {};
    out.resize(size);
    return out;
}

}  // namespace

std::vector<uint8_t> WriteCompressedImage(std::string_view letters, std::span<const uint8_t> plain, std::string_view version) {
    CByteWriter w;
    w.Text(letters, 3);
    w.U8('C');
    w.Text(version, 4);
    // The size is that of the bytes before compression, so a reader can allocate its buffer before
    // inflating.
    w.U32(uint32_t(plain.size()));
    w.Bytes(Deflate(plain));
    return w.Take();
}

// ---- animation cells ----

std::vector<uint8_t> RunLengthEncodeCell(std::span<const uint8_t> pixels, uint8_t compressedColor) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < pixels.size();) {
        if (pixels[i] != compressedColor) {
            out.push_back(pixels[i++]);
            continue;
        }
        // A run is cut at 256 pixels because its length less one must fit a byte. 300 pixels of
        // the compressed colour become two pairs with counts 255 and 43; a lone one still takes
        // two bytes, with count 0.
        size_t n = 1;
        while (i + n < pixels.size() && n < 256 && pixels[i + n] == compressedColor) ++n;
        out.push_back(compressedColor);
        out.push_back(uint8_t(n - 1));
        i += n;
    }
    return out;
}

std::vector<uint8_t> WriteCellAnimation(const CCellAnimationSource& source) {
    CCellAnimationLayout::SHeaderV1 h;
    // The header holds the frame count in 16 bits and the cycle count in 8, so more than 65,535
    // frames or 255 cycles cannot be expressed.
    h.m_nFrameCount = uint16_t(source.m_frames.size());
    h.m_nCycleCount = uint8_t(source.m_cycles.size());
    h.m_nCompressedColor = source.m_nCompressedColor;
    h.m_nPaletteOffset = uint32_t(CCellAnimationLayout::kV1HeaderSize);
    h.m_nFramesOffset = h.m_nPaletteOffset + uint32_t(CCellAnimationLayout::kPaletteBytes);
    size_t lookupCount = 0;
    for (const auto& c : source.m_cycles) lookupCount += c.size();
    h.m_nLookupOffset = h.m_nFramesOffset + uint32_t(source.m_frames.size() * SCellFrame::kSize +
                                                     source.m_cycles.size() * SCellCycle::kSize);
    // Frame data begins after the lookup table, whose values take two bytes each. dataAt then
    // moves on by the encoded size of each frame.
    uint32_t dataAt = h.m_nLookupOffset + uint32_t(lookupCount * 2);

    std::vector<std::vector<uint8_t>> data;
    CByteWriter w;
    h.Write(w);
    std::vector<uint8_t> palette = source.m_palette;
    // Padding or cutting the palette to its fixed size keeps m_nFramesOffset true for any input
    // length.
    palette.resize(CCellAnimationLayout::kPaletteBytes);
    w.Bytes(palette);
    for (const CCellFrameSource& f : source.m_frames) {
        // Encoding comes before the entry is written because the next frame's offset depends on
        // this one's encoded size. The bytes wait in data until the entries, cycles and lookup
        // table are out.
        data.push_back(f.m_bRunLength ? RunLengthEncodeCell(f.m_pixels, source.m_nCompressedColor) : f.m_pixels);
        SCellFrame e;
        e.m_nWidth = f.m_nWidth;
        e.m_nHeight = f.m_nHeight;
        e.m_nCenterX = f.m_nCenterX;
        e.m_nCenterY = f.m_nCenterY;
        // The plain flag shares the field with the offset, so offsets must stay below that bit.
        e.m_nData = dataAt | (f.m_bRunLength ? 0 : SCellFrame::kPlainBit);
        e.Write(w);
        dataAt += uint32_t(data.back().size());
    }
    uint16_t first = 0;
    for (const auto& c : source.m_cycles) {
        SCellCycle e;
        e.m_nFrameCount = uint16_t(c.size());
        // first is the running sum of the earlier cycle lengths: cycles of 2 and 3 values start at
        // 0 and 2. The lookup loop below must keep the same cycle order.
        e.m_nFirst = first;
        e.Write(w);
        first = uint16_t(first + c.size());
    }
    for (const auto& c : source.m_cycles)
        for (uint16_t v : c) w.U16(v);
    for (const auto& d : data) w.Bytes(d);
    return w.Take();
}

std::vector<uint8_t> WriteCellAnimationV2(const CCellAnimationV2Source& source) {
    CCellAnimationLayout::SHeaderV2 h;
    h.m_nFrameCount = uint32_t(source.m_frames.size());
    h.m_nCycleCount = uint32_t(source.m_cycles.size());
    h.m_nPieceCount = uint32_t(source.m_pieces.size());
    // The entries and pieces are written just as given; only the section offsets are derived here,
    // so indexes inside the entries must already fit the lists.
    h.m_nFramesOffset = uint32_t(CCellAnimationLayout::kV2HeaderSize);
    h.m_nCyclesOffset = h.m_nFramesOffset + h.m_nFrameCount * uint32_t(SCellFrame::kSize);
    h.m_nPiecesOffset = h.m_nCyclesOffset + h.m_nCycleCount * uint32_t(SCellCycle::kSize);
    CByteWriter w;
    h.Write(w);
    for (const SCellFrame& f : source.m_frames) f.Write(w);
    for (const SCellCycle& c : source.m_cycles) c.Write(w);
    for (const STexturePiece& p : source.m_pieces) p.Write(w);
    return w.Take();
}

// ---- mosaics ----

std::vector<uint8_t> WriteMosaic(const CMosaicSource& source) {
    CMosaicLayout::SHeaderV1 h;
    // A block size of 0 is raised to 1 so that the divisions below are defined. They round up: 100
    // pixels in blocks of 64 give (100 + 63) / 64 = 2 columns.
    const uint32_t b = std::max<uint32_t>(source.m_nBlockSize, 1);
    h.m_nWidth = source.m_nWidth;
    h.m_nHeight = source.m_nHeight;
    h.m_nColumns = uint16_t((source.m_nWidth + b - 1) / b);
    h.m_nRows = uint16_t((source.m_nHeight + b - 1) / b);
    h.m_nBlockSize = b;
    h.m_nPalettesOffset = uint32_t(CMosaicLayout::kHeaderSize);
    const size_t blocks = size_t(h.m_nColumns) * h.m_nRows;
    CByteWriter w;
    h.Write(w);
    for (size_t i = 0; i < blocks; ++i) {
        // When there are fewer palettes than blocks, the last one serves the rest, which is how a
        // single palette covers all. With none, each block gets zeros.
        std::vector<uint8_t> palette =
            source.m_palettes.empty() ? std::vector<uint8_t>() : source.m_palettes[std::min(i, source.m_palettes.size() - 1)];
        palette.resize(CMosaicLayout::kBlockPaletteBytes);
        w.Bytes(palette);
    }
    std::vector<uint8_t> pixels;
    for (uint32_t row = 0; row < h.m_nRows; ++row)
        for (uint32_t column = 0; column < h.m_nColumns; ++column) {
            // Offsets count from the start of the pixel data. They go to w while the pixels gather
            // separately, so the offset table stays in one piece ahead of them. A 100 x 64 picture
            // in blocks of 64 gets offsets 0 and 4096.
            w.U32(uint32_t(pixels.size()));
            const uint32_t x0 = column * b, y0 = row * b;
            // Blocks at the right and bottom edges are stored at their cut size, without padding:
            // the second block of that picture is 36 x 64.
            const uint32_t bw = std::min(b, uint32_t(source.m_nWidth) - x0), bh = std::min(b, uint32_t(source.m_nHeight) - y0);
            for (uint32_t y = 0; y < bh; ++y)
                for (uint32_t x = 0; x < bw; ++x) pixels.push_back(source.m_pixels[size_t(y0 + y) * source.m_nWidth + x0 + x]);
        }
    w.Bytes(pixels);
    return w.Take();
}

std::vector<uint8_t> WriteMosaicV2(uint32_t width, uint32_t height, std::span<const STexturePiece> pieces) {
    CMosaicLayout::SHeaderV2 h;
    h.m_nWidth = width;
    h.m_nHeight = height;
    h.m_nPieceCount = uint32_t(pieces.size());
    h.m_nPiecesOffset = uint32_t(CMosaicLayout::kHeaderSize);
    CByteWriter w;
    h.Write(w);
    for (const STexturePiece& p : pieces) p.Write(w);
    return w.Take();
}

// ---- tile sets ----

std::vector<uint8_t> WriteTileSet(std::span<const uint8_t> tiles, uint32_t count, uint32_t tileSize) {
    CTileSetLayout::SHeader h;
    // count and tileSize are not checked against the bytes passed, so the caller must supply count
    // x tileSize of them.
    h.m_nCount = count;
    h.m_nTileSize = tileSize;
    CByteWriter w;
    h.Write(w);
    w.Bytes(tiles);
    return w.Take();
}

std::vector<uint8_t> MakePaletteTile(std::span<const uint8_t> palette, std::span<const uint8_t> pixels) {
    std::vector<uint8_t> tile(palette.begin(), palette.end());
    // The palette is brought to full length first so that the indexes start at byte 1024 even
    // after a short palette; the last resize pads or cuts the whole tile.
    tile.resize(1024);
    tile.insert(tile.end(), pixels.begin(), pixels.end());
    tile.resize(CTileSetLayout::kPaletteTileSize);
    return tile;
}

std::vector<uint8_t> MakePageTile(int32_t page, int32_t x, int32_t y) {
    CByteWriter w;
    w.I32(page);
    w.I32(x);
    w.I32(y);
    return w.Take();
}

// ---- texture pages ----

std::vector<uint8_t> CompressDxt(int kind, int width, int height, std::span<const uint8_t> rgba) {
    std::vector<uint8_t> out;
    for (int by = 0; by < height; by += 4)
        for (int bx = 0; bx < width; bx += 4) {
            uint8_t block[64];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    // Clamping repeats the last column and row in edge blocks: at width 6 the
                    // second block reads columns 4, 5, 5, 5.
                    const int sx = std::min(bx + x, width - 1), sy = std::min(by + y, height - 1);
                    std::memcpy(block + (y * 4 + x) * 4, rgba.data() + (size_t(sy) * width + sx) * 4, 4);
                }
            uint8_t packed[16];
            // Two pixels share an alpha byte, the even one in the low half: alphas 255 and 128
            // pack to 0x8F. The colour half is made without stb's own alpha block, since these
            // eight bytes take its place.
            if (kind == 9) {
                // Explicit alpha: 4 bits a pixel, then the colour block.
                for (int i = 0; i < 8; ++i)
                    packed[i] = uint8_t((block[(2 * i) * 4 + 3] >> 4) | (block[(2 * i + 1) * 4 + 3] & 0xF0));
                stb_compress_dxt_block(packed + 8, block, 0, STB_DXT_NORMAL);
                out.insert(out.end(), packed, packed + 16);
            } else {
                // Kind 11 gets 16 bytes, an interpolated alpha block and then colour. Any other
                // kind falls to the 8-byte colour block alone.
                const bool alpha = kind == 11;
                stb_compress_dxt_block(packed, block, alpha ? 1 : 0, STB_DXT_NORMAL);
                out.insert(out.end(), packed, packed + (alpha ? 16 : 8));
            }
        }
    return out;
}

std::vector<uint8_t> WriteTexturePageData(int kind, int width, int height, std::span<const uint8_t> image,
                                          std::span<const uint8_t> metadata) {
    CTexturePageLayout::SPvrHeader h;
    h.m_nPixelFormat = uint32_t(kind);
    h.m_nWidth = uint32_t(width);
    h.m_nHeight = uint32_t(height);
    h.m_nMetadataSize = uint32_t(metadata.size());
    CByteWriter pvr;
    // Header, metadata and image are joined before compression because the size in front covers
    // all three. The metadata size in the header tells where the image begins.
    h.Write(pvr);
    pvr.Bytes(metadata);
    pvr.Bytes(image);
    CByteWriter w;
    w.U32(uint32_t(pvr.Size()));
    w.Bytes(Deflate(pvr.Data()));
    return w.Take();
}

std::vector<uint8_t> WriteTexturePage(int kind, int width, int height, std::span<const uint8_t> rgba) {
    return WriteTexturePageData(kind, width, height, CompressDxt(kind, width, height, rgba));
}

// ---- bitmaps ----

std::vector<uint8_t> EncodeRle8(std::span<const uint8_t> pixels, uint32_t width, uint32_t height) {
    std::vector<uint8_t> out;
    for (uint32_t r = height; r-- > 0;) {
        const uint8_t* row = pixels.data() + size_t(r) * width;
        for (uint32_t x = 0; x < width;) {
            // Runs and literal stretches stop at 255, the largest count a byte holds, and do not
            // cross a row.
            uint32_t n = 1;
            while (x + n < width && n < 255 && row[x + n] == row[x]) ++n;
            if (n >= 2) {
                out.push_back(uint8_t(n));
                out.push_back(row[x]);
                x += n;
                continue;
            }
            // A literal stretch: up to the next repeat.
            uint32_t m = 1;
            while (x + m < width && m < 255 && !(x + m + 1 < width && row[x + m] == row[x + m + 1])) ++m;
            // After a 0 byte the values 0, 1 and 2 are RLE8 escapes, so a literal run needs at
            // least three pixels; shorter ones go out as runs of 1. The row 1 2 3 4 4 becomes 0 3
            // 1 2 3 0, then 2 4.
            if (m < 3) {
                for (uint32_t i = 0; i < m; ++i) {
                    out.push_back(1);
                    out.push_back(row[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(uint8_t(m));
                out.insert(out.end(), row + x, row + x + m);
                if (m & 1) out.push_back(0);
            }
            x += m;
        }
        out.push_back(0);
        // The top row is written last, and its end code is the end of the bitmap in place of an
        // end of row.
        out.push_back(r == 0 ? 1 : 0);
    }
    // With no rows the loop above writes nothing, so the end code is added here.
    if (height == 0) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

std::vector<uint8_t> WriteBitmap(const CBitmapSource& source) {
    const uint32_t w = source.m_nWidth, h = source.m_nHeight;
    std::vector<uint8_t> rows;
    // The encoder reads one index byte per pixel, so m_bRle8 belongs with m_nBits 8; the bit count
    // is written as given.
    if (source.m_bRle8) {
        rows = EncodeRle8(source.m_pixels, w, h);
    } else {
        // Rows are padded to a multiple of 4 bytes: a width of 5 takes 4 bytes at 4 bits, 8 at 8
        // bits and 16 at 24 bits.
        const size_t stride = source.m_nBits == 4    ? (w + 7) / 8 * 4
                              : source.m_nBits == 8  ? (w + 3) / 4 * 4
                              : source.m_nBits == 24 ? (size_t(w) * 3 + 3) / 4 * 4
                                                     : size_t(w) * 4;
        // The zero fill supplies the row padding and is needed by the 4-bit case, which ORs each
        // index into its byte.
        rows.assign(stride * h, 0);
        for (uint32_t y = 0; y < h; ++y) {
            uint8_t* out = rows.data() + size_t(h - 1 - y) * stride;
            for (uint32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                switch (source.m_nBits) {
                // The even pixel takes the high half: indexes 3 and 10 give 0x3A.
                case 4: out[x / 2] = uint8_t(out[x / 2] | ((x & 1) ? (source.m_pixels[i] & 0x0F) : (source.m_pixels[i] << 4))); break;
                case 8: out[x] = source.m_pixels[i]; break;
                case 24: std::memcpy(out + size_t(x) * 3, source.m_pixels.data() + i * 3, 3); break;
                default: std::memcpy(out + size_t(x) * 4, source.m_pixels.data() + i * 4, 4); break;
                }
            }
        }
    }
    CBitmapLayout::SFileHeader file;
    // The palette lies between the headers and the pixels, so its byte count is part of the
    // offset.
    file.m_nPixelOffset = uint32_t(CBitmapLayout::kFileHeaderSize + CBitmapLayout::kInfoHeaderSize + source.m_palette.size());
    file.m_nFileSize = file.m_nPixelOffset + uint32_t(rows.size());
    CBitmapLayout::SInfoHeader info;
    info.m_nWidth = w;
    info.m_nHeight = h;
    info.m_nBitCount = uint16_t(source.m_nBits);
    info.m_nCompression = source.m_bRle8 ? CBitmapLayout::kCompressionRle8 : 0;
    info.m_nImageSize = uint32_t(rows.size());
    info.m_nColorsUsed = source.m_nColorsUsed ? source.m_nColorsUsed : uint32_t(source.m_palette.size() / 4);
    CByteWriter out;
    file.Write(out);
    info.Write(out);
    out.Bytes(source.m_palette);
    out.Bytes(rows);
    return out.Take();
}

// ---- paper dolls and PNG pictures ----

std::vector<uint8_t> WritePaperdoll(uint32_t width, uint32_t height, std::span<const uint8_t> pairs) {
    CPaperdollLayout::SHeader h;
    h.m_nWidth = width;
    h.m_nHeight = height;
    CByteWriter w;
    h.Write(w);
    w.Bytes(pairs);
    return w.Take();
}

std::vector<uint8_t> WritePng(int width, int height, std::span<const uint8_t> rgba) {
    std::vector<uint8_t> out;
    // The callback appends to out through the context pointer, so output delivered in several
    // pieces would still join up. Rows must be packed at width x 4 bytes.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

std::vector<uint8_t> WritePlainCellAnimation(int frameCount, std::vector<std::vector<uint16_t>> cycles) {
    CCellAnimationSource bam;
    bam.m_palette.assign(256 * 4, 0xFF);
    CCellFrameSource frame;
    frame.m_nWidth = frame.m_nHeight = 4;
    // m_bRunLength keeps its default of true, but index 3 differs from the compressed colour 0, so
    // each encoded frame is the same 16 bytes as its pixels.
    frame.m_pixels.assign(16, 3);
    bam.m_frames.assign(size_t(frameCount), frame);
    bam.m_cycles = std::move(cycles);
    return WriteCellAnimation(bam);
}
