// TrueType faces: the safety check in front of the rasteriser, sizes and metrics, the glyph hash,
// glyph measures against the rasteriser's own, sheets and their limits, kerning, resets and the
// font resource.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "media/font_fixtures.h"
#include "media/gl_fixture.h"
#include "media/text/font.h"
#include "media/text/font_face.h"
#include "media/text/font_file_check.h"
#include "media/video/render.h"
#include "platform/utf8_text.h"
#include "support/log_capture.h"

// The rasteriser's own answers, from a copy of it private to this file.
#include "media/text/stb_truetype_static.h"

namespace test {
namespace {

// Fonts store numbers with the high byte first: 832 (0x0340) is written as 03 40. The vector is
// overwritten in place and not grown, so both bytes must lie inside it.
void PutU16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // The shifts run 24, 16, 8, 0, so the high byte lands first.
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint32_t GetU32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
// Gives the position of the table's contents, while Record gives the position of its directory
// entry. Patches to a table's fields start from here; patches to its tag or length start from
// Record.
uint32_t Table(const std::vector<uint8_t>& font, const char* tag) {
    uint32_t offset = 0, length = 0;
    EXPECT_TRUE(FindTrueTypeTable(font, tag, offset, length)) << tag;
    return offset;
}
// The directory record of a table (its tag's position).
size_t Record(const std::vector<uint8_t>& font, const char* tag) {
    const unsigned tables = unsigned(font[4]) << 8 | font[5];
    // The directory follows a 12-byte header that keeps the table count in bytes 4 and 5. A record
    // is 16 bytes: tag at 0, checksum at 4, offset at 8, length at 12. The third record therefore
    // starts at 12 + 32 = 44, and its length is at 56.
    for (unsigned i = 0; i < tables; ++i)
        if (std::equal(tag, tag + 4, font.begin() + 12 + 16 * long(i))) return 12 + 16 * size_t(i);
    ADD_FAILURE() << "no " << tag;
    return 0;
}

// Checks under the name TEST, which callers look for in the message. Layout and error are handed
// back whatever the result, so a refusal can still be examined.
bool Passes(const std::vector<uint8_t>& font, SFontFileLayout* layout = nullptr, std::string* error = nullptr) {
    SFontFileLayout l;
    std::string e;
    const bool ok = CheckFontFile(font, "TEST", l, e);
    if (layout != nullptr) *layout = l;
    if (error != nullptr) *error = e;
    return ok;
}

// Every glyph of the face rasterised at a few sizes: whatever the check let through must draw.
void RasteriseEverything(CFontFace* face) {
    // 1 and 79 are the ends of the range of sizes with metrics of their own; the size test below
    // shows other values falling back to them.
    for (int size : {1, 12, 79})
        for (int g = 0; g < face->GetGlyphCount(); ++g) {
            SGlyphEntry* table = face->GetSizeEntry(size);
            ASSERT_NE(table, nullptr);
            face->PrepareGlyph(0x10000 + g, size, table);
        }
}

TEST(FontFileCheck, InstalledFontsAndOursPass) {
    for (const char* path : {kDejaVuSans, kDejaVuSerif, kWenQuanYi}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << "installed with the packages";
        SFontFileLayout layout;
        std::string error;
        EXPECT_TRUE(Passes(bytes, &layout, &error)) << error;
        stbtt_fontinfo info;
        // The same bytes go through the rasteriser's own set-up, so glyph count and font start are
        // compared with an independent reading. Index 0 asks for the first font, which in a
        // collection does not start at byte 0.
        ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)));
        EXPECT_EQ(layout.m_nGlyphCount, info.numGlyphs);
        EXPECT_EQ(layout.m_nFontStart, uint32_t(info.fontstart));
    }
    SFontFileLayout layout;
    EXPECT_TRUE(Passes(TestFont(), &layout));
    EXPECT_TRUE(layout.m_bKernUsable);
    EXPECT_FALSE(layout.m_bPairPositioningUsable) << "our font has no pair positioning";
    STrueTypeFontSource collection = TestFontSource();
    collection.collection = true;
    EXPECT_TRUE(Passes(WriteTrueTypeFont(collection), &layout));
    // The collection header for one font is 16 bytes: tag, version, font count and one offset, 4
    // bytes each. The font's own directory follows directly.
    EXPECT_EQ(layout.m_nFontStart, 16u);
}

