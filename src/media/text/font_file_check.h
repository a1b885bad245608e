#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What the check found of a font's layout: where its table directory starts and which of its
// optional kerning tables the rasteriser may read.
struct SFontFileLayout {
    uint32_t m_nFontStart = 0;
    int m_nGlyphCount = 0;
    bool m_bKernUsable = false;
    bool m_bPairPositioningUsable = false;
};

// stb_truetype trusts every offset and count of a font. This walks every structure it reads for
// the calls the engine makes, as it reads them, for a TrueType font or the first font of a
// collection: the table directory, the character map it picks, the metrics, the glyph locations and
// every outline (simple outlines and the component records of composite glyphs, which must not
// refer to themselves, nest too deeply or be transformed out of the 16-bit coordinates the
// rasteriser keeps). Damaged kerning or pair-positioning tables only make them unusable. False,
// with the error naming the font and the byte offset, when the font cannot be read safely.
bool CheckFontFile(std::span<const uint8_t> data, std::string_view name, SFontFileLayout& out, std::string& error);
