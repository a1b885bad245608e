#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteReader;
class CByteWriter;

// A Windows bitmap of 4, 8, 24 or 32 bits per pixel ("BM"), read and checked against its bytes:
// palette and rows lie inside the data. Rows are stored bottom-up, each padded to a multiple of 4
// bytes. An 8-bit run-length coded picture (RLE8) is expanded into 32-bit pixels at once.
class CBitmapLayout {
public:
    static constexpr size_t kFileHeaderSize = 14;
    static constexpr size_t kInfoHeaderSize = 40;
    // Largest picture an RLE8 bitmap may expand to.
    static constexpr uint64_t kMaxExpandedPixels = 16u << 20;
    static constexpr uint32_t kCompressionRle8 = 1;

    struct SFileHeader {
        uint32_t m_nFileSize = 0;
        uint32_t m_nPixelOffset = 0;
        bool Read(CByteReader& r);         // after "BM"
        void Write(CByteWriter& w) const;  // with "BM"
    };
    struct SInfoHeader {
        uint32_t m_nHeaderSize = kInfoHeaderSize;
        uint32_t m_nWidth = 0;
        uint32_t m_nHeight = 0;
        uint16_t m_nPlanes = 1;
        uint16_t m_nBitCount = 0;
        uint32_t m_nCompression = 0;
        uint32_t m_nImageSize = 0;
        int32_t m_nXPixelsPerMetre = 0;
        int32_t m_nYPixelsPerMetre = 0;
        uint32_t m_nColorsUsed = 0;
        uint32_t m_nColorsImportant = 0;
        bool Read(CByteReader& r);
        void Write(CByteWriter& w) const;
    };

    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);
    void Clear() { *this = CBitmapLayout(); }

    int Width() const { return int(m_info.m_nWidth); }
    int Height() const { return int(m_info.m_nHeight); }
    // 32 for an expanded RLE8 picture.
    int BitsPerPixel() const { return m_nBitsPerPixel; }
    // Palette entries (blue, green, red, alpha); -1 for 24 and 32 bits.
    int ColorCount() const { return m_nColorCount; }
    // Row length in 32-bit words.
    int Stride() const { return m_nStride; }
    const uint8_t* Palette() const { return m_pPalette; }
    const uint8_t* Pixels() const;
    // Palette index at x, y (y from the top) of a 4- or 8-bit picture; 0 outside or at other depths.
    int GetPixelIndex(int x, int y) const;
    // 4 and 8 bits: the palette entry at x, y; 24 bits: the pixel's blue, green and red bytes. Blue
    // in the low byte. False outside the picture, for an index past the palette and at other depths.
    bool GetPixel(int x, int y, uint32_t& out) const;

    SFileHeader m_file;
    SInfoHeader m_info;

private:
    bool ExpandRle8(std::span<const uint8_t> data);

    int m_nBitsPerPixel = 0;
    int m_nColorCount = 0;
    int m_nStride = 0;
    const uint8_t* m_pPalette = nullptr;
    const uint8_t* m_pPixels = nullptr;
    std::vector<uint32_t> m_expanded;
};