TEST(FontFileCheck, TruncatedFontsAreRefused) {
    const std::vector<uint8_t> font = TestFont();
    uint32_t end = 0;
    const unsigned tables = unsigned(font[4]) << 8 | font[5];
    // The end is the largest offset plus length in the directory, not the size of the vector:
    // padding after the last table could be cut without losing data, and such a cut need not be
    // refused.
    for (unsigned i = 0; i < tables; ++i) end = std::max(end, GetU32(font, 12 + 16 * i + 8) + GetU32(font, 12 + 16 * i + 12));
    // Each shorter length is tried, from the empty file up to one byte missing from the last
    // table.
    for (size_t length = 0; length < end; ++length) {
        const std::vector<uint8_t> cut(font.begin(), font.begin() + long(length));
        std::string error;
        ASSERT_FALSE(Passes(cut, nullptr, &error)) << length;
        ASSERT_NE(error.find("TEST"), std::string::npos) << error;
        ASSERT_NE(error.find("byte offset"), std::string::npos) << error;
        CTestFace face("TEST", cut);
        EXPECT_EQ(face.get(), nullptr);
    }
}

// One damaged structure per case; the check refuses each and no face is made.
TEST(FontFileCheck, DamagedStructuresAreRefused) {
    struct SCase {
        const char* what;
        // A function rather than finished bytes, so the font is built inside the loop, under the
        // trace of its case. A failure in Table or Record then names the case it came from.
        std::function<std::vector<uint8_t>()> make;
    };
    // Overwrites bytes of the finished file, leaving its size and the other tables as they were.
    // The change is captured by value because the returned function outlives this call.
    auto patched = [](std::function<void(std::vector<uint8_t>&)> change) {
        return [change]() {
            std::vector<uint8_t> f = TestFont();
            change(f);
            return f;
        };
    };
    // Edits the description before it is written, for damage that adds glyphs or contours and so
    // would move offsets that a byte patch would have to recompute.
    auto from = [](std::function<void(STrueTypeFontSource&)> change) {
        return [change]() {
            STrueTypeFontSource s = TestFontSource();
            change(s);
            return WriteTrueTypeFont(s);
        };
    };
    // Field positions follow the TrueType tables. In hhea, 6 is the descent: set to 832, the same
    // as the ascent, it leaves a line height of 0. Position 34 is the number of horizontal
    // metrics. In maxp, 4 is the glyph count; in head, 50 is the location format, where only 0 and
    // 1 are defined. In cmap, 4 is the platform of the first record and 8 the offset of its
    // subtable, which begins with its format and, in format 4, keeps the range shift at 12.
    const SCase cases[] = {
        {"not a font", patched([](auto& f) { std::copy_n("abcd", 4, f.begin()); })},
        {"a table beyond the end", patched([](auto& f) { PutU32(f, Record(f, "cmap") + 12, 0x7FFFFFFF); })},
        {"no outlines", patched([](auto& f) { f[Record(f, "glyf") + 3] = 'x'; })},
        {"an unknown glyph location format", patched([](auto& f) { PutU16(f, Table(f, "head") + 50, 2); })},
        {"an empty line", patched([](auto& f) { PutU16(f, Table(f, "hhea") + 6, 832); })},
        {"no horizontal metrics", patched([](auto& f) { PutU16(f, Table(f, "hhea") + 34, 0); })},
        {"no glyphs", patched([](auto& f) { PutU16(f, Table(f, "maxp") + 4, 0); })},
        {"more glyphs than metrics", patched([](auto& f) { PutU16(f, Table(f, "maxp") + 4, 200); })},
        {"glyph locations out of order", patched([](auto& f) { PutU32(f, Table(f, "loca") + 8, 0x10000); })},
        {"a glyph shorter than its header", patched([](auto& f) {
             // Entry n of loca is where glyph n starts and entry n + 1 where it ends. Setting
             // entry 3 to entry 2 plus 6 leaves glyph 2 with 6 bytes, while a glyph header alone
             // takes 10: the contour count and four box edges of 2 bytes each.
             const uint32_t loca = Table(f, "loca");
             PutU32(f, loca + 4 * 2, GetU32(f, loca + 4 * 1) + 0);  // glyph 1 (space) stays empty
             PutU32(f, loca + 4 * 3, GetU32(f, loca + 4 * 2) + 6);
         })},
        {"a character map the rasteriser cannot read",
         patched([](auto& f) { PutU16(f, Table(f, "cmap") + GetU32(f, Table(f, "cmap") + 8), 2); })},
        {"search values past the segments",
         patched([](auto& f) { PutU16(f, Table(f, "cmap") + GetU32(f, Table(f, "cmap") + 8) + 12, 0x4000); })},
        {"no Unicode map", patched([](auto& f) { PutU16(f, Table(f, "cmap") + 4, 1); })},
        {"a glyph box turned inside out", patched([](auto& f) {
             // Entries in loca are 4 bytes wide in this font and count from the start of glyf, so
             // the two are added. In the glyph header xMin is at 2, yMin at 4, xMax at 6 and yMax
             // at 8.
             const uint32_t glyph = Table(f, "glyf") + GetU32(f, Table(f, "loca") + 4 * kTestGlyphLetter);
             PutU16(f, glyph + 6, uint16_t(-5));  // xMax left of xMin
         })},
        {"glyph data past its glyph", patched([](auto& f) {
             // Halves the room of the letter by moving its end, which is also the next glyph's
             // start. Clearing the low bit keeps the offset even: 50 bytes become 25, then 24. The
             // new end is never past the old one, so the locations stay in order and only the
             // glyph's own data runs over.
             const uint32_t loca = Table(f, "loca");
             const uint32_t start = GetU32(f, loca + 4 * kTestGlyphLetter);
             const uint32_t end = GetU32(f, loca + 4 * (kTestGlyphLetter + 1));
             PutU32(f, loca + 4 * (kTestGlyphLetter + 1), start + ((end - start) / 2 & ~1u));
         })},
        {"contour ends out of order", from([](auto& s) {
             // A contour is stored as the index of its last point, so an empty one repeats the
             // index before it. After 4 points the ends read 3, 3, 4, which do not rise at each
             // step.
             s.glyphs[kTestGlyphLetter].contours.push_back({});
             s.glyphs[kTestGlyphLetter].contours.push_back({{1, 1, true}});
         })},
        {"a last contour of one off-curve point",
         from([](auto& s) { s.glyphs[kTestGlyphLetter].contours.push_back({{5, 5, false}}); })},
        {"a composite glyph containing itself",
         from([](auto& s) { s.glyphs[kTestGlyphComposite].components.push_back({kTestGlyphComposite, 0, 0, 0.0f}); })},
        {"components nested too deep", from([](auto& s) {
             // Each new glyph has the one before it as its component, giving a chain 20 deep. The
             // chain has no loop, so depth alone is the damage here, unlike the glyph that
             // contains itself.
             for (int i = 0; i < 20; ++i) {
                 STrueTypeGlyph g;
                 g.components.push_back({uint16_t(s.glyphs.size() - 1), 1, 1, 0.0f});
                 g.advance = 10;
                 s.glyphs.push_back(g);
             }
         })},
        {"a component moved out of 16-bit coordinates",
         from([](auto& s) { s.glyphs[kTestGlyphComposite].components[0] = {kTestGlyphSquare, 32000, 0, 1.5f}; })},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> font = c.make();
        std::string error;
        // The check is called directly first, then through the making of a face, so a loader that
        // ignored the check's answer would fail the second half.
        EXPECT_FALSE(Passes(font, nullptr, &error));
        EXPECT_FALSE(error.empty());
        // Capturing has to begin before the face is made, because the message is logged while it
        // is being constructed.
        LogCapture log;
        CTestFace face("TEST", font);
        EXPECT_EQ(face.get(), nullptr);
        EXPECT_TRUE(log.Contains("Font: TEST cannot be read"));
    }
}

