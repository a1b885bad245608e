#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "resources/image/texture_piece.h"

class CByteReader;
class CByteWriter;

// The plain mosaic file ("MOS " "V1  " or "V2  "), read and checked against its bytes. The first
// version holds columns x rows blocks, each with a palette of its own and 8-bit pixels; the second
// a table of texture-page pieces.
class CMosaicLayout {
public:
    static constexpr size_t kHeaderSize = 24;
    static constexpr size_t kBlockPaletteBytes = 1024;
    // Largest first-version picture turned into pixels.
    static constexpr uint64_t kMaxPixels = uint64_t(8192) * 8192;

    struct SHeaderV1 {
        uint16_t m_nWidth = 0;
        uint16_t m_nHeight = 0;
        uint16_t m_nColumns = 0;
        uint16_t m_nRows = 0;
        uint32_t m_nBlockSize = 0;       // pixels per block edge
        uint32_t m_nPalettesOffset = 0;  // then the block offsets, then the pixels
        bool Read(CByteReader& r);
        void Write(CByteWriter& w) const;
    };
    struct SHeaderV2 {
        uint32_t m_nWidth = 0;
        uint32_t m_nHeight = 0;
        uint32_t m_nPieceCount = 0;
        uint32_t m_nPiecesOffset = 0;
        bool Read(CByteReader& r);
        void Write(CByteWriter& w) const;
    };

    // False with the reason for anything but a well-formed mosaic: tables and every block's pixels
    // inside the data, blocks that cover the picture, a picture no larger than kMaxPixels.
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);
    void Clear() { *this = CMosaicLayout(); }

    int Version() const { return m_nVersion; }
    // The low 16 bits of the second version's size fields.
    int Width() const;
    int Height() const;
    // First version: the picture as width x height 32-bit pixels, rows from the top; red, green and
    // blue at the given shifts with alpha 255, except the index-0 pixels of blocks whose palette
    // entry 0 is pure green, which become 0.
    void BuildPixels(uint32_t* out, int redShift, int greenShift, int blueShift) const;
    // Second version: a texture piece by index; false outside the table.
    bool GetPiece(uint32_t index, STexturePiece& out) const;
    uint32_t PieceCount() const { return m_nVersion == 2 ? m_v2.m_nPieceCount : 0; }

    SHeaderV1 m_v1;
    SHeaderV2 m_v2;

private:
    int m_nVersion = 0;
    std::span<const uint8_t> m_data;
    size_t m_nOffsetsAt = 0;
    size_t m_nPixelBase = 0;
};
