#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBitmapLayout;
class CByteWriter;

// A paper-doll picture: "PLT " "V1  ", width at 16, height at 20, then two bytes a pixel {colour
// index, colour-range index}, rows from the top.
class CPaperdollLayout {
public:
    static constexpr size_t kHeaderSize = 24;
    static constexpr int kRanges = 7;

    struct SHeader {
        uint32_t m_nWidth = 0;
        uint32_t m_nHeight = 0;
        void Write(CByteWriter& w) const;  // the whole header, with the signature
    };

    // Checks the signature and that the pixels lie inside the data.
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);
    // The 24-bit bitmap in a creature's colours: pixel {c, k} with k below 7 takes the palette
    // bitmap's colour at column c, row values[t[k]] (t = {3, 6, 0, 5, 4, 1, 2}); other pixels and
    // colours the palette does not hold are black. Row r of the bitmap holds row r of the picture.
    std::vector<uint8_t> BuildBitmap(const CBitmapLayout& palette, const uint8_t (&values)[kRanges]) const;
    // Bytes the bitmap takes.
    uint64_t BitmapSize() const;

    SHeader m_header;
    const uint8_t* m_pPixels = nullptr;
};