// Damage in the optional tables costs the kerning, not the font.
TEST(FontFileCheck, DamagedKerningTablesAreLeftUnread) {
    std::vector<uint8_t> font = TestFont();
    SFontFileLayout layout;
    {
        // The undamaged font is read first, so that the 0 expected further down is known to come
        // from the damage and not from a font without this pair.
        CTestFace face("TEST", font);
        ASSERT_NE(face.get(), nullptr);
        EXPECT_EQ(face->GetKerning(kTestGlyphA, kTestGlyphV), -256);
    }
    // The kern header takes 4 bytes, and the first subtable has its pair count 6 bytes in, at 10.
    // A count of 5000 claims far more pairs than the table holds.
    PutU16(font, Table(font, "kern") + 10, 5000);
    ASSERT_TRUE(Passes(font, &layout));
    EXPECT_FALSE(layout.m_bKernUsable);
    CTestFace face("TEST", font);
    ASSERT_NE(face.get(), nullptr);
    EXPECT_EQ(face->GetKerning(kTestGlyphA, kTestGlyphV), 0);
    RasteriseEverything(face.get());

    std::vector<uint8_t> sans = ReadBytes(kDejaVuSans);
    ASSERT_TRUE(Passes(sans, &layout));
    EXPECT_TRUE(layout.m_bKernUsable);
    EXPECT_TRUE(layout.m_bPairPositioningUsable);
    // Shortens the table's length in the directory to 10, just enough for the version and the
    // three list offsets. The two flags are judged separately, so the kern table stays usable.
    PutU32(sans, Record(sans, "GPOS") + 12, 10);  // the look-up list lies beyond
    ASSERT_TRUE(Passes(sans, &layout));
    EXPECT_FALSE(layout.m_bPairPositioningUsable);
    EXPECT_TRUE(layout.m_bKernUsable);
}

