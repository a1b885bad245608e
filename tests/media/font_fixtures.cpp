/*
 * Builds a small TrueType font in memory, whose simple box shapes let tests predict exact pixels,
 * and wraps font bytes in a face that lives as long as its fixture. TestFontSource describes the
 * glyphs, the character map and one kerning pair, TestFont turns that into file bytes, and
 * CTestFace can open those or other bytes.
 */
#include "media/font_fixtures.h"

#include "media/text/font_face.h"

namespace test {

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
const char* const kWenQuanYi = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

STrueTypeFontSource TestFontSource() {
    STrueTypeFontSource s;
    s.unitsPerEm = 1024;
    s.ascender = 832;
    s.descender = -192;
    // The position in this list is the glyph number, so the order must match the kTestGlyph
    // constants, from 0 for the missing glyph to 7 for the small box.
    s.glyphs.push_back(MakeBoxGlyph(64, 0, 448, 704, 512));  // missing glyph
    STrueTypeGlyph space;
    space.advance = 320;
    s.glyphs.push_back(space);
    s.glyphs.push_back(MakeBoxGlyph(128, 0, 512, 704, 640));
    s.glyphs.push_back(MakeBoxGlyph(0, -128, 1024, 832, 1024));
    STrueTypeGlyph composite;
    composite.components.push_back({kTestGlyphLetter, 0, 0, 0.0f});
    composite.advance = 640;
    composite.leftBearing = 128;
    s.glyphs.push_back(composite);
    s.glyphs.push_back(MakeBoxGlyph(128, 0, 512, 704, 640));  // A
    s.glyphs.push_back(MakeBoxGlyph(128, 0, 512, 704, 640));  // V
    s.glyphs.push_back(MakeBoxGlyph(0, 0, 160, 256, 192));    // #
    s.characters.push_back({32, kTestGlyphSpace});
    s.characters.push_back({'#', kTestGlyphSmall});
    for (uint32_t c = 'a'; c <= 'z'; ++c) s.characters.push_back({c, c == 'c' ? kTestGlyphComposite : kTestGlyphLetter});
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        s.characters.push_back({c, c == 'A' ? kTestGlyphA : c == 'V' ? kTestGlyphV : kTestGlyphLetter});
    for (const char c : std::string("^-0123456789|.,:")) s.characters.push_back({uint32_t(uint8_t(c)), kTestGlyphLetter});
    for (uint32_t c = 0x4E00; c < 0x4E10; ++c) s.characters.push_back({c, kTestGlyphSquare});
    s.kerning.push_back({kTestGlyphA, kTestGlyphV, -256});
    return s;
}

std::vector<uint8_t> TestFont() { return WriteTrueTypeFont(TestFontSource()); }

CTestFace::CTestFace(const char* name, std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {
    // The face is created over m_bytes, not over the argument, which has been moved from by now
    // and dies with the call.
    m_pFace = CFontFace::Create(name, m_bytes.data(), int(m_bytes.size()));
}

CTestFace::~CTestFace() {
    if (m_pFace != nullptr) m_pFace->Release();
}

}  // namespace test
