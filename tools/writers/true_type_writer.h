#pragma once

#include <cstdint>
#include <vector>

// A TrueType font of our own making for the font tests: the tables the rasteriser reads (cmap,
// head, hhea, hmtx, maxp, loca, glyf and optionally kern), big-endian, with a correct directory.

struct STrueTypePoint {
    int16_t x = 0;
    int16_t y = 0;
    bool onCurve = true;
};

struct STrueTypeComponent {
    uint16_t glyph = 0;
    int16_t dx = 0;
    int16_t dy = 0;
    float scale = 0.0f;  // 0: none
};

struct STrueTypeGlyph {
    std::vector<std::vector<STrueTypePoint>> contours;
    std::vector<STrueTypeComponent> components;  // a composite glyph when not empty
    uint16_t advance = 0;
    int16_t leftBearing = 0;
};

struct STrueTypeFontSource {
    uint16_t unitsPerEm = 1000;
    int16_t ascender = 800;
    int16_t descender = -200;
    int16_t lineGap = 0;
    std::vector<STrueTypeGlyph> glyphs;  // glyph 0 is the missing glyph
    struct SCharacter {
        uint32_t codePoint;
        uint16_t glyph;
    };
    std::vector<SCharacter> characters;
    struct SPair {
        uint16_t left, right;
        int16_t value;
    };
    std::vector<SPair> kerning;
    bool collection = false;  // inside a collection ("ttcf") of one font
};

std::vector<uint8_t> WriteTrueTypeFont(const STrueTypeFontSource& source);

// A rectangle outline (x0, y0)-(x1, y1), clockwise, with the bearing at x0.
STrueTypeGlyph MakeBoxGlyph(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t advance);

// Where a table lies in a written font (offset and length); false when it has none.
bool FindTrueTypeTable(const std::vector<uint8_t>& font, const char* tag, uint32_t& offset, uint32_t& length);