// Damaged fonts that the check lets through (bytes nobody reads) still rasterise cleanly.
TEST(FontFileCheck, WhatPassesRasterises) {
    const std::vector<uint8_t> font = TestFont();
    // One byte is damaged at a time, always in a fresh copy. The step of 3 is odd, so both high
    // and low bytes of 2-byte fields are hit. Flipping with a non-zero mask changes the byte
    // whatever it held, 0x00 becoming 0xA5. Refusal is as good a result as acceptance; what counts
    // is that an accepted font can be drawn.
    for (size_t at = 0; at < font.size(); at += 3) {
        std::vector<uint8_t> f = font;
        f[at] ^= 0xA5;
        CTestFace face("TEST", f);
        if (face.get() != nullptr) RasteriseEverything(face.get());
    }
}

TEST(FontFace, SizesScaleByFourThirdsAndSpacesAdvanceTwoFifths) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    EXPECT_STREQ(face->GetName(), "TESTFONT");
    const SFontMetrics& m = face->Metrics(30);
    EXPECT_FLOAT_EQ(m.m_fScale, 40.0f / 1024.0f) << "point size 30 is 40 pixels high";
    EXPECT_FLOAT_EQ(m.m_fAscent - m.m_fDescent, 40.0f);
    EXPECT_EQ(face->LineHeightPixels(30), 40);
    // GetSizeEntry supplies the table for a size, PrepareGlyph fills in one glyph of it, and Entry
    // reads it by glyph index. An advance read before PrepareGlyph would mean nothing.
    SGlyphEntry* table = face->GetSizeEntry(30);
    ASSERT_NE(table, nullptr);
    face->PrepareGlyph(' ', 30, table);
    EXPECT_EQ(face->Entry(table, face->GlyphIndex(' ')).m_nAdvance, 12);
    face->PrepareGlyph('\t', 30, table);
    EXPECT_EQ(face->Entry(table, face->GlyphIndex('\t')).m_nAdvance, 12);
    // Sizes outside the metrics take the nearest row, and glyphs are measured at it.
    for (int size : {79, 80, 1 << 29, INT32_MAX}) {
        // At 1 << 29, four times the size is 2^31 and no longer fits a 32-bit int, so the size has
        // to be limited before it is scaled. The space shows both the limit and the truncation: 79
        // x 2 / 5 is 31.6 and gives 31, while an unlimited 80 would give 32.
        SGlyphEntry* sized = face->GetSizeEntry(size);
        ASSERT_NE(sized, nullptr);
        face->PrepareGlyph('a', size, sized);
        face->PrepareGlyph(' ', size, sized);
        EXPECT_EQ(face->Entry(sized, kTestGlyphLetter).m_nAdvance, 66) << size;
        EXPECT_EQ(face->Entry(sized, kTestGlyphSpace).m_nAdvance, 31) << size;
    }
    EXPECT_EQ(face->LineHeightPixels(500), face->LineHeightPixels(79));
    EXPECT_EQ(face->LineHeightPixels(0), face->LineHeightPixels(1));
    EXPECT_EQ(face->LineHeightPixels(-7), face->LineHeightPixels(1));
}

TEST(FontFace, TheEightyFirstSizeIsRefused) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    LogCapture log;
    // Sizes are added by asking for them, so this loop fills the 80 slots exactly and the next new
    // size is the first to be refused with a null table.
    for (int size = 1; size <= 80; ++size) ASSERT_NE(face->GetSizeEntry(size), nullptr);
    EXPECT_TRUE(log.Contains("Font: Added point size (5) for font TESTFONT"));
    EXPECT_EQ(face->GetSizeCount(), 80);
    EXPECT_EQ(face->GetSizeEntry(81), nullptr);
    EXPECT_TRUE(log.Contains("Font: Could not add another point size (81) to font TESTFONT, as we have reached the "
                             "maximum number of supported point sizes (80)"));
    EXPECT_EQ(face->GetSizeCount(), 80);
    EXPECT_NE(face->GetSizeEntry(7), nullptr) << "sizes already there still answer";
    // With every slot taken by sizes the layout never asks for, a text is not laid out.
    CTestFace full("TESTFONT", TestFont());
    ASSERT_NE(full.get(), nullptr);
    // 100 to 179 are again 80 sizes, none of them the 12 that the layout below asks for. It gets
    // no table and has to return 0 lines rather than use a null one.
    for (int size = 100; size < 180; ++size) ASSERT_NE(full->GetSizeEntry(size), nullptr);
    int used = 0;
    STextReach reach;
    STextRecord records[8];
    EXPECT_EQ(CFont::LayoutText(records, 8, used, "ab", 100, full.get(), 12, 0, reach, false), 0);
    EXPECT_EQ(used, 1);
}

