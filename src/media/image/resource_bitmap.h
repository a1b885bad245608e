#pragma once

#include <cstdint>

#include "resources/image/bitmap_layout.h"
#include "resources/objects/resource.h"

// Bitmaps (type 1): Windows BMP pictures of 4, 8, 24 or 32 bits per pixel; RLE8 pictures are
// expanded to 32 bits when parsed. The drawing code keeps the picture's texture here.
class CResourceBitmap : public CResource {
public:
    static constexpr int kType = 1;

    CResourceBitmap() { m_nType = kType; }

    ~CResourceBitmap() override;
    bool Parse(const uint8_t* data) override;
    // Drops the headers and the expanded pixels and deletes the texture.
    void ReleaseParsed() override;
    // Forgets the parse without freeing anything.
    void Clear();

    // Each gives the stated value when not parsed: (0, 0), -1, -1, null, null, 0, false.
    void GetSize(int& width, int& height) const;
    int GetBitsPerPixel() const;
    // Palette entries; 256 when the header says 0 (16 for 4 bits); -1 for 24 and 32 bits.
    int GetColorCount() const;
    // Null for 24 and 32 bits.
    uint8_t* GetPalette() const;
    const uint8_t* GetPixels() const;
    int GetStride() const { return m_bParsed ? m_layout.Stride() : 0; }
    int GetPixelIndex(int x, int y) const { return m_bParsed ? m_layout.GetPixelIndex(x, y) : 0; }
    bool GetPixel(int x, int y, uint32_t& color) const { return m_bParsed && m_layout.GetPixel(x, y, color); }

    const CBitmapLayout& Layout() const { return m_layout; }

    // Texture slot of the uploaded picture (0 none).
    int m_nTexture = 0;

private:
    CBitmapLayout m_layout;
};
