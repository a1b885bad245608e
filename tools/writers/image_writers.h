#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "resources/image/cell_animation_layout.h"
#include "resources/image/texture_piece.h"

// Writers of the engine's picture formats, over the record layouts their readers use: fixtures of
// the tests and the pictures of the sample installation. Pixel arrays are rows from the top.

// The compressed wrapper: letters "BAM" or "MOS", 'C', the version, the plain size, zlib at level 9.
std::vector<uint8_t> WriteCompressedImage(std::string_view letters, std::span<const uint8_t> plain,
                                          std::string_view version = "V1  ");

// ---- animation cells ----

struct CCellFrameSource {
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    int16_t m_nCenterX = 0;
    int16_t m_nCenterY = 0;
    std::vector<uint8_t> m_pixels;  // width x height palette indexes
    bool m_bRunLength = true;
};
struct CCellAnimationSource {
    std::vector<uint8_t> m_palette;  // 1,024 bytes: blue, green, red, alpha per entry
    uint8_t m_nCompressedColor = 0;
    std::vector<CCellFrameSource> m_frames;
    // Per cycle, its lookup values (frame indexes, 0xFFFF for none); each cycle takes the next
    // stretch of the lookup table.
    std::vector<std::vector<uint16_t>> m_cycles;
};
// Header, palette, frame entries, cycle entries, lookup table, then the frames' data.
std::vector<uint8_t> WriteCellAnimation(const CCellAnimationSource& source);
// An animation of frameCount plain 4 x 4 frames (palette index 3, a white palette) in the cycles.
std::vector<uint8_t> WritePlainCellAnimation(int frameCount, std::vector<std::vector<uint16_t>> cycles);
// The run-length stream of a frame: a run of the compressed colour is that byte and a count n
// standing for n + 1 pixels (at most 256); every other index stands for itself.
std::vector<uint8_t> RunLengthEncodeCell(std::span<const uint8_t> pixels, uint8_t compressedColor);

struct CCellAnimationV2Source {
    std::vector<SCellFrame> m_frames;  // m_nData: first piece | piece count << 16
    std::vector<SCellCycle> m_cycles;  // first frame entry and frame count
    std::vector<STexturePiece> m_pieces;
};
std::vector<uint8_t> WriteCellAnimationV2(const CCellAnimationV2Source& source);

// ---- mosaics ----

struct CMosaicSource {
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    uint32_t m_nBlockSize = 64;
    std::vector<uint8_t> m_pixels;                 // width x height indexes
    std::vector<std::vector<uint8_t>> m_palettes;  // one of 1,024 bytes per block, or one for all
};
std::vector<uint8_t> WriteMosaic(const CMosaicSource& source);
std::vector<uint8_t> WriteMosaicV2(uint32_t width, uint32_t height, std::span<const STexturePiece> pieces);

// ---- tile sets ----

// A loose tile set: the header, then count tiles of tileSize bytes.
std::vector<uint8_t> WriteTileSet(std::span<const uint8_t> tiles, uint32_t count, uint32_t tileSize);
// One palette tile (1,024 palette bytes, then 64 x 64 indexes).
std::vector<uint8_t> MakePaletteTile(std::span<const uint8_t> palette, std::span<const uint8_t> pixels);
// One page tile reference.
std::vector<uint8_t> MakePageTile(int32_t page, int32_t x, int32_t y);

// ---- texture pages ----

// A page of DXT blocks (kind 7, 9 or 11) compressed from RGBA pixels (width and height multiples of 4
// are not needed: the edge blocks repeat the last pixels).
std::vector<uint8_t> WriteTexturePage(int kind, int width, int height, std::span<const uint8_t> rgba);
// A page of given image bytes and metadata, as they are.
std::vector<uint8_t> WriteTexturePageData(int kind, int width, int height, std::span<const uint8_t> image,
                                          std::span<const uint8_t> metadata = {});
// DXT blocks of an RGBA picture.
std::vector<uint8_t> CompressDxt(int kind, int width, int height, std::span<const uint8_t> rgba);

// ---- bitmaps ----

struct CBitmapSource {
    int m_nBits = 8;                // 4, 8, 24 or 32
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
    std::vector<uint8_t> m_palette;  // 4 bytes per entry (4 and 8 bits)
    std::vector<uint8_t> m_pixels;   // indexes (4 and 8 bits), blue-green-red or blue-green-red-alpha bytes
    bool m_bRle8 = false;
    uint32_t m_nColorsUsed = 0;      // written as given (0: the palette's entry count)
};
std::vector<uint8_t> WriteBitmap(const CBitmapSource& source);
// RLE8 codes of a picture (rows from the top; written bottom-up): repeats as (n, index), other
// stretches of three or more as literal runs padded to even length, (0, 0) after each row, (0, 1) at the end.
std::vector<uint8_t> EncodeRle8(std::span<const uint8_t> pixels, uint32_t width, uint32_t height);

// ---- paper dolls and PNG pictures ----

// width x height pairs {colour index, range index}.
std::vector<uint8_t> WritePaperdoll(uint32_t width, uint32_t height, std::span<const uint8_t> pairs);
std::vector<uint8_t> WritePng(int width, int height, std::span<const uint8_t> rgba);