TEST(FontFace, CodePointsOfOneSlotAreAllKept) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    const int before = face->GetHashedCount();
    // 0 and 32749 are meant to fall in the same slot. The font has neither, yet both are stored
    // with glyph 0, which is why the count rises by 2.
    EXPECT_EQ(face->GlyphIndex(32749), 0);
    EXPECT_EQ(face->GlyphIndex(0), 0);
    EXPECT_EQ(face->GetHashedCount(), before + 2) << "both slots taken, the second by probing";
    EXPECT_EQ(face->GlyphIndex('a'), kTestGlyphLetter);
    EXPECT_EQ(face->GlyphIndex('a' + 32749), 0);
    // Asked again after its neighbour in the slot was stored: the letter must still be found under
    // its own code point, and the repeat must not add to the count.
    EXPECT_EQ(face->GlyphIndex('a'), kTestGlyphLetter);
    EXPECT_EQ(face->GetHashedCount(), before + 4);
    // Values that are no code points are answered as missing and not cached.
    EXPECT_EQ(face->GlyphIndex(-1), 0);
    EXPECT_EQ(face->GlyphIndex(-65), 0);
    EXPECT_EQ(face->GetHashedCount(), before + 4);
}

TEST(FontFace, AFullHashStillAnswers) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    // Code points the font lacks are cached too, so asking for new ones fills the table; the loop
    // depends on that to end.
    for (int c = 0x10000; face->GetHashedCount() < CFontFace::kHashSlots; ++c) face->GlyphIndex(c);
    // Capturing starts after the filling, so the error must come from the two look-ups below.
    // Neither code point was cached, and both must still get their real glyphs from the font.
    LogCapture log;
    EXPECT_EQ(face->GlyphIndex('b'), kTestGlyphLetter);
    EXPECT_EQ(face->GlyphIndex(0x4E01), kTestGlyphSquare);
    EXPECT_TRUE(log.Contains("Font: ERROR: number of glyphs has exceeded hash table size!"));
}

// Advances, bearings and boxes are the rasteriser's, scaled for the pixel height 4 s / 3.
TEST(FontFace, GlyphMeasuresAgreeWithTheRasteriser) {
    struct SCase {
        const char* path;
        std::vector<int> codePoints;
    };
    const SCase cases[] = {{kDejaVuSans, {'A', 'V', 'W', 'a', 'g', '.', 0xE9, 0x20AC, 0x416}},
                           {kDejaVuSerif, {'T', 'o', 'j', 'f'}},
                           {kWenQuanYi, {0x4E2D, 0x6587, 0x3002, 'A'}}};
    for (const SCase& c : cases) {
        const std::vector<uint8_t> bytes = ReadBytes(c.path);
        stbtt_fontinfo info;
        ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)));
        CTestFace face("FACE", bytes);
        ASSERT_NE(face.get(), nullptr);
        for (int size : {9, 12, 30, 79}) {
            SGlyphEntry* table = face->GetSizeEntry(size);
            ASSERT_NE(table, nullptr);
            // The division is done in integers: size 79 asks for 316 / 3 = 105 pixels, not 105.33.
            // A floating-point height here would give slightly different scales and boxes.
            const float k = stbtt_ScaleForPixelHeight(&info, float(4 * size / 3));
            EXPECT_FLOAT_EQ(face->Metrics(size).m_fScale, k);
            for (int cp : c.codePoints) {
                SCOPED_TRACE(testing::Message() << c.path << " U+" << std::hex << cp << std::dec << " at " << size);
                const int glyph = stbtt_FindGlyphIndex(&info, cp);
                // Glyph 0 stands for a missing character; comparing it with itself would prove
                // nothing about the code point.
                ASSERT_NE(glyph, 0);
                EXPECT_EQ(face->GlyphIndex(cp), glyph);
                face->PrepareGlyph(cp, size, table);
                const SGlyphEntry& e = face->Entry(table, glyph);
                int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
                stbtt_GetGlyphBitmapBox(&info, glyph, k, k, &x0, &y0, &x1, &y1);
                // The advance is rounded to whole pixels, while the bearing is kept as a fraction.
                EXPECT_EQ(e.m_nAdvance, int(std::lround(advance * k)));
                EXPECT_FLOAT_EQ(e.m_fLeftBearing, bearing * k);
                EXPECT_EQ(e.m_nOffsetX, x0);
                EXPECT_EQ(e.m_nOffsetY, y0);
                // The stored bitmap is one pixel larger each way than the rasteriser's box: a box
                // from x0 = 1 to x1 = 7 is stored 7 wide, not 6.
                EXPECT_EQ(e.m_nWidth, x1 - x0 + 1);
                EXPECT_EQ(e.m_nHeight, y1 - y0 + 1);
            }
        }
        // A single glyph's measured width is where it starts plus its advance.
        RenderSetScreenSize(1024, 768, 1024, 768);
        const int glyph = stbtt_FindGlyphIndex(&info, c.codePoints[0]);
        // 40 pixels is the height of point size 30, the size measured below.
        const float k = stbtt_ScaleForPixelHeight(&info, 40.0f);
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&info, glyph, k, k, &x0, &y0, &x1, &y1);
        char text[8] = {};
        char* cursor = text;
        Utf8Encode(cursor, c.codePoints[0]);
        // The bearing counts only when positive and is truncated; a box reaching left of the
        // origin pushes the start right by that much. With a bearing of 2.6, x0 = 2 and an advance
        // of 20.4 the width is 2 + 0 + 20 = 22. With a bearing of -1.2 and x0 = -2 it is 0 + 2 +
        // 20 = 22 too.
        EXPECT_EQ(CFont::MeasureTextWidth(face.get(), 1000, text, 30, false),
                  int(std::max(0.0f, bearing * k)) + std::max(0, -x0) + int(std::lround(advance * k)));
    }
}

