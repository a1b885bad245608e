#pragma once

#include <cstdint>

class CImageBase;
class CResourceBitmap;

// Palette entries are 4 bytes: blue, green, red, alpha (the order of BMP and BAM palettes).
constexpr int kPaletteEntrySize = 4;
constexpr int kPaletteSize = 256;
constexpr int kTransparentIndex = 0;
constexpr int kShadowIndex = 1;
// The transparent key as a colour word 0x00BBGGRR: pure green.
constexpr uint32_t kTransparentKeyColor = 0x0000FF00;
// Byte c of a colour word 0x00BBGGRR: 0 red, 1 green, 2 blue.
int ColorChannel(uint32_t color, int c);

// Colour ranges of the fixed layout: seven runs of twelve gradient colours from entry 4, then the
// 21 pair mixes of eight entries each from entry 88.
constexpr int kRangeCount = 7;
constexpr int kFixedRangeStart = 4;
constexpr int kFixedRangeSize = 12;
constexpr int kFixedMixStart = 88;
constexpr int kFixedMixSize = 8;

enum : int16_t {
    kPaletteBorrowed = 0,  // a resource's table or another palette's
    kPaletteRanges = 1,    // an owned 256-entry colour-range table
};

// A 256-entry colour table drawn through by every paletted picture: borrowed from a parsed resource
// or owned, with the colour ranges the game recolours at run time.
class CColorPalette {
public:
    explicit CColorPalette(int16_t kind = kPaletteBorrowed);
    virtual ~CColorPalette();
    CColorPalette(const CColorPalette&) = delete;
    CColorPalette& operator=(const CColorPalette&) = delete;

    // Kind 0 drops the table (count -1); kind 1 allocates 256 zeroed entries with entry 0 the key.
    void SetKind(int16_t kind);
    // Points at a table the palette never frees by itself.
    void SetTable(uint8_t* table, int count, int16_t kind);
    // Borrows the other palette's table and range values.
    void Share(const CColorPalette& other);
    // Writes red, green and blue of a 0x00BBGGRR colour into the entry; returns the entry's previous
    // 4 bytes (blue in the low byte). Indexes outside the table write nothing and give 0.
    uint32_t SetEntry(uint16_t index, uint32_t color);
    // Copies the first 12 pixels of a row of the gradient bitmap into range r of the fixed layout.
    void SetRange(int range, int row, CResourceBitmap& gradient);
    // Entries 88-255 of the fixed layout: the per-channel average of the middle eight colours of
    // each pair of ranges.
    void ComputeRangeMixes();

    // The phase of pulsing effects: a random start drawn once, plus the frame counter.
    int32_t UpdatePhase();
    // The palette with the image's colour state and the flags into 256 finished colours in the
    // display's layout (g_resolvedPalette for every caller). Kinds other than 0 and 1 write nothing.
    void Resolve(uint32_t* output, uint32_t flags, const CImageBase& image, int alpha);
    void ResolveKind0(uint32_t* output, uint32_t flags, const CImageBase& image, int alpha);
    void ResolveKind1(uint32_t* output, uint32_t flags, const CImageBase& image, int alpha);
    // The range layout's entries with alpha bits A.
    void ResolveEntries(uint32_t* output, uint32_t flags, const CImageBase& image, uint32_t alphaBits);

    const uint8_t* Entry(int index) const { return m_pColors + index * kPaletteEntrySize; }

    int32_t m_nPhase = 0;
    int32_t m_nPhaseStart = 0;
    uint8_t* m_pColors = nullptr;
    int32_t m_nCount = 0;
    int16_t m_nKind = kPaletteBorrowed;
    uint8_t m_bOwned = 0;
    int32_t m_bMixesValid = 0;
    uint8_t m_rangeValues[kRangeCount] = {};

protected:
    void FreeOwnedTable();
};

// 4 palette bytes as a little-endian word (blue in the low byte) and back.
inline uint32_t PaletteEntryWord(const uint8_t* entry) {
    return uint32_t(entry[0]) | (uint32_t(entry[1]) << 8) | (uint32_t(entry[2]) << 16) | (uint32_t(entry[3]) << 24);
}
