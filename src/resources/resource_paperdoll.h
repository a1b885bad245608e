#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "resources/resource.h"

class CByteWriter;
class CResourceBitmap;

// Paper-doll pictures (type 6): "PLT " "V1  ", width at 16, height at 20, then two bytes per pixel
// {colour index, colour-range index}, turned into 24-bit bitmaps with a creature's colours.
class CResourcePaperdoll : public CResource {
public:
    static constexpr int kType = 6;

    CResourcePaperdoll() { m_nType = kType; }
    static constexpr size_t kHeaderSize = 24;
    static constexpr int kRanges = 7;

    struct SHeader {
        uint32_t m_nWidth = 0;
        uint32_t m_nHeight = 0;
        void Write(CByteWriter& w) const;  // the whole header, with the signature
    };

    bool Parse(const uint8_t* data) override;
    void ReleaseParsed() override { m_pPixels = nullptr; }

    // Builds the 24-bit bitmap of the picture in the creature's range values (the gradient rows)
    // through the palette bitmap "mpal256" and makes it the data of the bitmap resource of that
    // name (in the save set unless keepOutOfSaveSet). True when made.
    bool MakeBitmap(const CResourceName& bitmapName, bool keepOutOfSaveSet, const uint8_t (&values)[kRanges]);
    // The bitmap bytes alone: row r of the bitmap holds row r of the picture.
    static std::vector<uint8_t> BuildBitmap(uint32_t width, uint32_t height, const uint8_t* pixels,
                                            const CResourceBitmap& palette, const uint8_t (&values)[kRanges]);

    SHeader m_header;
    const uint8_t* m_pPixels = nullptr;
};