TEST(FontFace, KerningComesFromTheKerningTableOnce) {
    const std::vector<uint8_t> bytes = ReadBytes(kDejaVuSans);
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), 0));
    CTestFace face("SANS", bytes);
    ASSERT_NE(face.get(), nullptr);
    const int a = stbtt_FindGlyphIndex(&info, 'A'), v = stbtt_FindGlyphIndex(&info, 'V');
    const int t = stbtt_FindGlyphIndex(&info, 'T'), o = stbtt_FindGlyphIndex(&info, 'o');
    EXPECT_NE(face->GetKerning(a, v), 0);
    // This font has both a kern table and pair positioning in usable form, as the damage test
    // above checks, so the face's single value is held against the rasteriser's answer for the
    // pair.
    EXPECT_EQ(face->GetKerning(a, v), stbtt_GetGlyphKernAdvance(&info, a, v));
    EXPECT_EQ(face->GetKerning(t, o), stbtt_GetGlyphKernAdvance(&info, t, o));
    // Indices past the last glyph or below 0 mean no kerning, not a read outside the tables.
    EXPECT_EQ(face->GetKerning(a, 999999), 0);
    EXPECT_EQ(face->GetKerning(-3, v), 0);

    CTestFace ours("TESTFONT", TestFont());
    ASSERT_NE(ours.get(), nullptr);
    EXPECT_EQ(ours->GetKerning(kTestGlyphA, kTestGlyphV), -256);
    // Kerning belongs to an ordered pair: A before V is closed up, V before A is not.
    EXPECT_EQ(ours->GetKerning(kTestGlyphV, kTestGlyphA), 0);
    EXPECT_EQ(ours->GetKerning(kTestGlyphLetter, kTestGlyphV), 0);
    // In the layout, at 16 pixels a unit is 1 / 64 pixel: "AV" moves V 4 pixels left.
    RenderSetScreenSize(1024, 768, 1024, 768);
    STextRecord records[8];
    int used = 0;
    STextReach reach;
    ASSERT_EQ(CFont::LayoutText(records, 8, used, "AVB", 500, ours.get(), 12, 0, reach, false), 1);
    ASSERT_EQ(used, 5);
    // Three glyphs use five records, and the glyphs begin at index 2. A stands at 2, and V would
    // stand at 14 but for the kerning of -256 / 64 = -4, which puts it at 10. B follows 12 further
    // on, at 22 instead of 26, so the shift carries on along the line.
    EXPECT_EQ(records[2].m_nX, 2);
    EXPECT_EQ(records[3].m_nX, 12 + 2 - 4);
    EXPECT_EQ(records[4].m_nX, records[3].m_nX + 10 + 2);
}

// Packing needs the device that the base fixture provides; the last test of the file shows that
// without one a glyph stays unrasterised.
class FontSheets : public RenderTest {};

