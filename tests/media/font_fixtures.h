#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/media_fixtures.h"
#include "writers/true_type_writer.h"

class CFontFace;

namespace test {

// The fonts of Debian's packages, read as they are installed.
extern const char* const kDejaVuSans;
extern const char* const kDejaVuSerif;
extern const char* const kWenQuanYi;

// A small font with exact numbers: 1,024 units from descender to ascender (832 and -192), so that
// size s scales by (4 s / 3) / 1,024, a binary fraction. At size 12 (16 pixels) a letter is 6 x 11
// pixels at x offset 2 and y offset -11, with a bearing of 2 and an advance of 10; a line is 16
// high with an ascent of 13.
// Letters a-z and A-Z (and ^ - | . , : and the digits) are one box 128..512 x 0..704 advancing 640,
// 'c' is a composite of it, 'A' against 'V' kerns by -256, U+4E00..U+4E0F are full squares
// 0..1024 x -128..832 advancing 1,024, '#' is a box 0..160 x 0..256 (7 x 10 pixels at size 30),
// and the missing glyph is a box too.
STrueTypeFontSource TestFontSource();
std::vector<uint8_t> TestFont();
constexpr uint16_t kTestGlyphSpace = 1;
constexpr uint16_t kTestGlyphLetter = 2;
constexpr uint16_t kTestGlyphSquare = 3;
constexpr uint16_t kTestGlyphComposite = 4;
constexpr uint16_t kTestGlyphA = 5;
constexpr uint16_t kTestGlyphV = 6;
constexpr uint16_t kTestGlyphSmall = 7;

// A face over bytes the fixture keeps; released with it.
class CTestFace {
public:
    CTestFace(const char* name, std::vector<uint8_t> bytes);
    ~CTestFace();
    CTestFace(const CTestFace&) = delete;
    CTestFace& operator=(const CTestFace&) = delete;
    CFontFace* get() const { return m_pFace; }
    CFontFace* operator->() const { return m_pFace; }

private:
    std::vector<uint8_t> m_bytes;
    CFontFace* m_pFace = nullptr;
};

}  // namespace test