TEST_F(FontSheets, GlyphsArePackedPaddedToFours) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    face->AddGlyphToSheet('#', 30);
    face->AddGlyphToSheet('a', 30);
    SGlyphEntry* table = face->GetSizeEntry(30);
    const SGlyphEntry& small = face->Entry(table, kTestGlyphSmall);
    const SGlyphEntry& letter = face->Entry(table, kTestGlyphLetter);
    EXPECT_EQ(small.m_nWidth, 7);
    EXPECT_EQ(small.m_nHeight, 10);
    EXPECT_TRUE(small.m_bHasBitmap);
    EXPECT_TRUE(small.m_bRasterized);
    EXPECT_EQ(small.m_nSheetX, 0);
    EXPECT_EQ(small.m_nSheetY, 0);
    // The 7 x 10 bitmap took an 8 x 12 rectangle: the next glyph starts 8 texels along.
    EXPECT_EQ(letter.m_nSheetX, 8);
    EXPECT_EQ(letter.m_nSheetY, 0);
    EXPECT_GT(face->Sheet(0).m_nTexture, 0);
    EXPECT_EQ(face->Sheet(0).m_nWidth, 1024);
}

TEST_F(FontSheets, SixteenSheetsAtMost) {
    // Boxes 615 pixels high at size 79 (105 pixels to 1,024 units): one a sheet.
    STrueTypeFontSource s = TestFontSource();
    // One glyph more than there are sheets. Two boxes of 615 pixels need 1,230, more than the
    // 1,024 of a sheet, so no two share one.
    for (uint16_t i = 0; i < 17; ++i) {
        s.glyphs.push_back(MakeBoxGlyph(0, 0, 6000, 6000, 6000));
        s.characters.push_back({0xE000u + i, uint16_t(s.glyphs.size() - 1)});
    }
    // 12000 x 105 / 1024 is about 1,230 pixels, which does not fit even an empty sheet.
    s.glyphs.push_back(MakeBoxGlyph(0, 0, 12000, 12000, 12000));  // larger than a sheet
    s.characters.push_back({0xE100, uint16_t(s.glyphs.size() - 1)});
    CTestFace face("HUGE", WriteTrueTypeFont(s));
    ASSERT_NE(face.get(), nullptr);
    LogCapture log;
    for (int i = 0; i < 16; ++i) face->AddGlyphToSheet(0xE000 + i, 79);
    EXPECT_TRUE(log.Contains("Font: Added sheet#2 for font HUGE"));
    EXPECT_TRUE(log.Contains("Font: Added sheet#16 for font HUGE"));
    // Sheets are counted from 0 here and from 1 in the log, so the one logged as #16 is index 15.
    EXPECT_EQ(face->GetCurrentSheet(), 15);
    SGlyphEntry* table = face->GetSizeEntry(79);
    EXPECT_EQ(face->Entry(table, face->GlyphIndex(0xE00F)).m_nSheet, 15);
    EXPECT_TRUE(face->Entry(table, face->GlyphIndex(0xE00F)).m_bHasBitmap);
    face->AddGlyphToSheet(0xE010, 79);
    EXPECT_TRUE(log.Contains("Font Error: Reached the limit of font sheets (16) for font HUGE"));
    const SGlyphEntry& refused = face->Entry(table, face->GlyphIndex(0xE010));
    EXPECT_FALSE(refused.m_bHasBitmap);
    EXPECT_TRUE(refused.m_bRasterized) << "not tried again at every draw";
    // The refused glyph keeps its measures, so text containing it is still spaced correctly: 6000
    // x 105 / 1024 = 615.2, rounded to 615.
    EXPECT_EQ(refused.m_nAdvance, int(std::lround(6000 * 105 / 1024.0)));
    EXPECT_EQ(face->GetCurrentSheet(), 15);
    // A small glyph still finds room on the last sheet, beside its glyph.
    face->AddGlyphToSheet('#', 79);
    const SGlyphEntry& small = face->Entry(table, kTestGlyphSmall);
    EXPECT_TRUE(small.m_bHasBitmap);
    EXPECT_EQ(small.m_nSheet, 15);
    EXPECT_GE(small.m_nSheetX, face->Entry(table, face->GlyphIndex(0xE00F)).m_nWidth);
    // A glyph larger than a sheet is measured but never packed.
    log.Clear();
    // The log was cleared because it already held the error about the sheet limit. A glyph that
    // could fit no sheet must not be reported as a lack of sheets.
    face->AddGlyphToSheet(0xE100, 79);
    const SGlyphEntry& large = face->Entry(table, face->GlyphIndex(0xE100));
    EXPECT_FALSE(large.m_bHasBitmap);
    EXPECT_TRUE(large.m_bRasterized);
    EXPECT_EQ(large.m_nAdvance, int(std::lround(12000 * 105 / 1024.0)));
    EXPECT_FALSE(log.Contains("Font Error"));
}

TEST_F(FontSheets, MissingGlyphsAreHollowBoxesMeasuredAlike) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    SGlyphEntry* table = face->GetSizeEntry(30);
    face->PrepareGlyph(0x263A, 30, table);
    // A copy, not a reference: packing the glyph afterwards works on the same entry, and the
    // comparison below needs the values from before it.
    const SGlyphEntry before = face->Entry(table, 0);
    face->AddGlyphToSheet(0x263A, 30);
    const SGlyphEntry& e = face->Entry(table, 0);
    // The ascent at size 30 is 832 x 40 / 1024 = 32.5 pixels: d = 32.
    EXPECT_EQ(e.m_nHeight, 32);
    // The box is half as wide as it is high, 32 / 2 = 16, and its top lies 32 pixels above the
    // baseline.
    EXPECT_EQ(e.m_nWidth, 16);
    EXPECT_EQ(e.m_nOffsetX, 1);
    EXPECT_EQ(e.m_nOffsetY, -32);
    EXPECT_EQ(e.m_nAdvance, 16);
    EXPECT_TRUE(e.m_bHasBitmap);
    EXPECT_EQ(before.m_nAdvance, e.m_nAdvance) << "the layout before drawing measured the box";
    EXPECT_EQ(before.m_nOffsetX, e.m_nOffsetX);
    EXPECT_EQ(before.m_nOffsetY, e.m_nOffsetY);

    // Drawn: a one-pixel frame.
    RenderSetColor(0xFFFFFFFFu);
    const STextRecord record{0, 0, nullptr};
    const STextRect clip{0, 0, kWidth, kHeight};
    RenderSetScreenProjection();
    CFont::DrawGlyph(face.get(), table, record, 10, 10, clip, 0, 0);
    RenderResetProjection();
    const std::vector<uint32_t> frame = ReadFrame();
    // Drawn from (10, 10), a box of 16 x 32 ends at column 10 + 16 - 1 = 25 and row 10 + 32 - 1 =
    // 41, so these four reads are its corners. Column 26 is the first one outside.
    EXPECT_EQ(R(At(frame, 10, 10)), 255);
    EXPECT_EQ(R(At(frame, 25, 10)), 255);
    EXPECT_EQ(R(At(frame, 10, 41)), 255);
    EXPECT_EQ(R(At(frame, 25, 41)), 255);
    EXPECT_EQ(R(At(frame, 17, 25)), 0) << "hollow";
    EXPECT_EQ(R(At(frame, 26, 20)), 0);
}

TEST_F(FontSheets, ResetFontTexturesDropsEveryGlyph) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    // ResetFontTextures takes no face, so it can only reach this one through the global list;
    // without this entry the checks below would fail for another reason.
    ASSERT_NE(std::find(g_fontFaces.begin(), g_fontFaces.end(), face.get()), g_fontFaces.end());
    face->AddGlyphToSheet('a', 12);
    face->AddGlyphToSheet('a', 20);
    ASSERT_GT(face->Sheet(0).m_nTexture, 0);
    ASSERT_EQ(face->GetSizeCount(), 2);
    ResetFontTextures();
    EXPECT_EQ(face->Sheet(0).m_nTexture, -1);
    EXPECT_EQ(face->GetSizeCount(), 0);
    EXPECT_EQ(face->GetHashedCount(), 0);
    EXPECT_EQ(face->GetCurrentSheet(), 0);
    EXPECT_EQ(face->LineHeightPixels(12), 16) << "metrics are there again";
    // Packing again after the reset shows that the face can still be used: the size entry, the
    // hash and the sheet texture are all made anew on demand.
    face->AddGlyphToSheet('a', 12);
    EXPECT_TRUE(face->Entry(face->GetSizeEntry(12), kTestGlyphLetter).m_bHasBitmap);
    EXPECT_GT(face->Sheet(0).m_nTexture, 0);
}

// Without a device nothing is packed: the glyph waits for the next draw.
TEST(FontFaceWithoutDevice, GlyphsWaitForASheet) {
    CTestFace face("TESTFONT", TestFont());
    ASSERT_NE(face.get(), nullptr);
    face->AddGlyphToSheet('a', 12);
    const SGlyphEntry& e = face->Entry(face->GetSizeEntry(12), kTestGlyphLetter);
    // Left false so that a later draw tries again, in contrast to a glyph refused for lack of
    // sheets, which is marked as rasterised.
    EXPECT_FALSE(e.m_bRasterized);
    EXPECT_FALSE(e.m_bHasBitmap);
    EXPECT_EQ(face->Sheet(0).m_nTexture, -1);
}

}  // namespace
}  // namespace test
