// Text layout and drawing with TrueType faces: breaking, line limits, fitting, colour codes,
// alignment, hit testing, fading, measuring against the rasteriser, and what reaches the frame.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/script_state.h"
#include "media/font_fixtures.h"
#include "media/gl_fixture.h"
#include "media/text/font.h"
#include "media/text/font_face.h"
#include "media/video/render.h"
#include "writers/image_writers.h"

// The rasteriser's own answers, from a copy of it private to this file.
#include "media/text/stb_truetype_static.h"

namespace test {
namespace {

// At size 12 (16 pixels) a letter starts 2 along (its bearing), advances 10 and is drawn 2 further
// right (its bitmap offset), 6 x 11 pixels from 2 below the line's top; a space advances 4; a
// square is 16 wide without bearing; a line is 16 high.
constexpr int H = kTextHeaderGlyph, L = kTextLineStartGlyph, S = kTestGlyphSpace, A = kTestGlyphLetter,
              Q = kTestGlyphSquare;
using Records = std::vector<std::pair<int, int>>;

struct SLaidOut {
    int lines = 0;
    int used = 0;
    STextReach reach;
    Records records;
};

SLaidOut Lay(CFontFace* face, const char* text, int width, int size = 12, int limit = 0, bool indent = false,
             int capacity = kTextLayoutCapacity) {
    SLaidOut out;
    out.lines = CFont::LayoutText(g_textLayout, capacity, out.used, text, width, face, size, limit, out.reach, indent);
    for (int i = 0; i < out.used; ++i) out.records.emplace_back(g_textLayout[i].m_nGlyph, g_textLayout[i].m_nX);
    return out;
}

std::vector<int> LineWidths(const Records& records) {
    std::vector<int> widths;
    for (const auto& [glyph, x] : records)
        if (glyph == L) widths.push_back(x);
    return widths;
}

// The test font at one logical unit to the pixel, without a device.
class TextLayout : public testing::Test {
protected:
    void SetUp() override {
        RenderSetScreenSize(1024, 768, 1024, 768);
        ASSERT_NE(m_face.get(), nullptr);
    }
    void TearDown() override { RenderSetScreenSize(1024, 768, 1024, 768); }
    CTestFace m_face{"TESTFONT", TestFont()};
};

TEST_F(TextLayout, RecordsBreaksAndLineFeeds) {
    struct SCase {
        const char* text;
        int width;
        int lines;
        Records records;
    };
    const SCase cases[] = {
        // The space that overflows becomes the second line's start.
        {"a b", 13, 2, {{H, 12}, {L, 12}, {A, 2}, {L, 12}, {A, 2}}},
        // The letter that overflows moves to the new line with everything after the space.
        {"a bb", 30, 2, {{H, 24}, {L, 12}, {A, 2}, {L, 24}, {A, 2}, {A, 14}}},
        {"ab", 100, 1, {{H, 24}, {L, 24}, {A, 2}, {A, 14}}},
        {"a b", 100, 1, {{H, 28}, {L, 28}, {A, 2}, {S, 12}, {A, 18}}},
        {"", 100, 1, {{H, 0}, {L, 0}}},
        {"a\n", 100, 2, {{H, 12}, {L, 12}, {A, 2}, {L, 0}}},
        {"\n\n", 100, 3, {{H, 0}, {L, 0}, {L, 0}, {L, 0}}},
        {"a\nbb", 100, 2, {{H, 24}, {L, 12}, {A, 2}, {L, 24}, {A, 2}, {A, 14}}},
        // A word without spaces in a narrow script stays wider than the box.
        {"longword", 30, 1, {{H, 96}, {L, 96}, {A, 2}, {A, 14}, {A, 26}, {A, 38}, {A, 50}, {A, 62}, {A, 74}, {A, 86}}},
        // Wide scripts break between any two glyphs.
        {"\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", 40, 2,
         {{H, 32}, {L, 32}, {Q, 0}, {Q, 16}, {L, 32}, {Q, 0}, {Q, 16}}},
        {"\xE4\xB8\x80", 5, 1, {{H, 16}, {L, 16}, {Q, 0}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" in " << c.width);
        const SLaidOut out = Lay(m_face.get(), c.text, c.width);
        EXPECT_EQ(out.lines, c.lines);
        EXPECT_EQ(out.records, c.records);
    }
    // Records point at their code points; the line start that replaced the space points at it.
    const char* text = "a b";
    Lay(m_face.get(), text, 13);
    EXPECT_EQ(g_textLayout[2].m_pText, text);
    EXPECT_EQ(g_textLayout[3].m_pText, text + 1);
    EXPECT_EQ(g_textLayout[4].m_pText, text + 2);
    const char* wide = "\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80";
    Lay(m_face.get(), wide, 40);
    EXPECT_EQ(g_textLayout[4].m_nGlyph, L);
    EXPECT_EQ(g_textLayout[4].m_pText, wide + 6) << "the inserted line start stands at the glyph it moved";
    EXPECT_EQ(g_textLayout[5].m_pText, wide + 6);
}

TEST_F(TextLayout, LineLimitAndCapacity) {
    struct SCase {
        const char* text;
        int width;
        int limit;
        int capacity;
        int lines;
        int used;
    };
    const SCase cases[] = {
        {"a b c", 13, 0, kTextLayoutCapacity, 3, 7},
        {"a b c", 13, 2, kTextLayoutCapacity, 2, 5},  // ends at the second break
        {"a\nb\nc", 100, 2, kTextLayoutCapacity, 2, 5},
        {"a\nb\nc", 100, 1, kTextLayoutCapacity, 1, 3},
        {"\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", 40, 1, kTextLayoutCapacity, 1, 4},
        {"aaaa", 100, 0, 4, 1, 4},
        {"aaaa", 100, 0, 2, 1, 2},
        {"aaaa", 100, 0, 1, 0, 1},
        {"\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", 20, 0, 5, 2, 5},  // the moved glyph takes the last record
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" limit " << c.limit << " capacity " << c.capacity);
        const SLaidOut out = Lay(m_face.get(), c.text, c.width, 12, c.limit, false, c.capacity);
        EXPECT_EQ(out.lines, c.lines);
        EXPECT_EQ(out.used, c.used);
        ASSERT_GE(out.used, 1);
        EXPECT_EQ(out.records[0].first, H);
        int widest = 0;
        for (int w : LineWidths(out.records)) widest = std::max(widest, w);
        EXPECT_EQ(out.records[0].second, widest);
    }
}

TEST_F(TextLayout, IndentBreaksLaterLinesSixtyEarlier) {
    const char* text = "a a a a a a a a a a a a";
    EXPECT_EQ(LineWidths(Lay(m_face.get(), text, 100).records), (std::vector<int>{92, 92}));
    EXPECT_EQ(LineWidths(Lay(m_face.get(), text, 100, 12, 0, true).records), (std::vector<int>{92, 28, 28, 28}));
}

TEST_F(TextLayout, WideScriptOfARealFontBreaksAnywhere) {
    const std::vector<uint8_t> bytes = ReadBytes(kWenQuanYi);
    CTestFace face("WQY", bytes);
    ASSERT_NE(face.get(), nullptr);
    // Twelve ideographs and a Latin word that must stay whole.
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87"
                             "\xE6\x96\x87\xE5\xAD\x97\xE4\xB8\xAD\xE6\x96\x87\xE6\x96\x87\xE5\xAD\x97";
    const SLaidOut out = Lay(face.get(), text.c_str(), 100, 20);
    ASSERT_GT(out.lines, 2);
    int glyphs = 0;
    for (const auto& [glyph, x] : out.records) glyphs += glyph >= 0 ? 1 : 0;
    EXPECT_EQ(glyphs, 12) << "breaking loses no glyph";
    EXPECT_EQ(out.used, 1 + out.lines + 12);
    for (int w : LineWidths(out.records)) {
        EXPECT_LE(w, 100);
        EXPECT_GT(w, 50) << "each line holds what fits";
    }
    EXPECT_EQ(Lay(face.get(), "unbreakable", 20, 20).lines, 1);
}

TEST_F(TextLayout, ReachesOfTheFirstLine) {
    // Measured before rasterising: a letter is 12 high from 11 above the baseline, a square 16
    // high from 13 above.
    const SLaidOut out = Lay(m_face.get(), "a\xE4\xB8\x80", 100);
    EXPECT_EQ(out.reach.m_nFirstLine, 13);
    EXPECT_EQ(out.reach.m_nExtent, 16 + 16 - 13);
    EXPECT_EQ(out.reach.m_nLowest, -3);
}

TEST_F(TextLayout, SizesOutsideTheMetricsAreLimited) {
    const SLaidOut large = Lay(m_face.get(), "ab a", 1000, 500);
    EXPECT_EQ(large.records, Lay(m_face.get(), "ab a", 1000, 79).records);
    const SLaidOut small = Lay(m_face.get(), "ab a", 1000, -3);
    EXPECT_EQ(small.records, Lay(m_face.get(), "ab a", 1000, 1).records);
    EXPECT_EQ(m_face->GetSizeCount(), 2) << "no table for a size the metrics lack";

    // Logical sizes and widths far past the pixel range, at two pixels to the unit.
    RenderSetScreenSize(2048, 1536, 1024, 768);
    const int line79 = CFont::MeasureTextHeight(m_face.get(), 100, "a", 79, false, false);
    EXPECT_EQ(line79, 53) << "105 pixels";
    EXPECT_EQ(CFont::MeasureTextHeight(m_face.get(), 100, "a", INT_MAX, false, false), line79);
    EXPECT_EQ(CFont::MeasureTextHeight(m_face.get(), 100, "a", INT_MIN, false, false),
              CFont::MeasureTextHeight(m_face.get(), 100, "a", 0, false, false));
    EXPECT_EQ(CFont::MeasureTextWidth(m_face.get(), INT_MAX, "a b", 6, false),
              CFont::MeasureTextWidth(m_face.get(), 1000, "a b", 6, false));
    EXPECT_EQ(CFont::MeasureTextWidth(m_face.get(), INT_MAX, "a b", 6, false), 14) << "28 pixels";
}

TEST_F(TextLayout, FittingShrinksToTheFitRectangles) {
    struct SCase {
        const char* text;
        STextRect rect;
        STextRect clip;
        int horizontal;
        int vertical;
        int size;
        bool minimumSize;
        int fitted;
        int lines;
        int height;
    };
    const STextRect big{0, 0, 1000, 1000};
    const SCase cases[] = {
        {"a", big, big, kTextFitToText, 0, 9, true, 10, 1, 13},
        {"a", big, big, kTextFitToText, 0, 9, false, 9, 1, 12},
        {"a", big, big, kTextFitToText, 0, 10, true, 10, 1, 13},
        {"a", big, big, kTextFitToText, 0, 120, false, 79, 1, 105},
        {"a", big, big, 0, 0, 120, false, 79, 1, 105},
        // "longword" is 48 pixels wide at size 6 and 56 at size 7.
        {"longword", {0, 0, 50, 1000}, big, kTextFitToText, 0, 12, false, 6, 1, 8},
        {"longword", big, {0, 0, 50, 1000}, kTextFitToClip, 0, 12, false, 6, 1, 8},
        {"longword", {0, 0, 50, 1000}, big, kTextFitToClip, 0, 12, false, 12, 1, 16},
        {"longword", {0, 0, 50, 1000}, big, 0, 0, 12, false, 12, 1, 16},
        // Three lines of 13 pixels fit into 40, of 14 do not.
        {"a\na\na", {0, 0, 1000, 40}, big, 0, kTextFitToText, 12, false, 10, 3, 39},
        {"a\na\na", big, {0, 0, 1000, 40}, 0, kTextFitToClip | kTextAlignBottom, 12, false, 10, 3, 39},
        // Two lines of 8 pixels in 16: the text wraps as it shrinks.
        {"a b", {0, 0, 13, 16}, big, 0, kTextFitToText, 12, false, 6, 2, 16},
        // The unbounded height ignores the vertical word, but not its line limit.
        {"a\na\na", {0, 0, 1000, 0xFFFFFF}, {0, 0, 1000, 40}, 0, kTextFitToClip, 12, false, 12, 3, 48},
        {"a\na\na", {0, 0, 1000, 0xFFFFFF}, big, 0, TextLineLimit(2) | kTextFitToText, 12, false, 12, 2, 32},
        {"a\na\na", big, big, 0, TextLineLimit(1), 12, false, 12, 1, 16},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" size " << c.size << " words " << c.horizontal << ' '
                                        << c.vertical);
        STextRect rect = c.rect, clip = c.clip;
        int size = c.size, lines = 0, used = 0;
        STextReach reach;
        const int height = CFont::FitText(c.text, rect, clip, c.horizontal, c.vertical, m_face.get(), size,
                                          g_textLayout, lines, used, reach, false, c.minimumSize);
        EXPECT_EQ(size, c.fitted);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(height, c.height);
        // The records are those of the size chosen.
        const SLaidOut again = Lay(m_face.get(), c.text, c.rect.width, c.fitted, (c.vertical >> 16) & 0xFFF);
        EXPECT_EQ(used, again.used);
        EXPECT_EQ(lines, again.lines);
    }
    EXPECT_EQ(CFont::LayoutInBox("a b", {0, 0, 13, 100}, big, 0, 0, m_face.get(), 12, false), 2);
    EXPECT_EQ(CFont::LayoutInBox("a b", {0, 0, 13, 16}, big, 0, kTextFitToText, m_face.get(), 12, false), 2);
    // The rectangles come back in window pixels.
    RenderSetScreenSize(2048, 1536, 1024, 768);
    STextRect rect{10, 20, 300, 400}, clip{1, 2, 3, 4};
    int size = 12, lines = 0, used = 0;
    STextReach reach;
    CFont::FitText("a", rect, clip, kTextFitToText, 0, m_face.get(), size, g_textLayout, lines, used, reach, false,
                   false);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(rect.x, 20);
    EXPECT_EQ(rect.y, 40);
    EXPECT_EQ(rect.width, 600);
    EXPECT_EQ(rect.height, 800);
    EXPECT_EQ(clip.width, 6);
}

TEST_F(TextLayout, HitTestFindsThePositionUnderAPoint) {
    // "aa\naa" at (100, 200): records a 2, a 3, line start 4, a 5, a 6 are positions 0..4; lines
    // 200..216 and 216..232; letters begin 102 and 114 along, lines end at 124.
    struct SCase {
        int horizontal;
        int px, py;
        int position;
    };
    const SCase cases[] = {
        {0, 110, 190, 0},  // above the text
        {0, 90, 205, 0},   // left of the first letter
        {0, 110, 205, 1},  // on the first letter: the caret goes after it
        {0, 120, 200, 2},  // on the line's last letter: the line's end
        {0, 130, 215, 3},  // right of the line's end
        {0, 90, 216, 3},   // the second line begins at its top
        {0, 110, 230, 4},
        {0, 120, 230, 4},  // on the last letter
        {0, 130, 230, 5},  // right of the end
        {0, 130, 400, 5},  // below the text
        {kTextAlignRight, 280, 205, 1},  // the line begins at 276
        {kTextAlignRight, 270, 205, 0},
        {kTextAlignCentre, 190, 205, 1},  // the line begins at 188
    };
    const STextRect rect{100, 200, 200, 100}, clip{0, 0, 1024, 768};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.px << ", " << c.py << ") alignment " << c.horizontal);
        EXPECT_EQ(CFont::HitTestText("aa\naa", rect, clip, c.horizontal, 0, m_face.get(), 12, c.px, c.py),
                  c.position);
    }
    // An empty text has one position, its start.
    EXPECT_EQ(CFont::HitTestText("", rect, clip, 0, 0, m_face.get(), 12, 90, 205), 0);
    EXPECT_EQ(CFont::HitTestText("", rect, clip, 0, 0, m_face.get(), 12, 150, 205), 0);
    // The unbounded height aligns to the top whatever the vertical word says.
    const STextRect open{100, 200, 200, 0xFFFFFF};
    EXPECT_EQ(CFont::HitTestText("aa\naa", open, clip, 0, kTextAlignBottom, m_face.get(), 12, 110, 205), 1);
    // In logical units at two pixels to the unit: the same points at half the distances.
    RenderSetScreenSize(2048, 1536, 1024, 768);
    EXPECT_EQ(CFont::HitTestText("aa\naa", STextRect{50, 100, 100, 50}, clip, 0, 0, m_face.get(), 6, 55, 103), 1);
    EXPECT_EQ(CFont::HitTestText("aa\naa", STextRect{50, 100, 100, 50}, clip, 0, 0, m_face.get(), 6, 55, 109), 4);
}

TEST(TextFade, ShareOutsideTheClipFades) {
    struct SCase {
        int top, bottom;
        STextRect clip;
        int alpha;
        int faded;
    };
    const STextRect clip{0, 100, 50, 100};
    const SCase cases[] = {
        {120, 140, clip, 200, 200},
        {190, 210, clip, 200, 100},  // lower half below
        {90, 110, clip, 200, 100},   // upper half above
        {195, 215, clip, 255, 63},
        {250, 260, clip, 255, 0},    // wholly below
        {190, 210, clip, 600, 0},    // results past 255 are no alpha
        {190, 210, clip, -100, 0},
        {300, 300, clip, 255, 0},    // an empty line outside
        {0, 1, {0, 2000000000, 10, 10}, 255, 0},
        {0, 20, {0, 2000000000, 10, 2000000000}, 255, 0},
        {-2000000000, 2000000000, {0, -2000000000, 10, 2000000000}, 255, 127},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << " alpha " << c.alpha);
        EXPECT_EQ(TextFadeAlpha(c.top, c.bottom, c.clip, c.alpha), c.faded);
    }
}

// A script state with the colour codes the UI scripts define.
class TextColourCodes : public TextLayout {
protected:
    void SetUp() override {
        TextLayout::SetUp();
        m_state = CreateScriptState();
        ASSERT_NE(m_state, nullptr);
    }
    void TearDown() override {
        lua_close(m_state);
        g_pScriptState = nullptr;
        TextLayout::TearDown();
    }
    void Run(const char* chunk) { ASSERT_EQ(luaL_dostring(m_state, chunk), 0) << lua_tostring(m_state, -1); }
    lua_State* m_state = nullptr;
};

TEST_F(TextColourCodes, TableEntriesAreColourWords) {
    EXPECT_FALSE(FontColorCodeExists('-')) << "no table, no codes";
    EXPECT_FALSE(FontColorCodeExists('R'));
    Run("fontcolors = { R = 'FF0000FF', G = '00FF00', X = 'zz' }");
    EXPECT_TRUE(FontColorCodeExists('R'));
    EXPECT_TRUE(FontColorCodeExists('-'));
    EXPECT_FALSE(FontColorCodeExists('Q'));
    EXPECT_EQ(FontColorFromCode('R'), 0xFF0000FFu);
    EXPECT_EQ(FontColorFromCode('G'), 0x0000FF00u) << "six digits give alpha 0";
    EXPECT_EQ(FontColorFromCode('X'), 0u);
    EXPECT_EQ(FontColorFromCode('Q'), 0u);
}

TEST_F(TextColourCodes, CodesTakeNoRoom) {
    Run("fontcolors = { R = 'FF0000FF' }");
    struct SCase {
        const char* text;
        int width;
    };
    const SCase cases[] = {
        {"^Ra", 12},
        {"^R^-a", 12},
        {"a^R", 12},
        {"^0x000000FFa", 12},
        {"^0xFFa", 6 * 12},      // fewer than ten after the '^': all drawn, all take room
        {"^Qa", 3 * 12},         // no such code
        {"a^", 2 * 12},
        {"a^R\n^0x00FF00FF", 12},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Lay(m_face.get(), c.text, 1000).records[0].second, c.width);
    }
    // The glyph after a code is kerned against the one before it: V moves 4 left after A.
    EXPECT_EQ(Lay(m_face.get(), "AV", 1000).records[3].second, 10);
    EXPECT_EQ(Lay(m_face.get(), "A^RV", 1000).records[5].second, 10);
    EXPECT_EQ(Lay(m_face.get(), "A^0x00000000V", 1000).records[14].second, 10);
    // Codes keep their records, at the pen.
    EXPECT_EQ(Lay(m_face.get(), "a^Rb", 1000).records, (Records{{H, 24}, {L, 24}, {A, 2}, {A, 12}, {A, 12}, {A, 14}}));
}

// Measures of DejaVu Sans against the rasteriser's own: the first glyph starts at its bearing
// (and never left of 0), each later one adds its bearing and kerning, every glyph advances by its
// rounded advance; a line is the rounded-up height of the scaled vertical metrics.
TEST_F(TextLayout, MeasuresAgreeWithTheRasteriser) {
    const std::vector<uint8_t> bytes = ReadBytes(kDejaVuSans);
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, bytes.data(), 0));
    CTestFace face("SANS", bytes);
    ASSERT_NE(face.get(), nullptr);
    int ascent = 0, descent = 0, gap = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    stbtt_GetFontBoundingBox(&info, &x0, &y0, &x1, &y1);
    if (gap != 0) gap = std::max(gap, (y1 - y0) - (ascent - descent));
    gap = std::min(gap, 300);
    const char* texts[] = {"AVAWAY To", "Hello, world.", "j", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};
    for (int size : {9, 12, 30}) {
        const float k = stbtt_ScaleForPixelHeight(&info, float(4 * size / 3));
        const int lineHeight = int(std::ceil(float(ascent - descent + gap) * k));
        for (const char* text : texts) {
            SCOPED_TRACE(testing::Message() << text << " at " << size);
            int pen = 0, previous = -1;
            for (const char* p = text; *p != '\0';) {
                int c = uint8_t(*p++);
                if (c >= 0xC0) {
                    const int extra = c >= 0xE0 ? 2 : 1;
                    c &= c >= 0xE0 ? 0x0F : 0x1F;
                    for (int i = 0; i < extra; ++i) c = c << 6 | (uint8_t(*p++) & 0x3F);
                }
                const int glyph = stbtt_FindGlyphIndex(&info, c);
                int advance = 0, bearing = 0, bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
                stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
                stbtt_GetGlyphBitmapBox(&info, glyph, k, k, &bx0, &by0, &bx1, &by1);
                if (c == ' ') {
                    bearing = 0;
                    advance = 0;
                }
                if (previous < 0) pen = int(std::max(0.0f, float(bearing) * k)) + std::max(0, -bx0);
                else pen = int(float(pen) + float(bearing) * k +
                               float(stbtt_GetGlyphKernAdvance(&info, previous, glyph)) * k);
                pen += c == ' ' ? 2 * size / 5 : int(std::lround(float(advance) * k));
                previous = glyph;
            }
            EXPECT_EQ(CFont::MeasureTextWidth(face.get(), 10000, text, size, false), pen);
            EXPECT_EQ(CFont::MeasureTextHeight(face.get(), 10000, text, size, false, false), lineHeight);
        }
        const std::string three = std::string(texts[0]) + "\n" + texts[1] + "\n";
        EXPECT_EQ(CFont::MeasureTextHeight(face.get(), 10000, three.c_str(), size, false, false), 3 * lineHeight);
        EXPECT_EQ(face->GetLineHeight(size), lineHeight);
    }
    // The kerning pair moved V left of where its advance alone puts it.
    EXPECT_LT(CFont::MeasureTextWidth(face.get(), 10000, "AV", 30, false),
              CFont::MeasureTextWidth(face.get(), 10000, "AA", 30, false));
    // Logical units at two pixels to the unit; the minimum size raises small sizes to 10.
    RenderSetScreenSize(2048, 1536, 1024, 768);
    const int full = CFont::MeasureTextWidth(face.get(), 10000, texts[1], 30, false);
    RenderSetScreenSize(1024, 768, 1024, 768);
    EXPECT_EQ(full, CFont::MeasureTextWidth(face.get(), 10000, texts[1], 60, false) / 2);
    EXPECT_EQ(CFont::MeasureTextWidth(face.get(), 10000, texts[1], 7, true),
              CFont::MeasureTextWidth(face.get(), 10000, texts[1], 10, false));
    EXPECT_EQ(CFont::MeasureTextHeight(face.get(), 10000, "a", 7, false, true),
              CFont::MeasureTextHeight(face.get(), 10000, "a", 10, false, false));
    // Measured lines wrap at the width.
    EXPECT_EQ(CFont::MeasureTextHeight(face.get(), 60, "Hello, world.", 12, false, false),
              2 * CFont::MeasureTextHeight(face.get(), 60, "Hello,", 12, false, false));
}

// ---- drawing read back ----

constexpr uint32_t kWhite = 0xFFFFFFFFu, kGreen = 0xFF00FF00u, kRed = 0xFF0000FFu, kBlue = 0xFFFF0000u,
                   kBlack = 0xFF000000u, kCaret = 0xFF1010FFu;

struct SBox {
    int x, y, w, h;
    uint32_t colour;
};

// A letter's pixels at size 12 for a record at x in a line at (lineX, lineTop).
SBox Letter(int lineX, int recordX, int lineTop, uint32_t colour) { return {lineX + recordX + 2, lineTop + 2, 6, 11, colour}; }

class TextDrawing : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        m_face = std::make_unique<CTestFace>("TESTFONT", TestFont());
        ASSERT_NE(m_face->get(), nullptr);
        ASSERT_EQ(luaL_dostring(L, "fontcolors = { R = 'FF0000FF', B = 'FFFF0000' }"), 0);
        RenderSetColor(kWhite);
    }
    void TearDown() override {
        m_face.reset();
        RenderTest::TearDown();
    }

    int Draw(const char* text, STextRect rect, int horizontal = 0, int vertical = 0, int caret = -1,
             int selectionStart = -1, int selectionEnd = -1, bool shadow = false, bool indent = false,
             STextRect clip = {0, 0, kWidth, kHeight}) {
        return CFont::DrawTextRun(text, rect, clip, horizontal, vertical, m_face->get(), caret, '|', selectionStart,
                                  selectionEnd, shadow, 12, false, indent, false, 0.0f, 0.0f, false);
    }

    // The frame holds exactly the boxes (later ones over earlier ones) on the background.
    void ExpectFrame(const std::vector<SBox>& boxes, uint32_t background = 0) {
        std::vector<uint32_t> expected(size_t(kWidth * kHeight), background);
        for (const SBox& b : boxes)
            for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, kHeight); ++y)
                for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, kWidth); ++x)
                    expected[size_t(y * kWidth + x)] = b.colour;
        const std::vector<uint32_t> frame = ReadFrame();
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t want = expected[size_t(y * kWidth + x)], got = At(frame, x, y);
                if (std::abs(R(want) - R(got)) <= 2 && std::abs(G(want) - G(got)) <= 2 &&
                    std::abs(B(want) - B(got)) <= 2)
                    continue;
                if (++wrong <= 4)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << R(got) << ',' << G(got) << ','
                                  << B(got) << " not " << R(want) << ',' << G(want) << ',' << B(want);
            }
        EXPECT_EQ(wrong, 0);
    }

    std::unique_ptr<CTestFace> m_face;
};

TEST_F(TextDrawing, GlyphsLandWhereTheLayoutPutsThem) {
    RenderSetColor(kGreen);
    EXPECT_EQ(Draw("ab\nb", {5, 3, 50, 40}), 32);
    EXPECT_EQ(RenderSetColor(kWhite), kGreen) << "the drawing colour is restored";
    ExpectFrame({Letter(5, 2, 3, kGreen), Letter(5, 14, 3, kGreen), Letter(5, 2, 19, kGreen)});
}

TEST_F(TextDrawing, Alignment) {
    struct SCase {
        int horizontal, vertical;
        int x, y;  // the letter's top left
    };
    // "a" (12 wide, first reach 11, ascent 13) in (0, 0, 60, 40).
    const SCase cases[] = {
        {kTextAlignLeft, kTextAlignTop, 4, 2},
        {kTextAlignRight, kTextAlignTop, 48 + 4, 2},
        {kTextAlignCentre, kTextAlignTop, 24 + 4, 2},
        {kTextAlignLeft, kTextAlignBottom, 4, 24 + 2},
        {kTextAlignLeft, 2, 4, 12 + 2},  // ((16 + 40 - 11 - 16) >> 1) + 11 - 13
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "words " << c.horizontal << ' ' << c.vertical);
        Draw("a", {0, 0, 60, 40}, c.horizontal, c.vertical);
        ExpectFrame({{c.x, c.y, 6, 11, kWhite}});
    }
}

TEST_F(TextDrawing, IndentedLinesStartSixtyFurtherRight) {
    Draw("a a", {-50, 0, 13, 64}, 0, 0, -1, -1, -1, false, true);
    ExpectFrame({Letter(10, 2, 16, kWhite)});
    Draw("a a", {-50, 0, 13, 64});
    ExpectFrame({});
}

TEST_F(TextDrawing, ColourCodesChangeTheColour) {
    struct SCase {
        const char* text;
        std::vector<SBox> boxes;
    };
    const SCase cases[] = {
        {"^Ra^-b", {Letter(0, 2, 0, kRed), Letter(0, 14, 0, kGreen)}},
        {"^Ra\n^Bb", {Letter(0, 2, 0, kRed), Letter(0, 2, 16, kBlue)}},
        // The low 24 bits only: the alpha stays, so the letter shows.
        {"^0x000000FFa", {Letter(0, 2, 0, kRed)}},
        {"^0xFFFF0000a^0x00000000", {Letter(0, 2, 0, kBlue)}},
        {"^Qa", {Letter(0, 2, 0, kGreen), Letter(0, 14, 0, kGreen), Letter(0, 26, 0, kGreen)}},
        {"^0x00FF", {Letter(0, 2, 0, kGreen), Letter(0, 14, 0, kGreen), Letter(0, 26, 0, kGreen),
                     Letter(0, 38, 0, kGreen), Letter(0, 50, 0, kGreen)}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.text);
        RenderSetColor(kGreen);
        Draw(c.text, {0, 0, 64, 64});
        EXPECT_EQ(RenderSetColor(kWhite), kGreen);
        ExpectFrame(c.boxes);
    }
    // Digits are read as they stand: no second "0x", sign or blank is taken in.
    FillRect(0, 0, kWidth, kHeight, kWhite);
    RenderSetColor(kGreen);
    Draw("^0x0x00FF00a", {0, 0, 64, 64});
    ExpectFrame({Letter(0, 2, 0, kBlack)}, kWhite);
}

TEST_F(TextDrawing, ShadowIsBlackBelowRightWithoutCodes) {
    FillRect(0, 0, kWidth, kHeight, kWhite);
    RenderSetColor(kRed);
    Draw("^Ba", {10, 10, 50, 50}, 0, 0, -1, -1, -1, true);
    ExpectFrame({Letter(12, 2, 12, kBlack), Letter(11, 2, 11, kBlack), Letter(10, 2, 10, kBlue)}, kWhite);
}

TEST_F(TextDrawing, Caret) {
    struct SCase {
        const char* text;
        int caret;
        std::vector<SBox> boxes;
    };
    const SCase cases[] = {
        {"aa", 0, {Letter(0, 2, 0, kCaret), Letter(0, 14, 0, kWhite)}},
        {"aa", 1, {Letter(0, 2, 0, kWhite), Letter(0, 14, 0, kCaret)}},
        {"aa", 2, {Letter(0, 2, 0, kWhite), Letter(0, 14, 0, kWhite), Letter(0, 24, 0, kCaret)}},  // past the end
        {"a\na", 1, {Letter(0, 2, 0, kWhite), Letter(0, 12, 0, kCaret), Letter(0, 2, 16, kWhite)}},
        {"a\na", 3, {Letter(0, 2, 0, kWhite), Letter(0, 2, 16, kWhite), Letter(0, 12, 16, kCaret)}},
        {"", 0, {Letter(0, 0, 0, kCaret)}},
        {"aa", 5, {Letter(0, 2, 0, kWhite), Letter(0, 14, 0, kWhite)}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" caret " << c.caret);
        Draw(c.text, {0, 0, 64, 64}, 0, 0, c.caret);
        ExpectFrame(c.boxes);
    }
}

TEST_F(TextDrawing, SelectionCellsAreFilledAndTheirGlyphsBlack) {
    // 0xA00000A0 over black: red at 160 / 255 of 160.
    const uint32_t fill = Rgba(100, 0, 0);
    Draw("aaa", {0, 0, 64, 64}, 0, 0, -1, 3, 3);
    ExpectFrame({Letter(0, 2, 0, kWhite), {14, 0, 12, 16, fill}, Letter(0, 14, 0, kBlack), Letter(0, 26, 0, kWhite)});
    // The last cell reaches the line's end; a selection over two lines fills both.
    Draw("aaa\na", {0, 0, 64, 64}, 0, 0, -1, 4, 6);
    ExpectFrame({Letter(0, 2, 0, kWhite), Letter(0, 14, 0, kWhite), {26, 0, 10, 16, fill}, Letter(0, 26, 0, kBlack),
                 {2, 16, 10, 16, fill}, Letter(0, 2, 16, kBlack)});
}

TEST_F(TextDrawing, LinesLeavingTheClipFade) {
    // The line's cell is 16 high: 8 of it below the clip halves the alpha, and the clip cuts the glyph.
    Draw("a", {0, 0, 64, 64}, 0, 0, -1, -1, -1, false, false, {0, 0, kWidth, 8});
    ExpectFrame({{4, 2, 6, 6, Rgba(127, 127, 127)}});
    Draw("a", {0, 0, 64, 64}, 0, 0, -1, -1, -1, false, false, {0, 4, kWidth, 60});
    ExpectFrame({{4, 4, 6, 9, Rgba(191, 191, 191)}});
}

TEST_F(TextDrawing, EmptyTextIsOneLineAndTheLineLimitHolds) {
    EXPECT_EQ(Draw("", {0, 0, 64, 64}), 16);
    ExpectFrame({});
    // A line limit in the vertical word, also with the unbounded height.
    EXPECT_EQ(Draw("a\na", {0, 0, 64, 64}, 0, TextLineLimit(1)), 16);
    ExpectFrame({Letter(0, 2, 0, kWhite)});
    EXPECT_EQ(Draw("a\na", {0, 0, 64, 0xFFFFFF}, 0, TextLineLimit(1) | kTextAlignBottom), 16);
    ExpectFrame({Letter(0, 2, 0, kWhite)});
}

// The CFont path: a font resource in the installation, its colour from font_colors, times the tint.
class FontDrawing : public GLTest {};

TEST_F(FontDrawing, TheFontsColourTimesItsTint) {
    const std::vector<uint8_t> bytes = TestFont();
    ASSERT_TRUE(WriteFile(m_install / "override/TESTFONT.ttf", std::string(bytes.begin(), bytes.end())));
    ASSERT_EQ(luaL_dostring(L, "font_colors = { TESTFONT = 'FF8000' }"), 0);
    ASSERT_TRUE(Start());
    CFont font;
    font.Load("TESTFONT");
    ASSERT_FALSE(font.IsBitmapFont());
    ASSERT_NE(font.GetFace(), nullptr);
    EXPECT_EQ(font.GetColor(), 0x000080FFu);
    font.m_nPointSize = 12;
    const STextRect clip{0, 0, kWidth, kHeight};
    const uint32_t before = RenderSetColor(kWhite);
    (void)before;
    EXPECT_EQ(font.DrawTextInRect("a", 10, 10, 40, 40, clip, 0, 0, false, false, 255, false, 0, 0, false), 16);
    EXPECT_EQ(RenderSetColor(kWhite), kWhite);
    std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(R(At(frame, 16, 16)), 255);
    EXPECT_NEAR(G(At(frame, 16, 16)), 128, 1);
    EXPECT_EQ(B(At(frame, 16, 16)), 0);
    EXPECT_EQ(R(At(frame, 13, 16)), 0);
    font.SetTint(0xFF808080u);
    font.DrawTextInRect("a", 10, 10, 40, 40, clip, 0, 0, false, false, 255, false, 0, 0, false);
    frame = ReadFrame();
    EXPECT_NEAR(R(At(frame, 16, 16)), 128, 1);
    EXPECT_NEAR(G(At(frame, 16, 16)), 64, 1);

    EXPECT_EQ(font.GetLineHeight(), 16);
    EXPECT_EQ(font.GetTextHeight("a\nb", 100, false), 32);
    EXPECT_EQ(font.GetTextWidth("ab", 100, false), 24);
    // Scales and sizes far past the metrics are their largest and smallest sizes.
    font.m_nPointSize = 79;
    const int largest = font.GetLineHeight();
    EXPECT_EQ(largest, 105);
    font.m_nPointSize = 12;
    for (int scale : {INT_MAX, 1 << 24}) {
        font.SetScale(scale);
        EXPECT_EQ(font.GetLineHeight(), largest);
        EXPECT_EQ(font.GetTextHeight("a", 100, false), largest);
    }
    font.m_nPointSize = INT_MAX;
    font.SetScale(100);
    EXPECT_EQ(font.GetLineHeight(), largest);
    font.SetScale(INT_MIN);
    EXPECT_EQ(font.GetLineHeight(), 1) << "size 1";
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// A cell font: 'A' (sequence 64) a 6 x 9 frame, 'B' (sequence 65) an 8 x 11 one, both white.
std::vector<uint8_t> CellFont() {
    CCellAnimationSource cell;
    cell.m_palette.assign(1024, 0);
    for (int i = 0; i < 4; ++i) cell.m_palette[4 + size_t(i)] = 0xFF;
    cell.m_frames = {{6, 9, 0, 0, std::vector<uint8_t>(54, 1), false}, {8, 11, 0, 0, std::vector<uint8_t>(88, 1), false}};
    cell.m_cycles.assign(66, {});
    cell.m_cycles[64] = {0};
    cell.m_cycles[65] = {1};
    return WriteCellAnimation(cell);
}

TEST_F(FontDrawing, DecorativeAndUnmatchedFontsAreCellFonts) {
    const std::vector<uint8_t> ttf = TestFont(), cell = CellFont();
    for (const char* name : {"INITIALS", "PLAIN"})
        ASSERT_TRUE(WriteFile(m_install / ("override/" + std::string(name) + ".bam"), std::string(cell.begin(), cell.end())));
    // A TrueType font of the decorative name does not replace its cell.
    ASSERT_TRUE(WriteFile(m_install / "override/INITIALS.ttf", std::string(ttf.begin(), ttf.end())));
    ASSERT_TRUE(Start());
    MatchPixelLayout();
    CFont initials, plain;
    initials.Load("INITIALS");
    plain.Load("PLAIN");
    for (CFont* font : {&initials, &plain}) {
        EXPECT_TRUE(font->IsBitmapFont());
        EXPECT_EQ(font->GetFace(), nullptr);
        EXPECT_EQ(font->GetLineHeight(), 11);  // frame 0 of sequence 65
        EXPECT_EQ(font->GetTextHeight("AB\nAB", 100, false), 11);
        // Byte b is sequence b - 1; a byte without a sequence takes no room.
        EXPECT_EQ(font->GetTextWidth("ABA", 100, false), 20);
        EXPECT_EQ(font->GetTextWidth("AZ", 100, false), 6);
    }
    EXPECT_EQ(initials.GetColor(), 0x00008CB9u);
    EXPECT_EQ(plain.GetColor(), 0x00FFFFFFu);

    // Drawn side by side from the rectangle's corner, white times the font's colour.
    const STextRect clip{0, 0, kWidth, kHeight};
    EXPECT_EQ(initials.DrawTextInRect("AB", 10, 10, 100, 40, clip, 0, 0, false, false, 255, false, 0, 0, false), 11);
    const std::vector<uint32_t> frame = ReadFrame();
    for (const auto& [x, y] : {std::pair{12, 12}, std::pair{18, 19}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(R(At(frame, x, y)), 0xB9 * 255 >> 8);
        EXPECT_EQ(G(At(frame, x, y)), 0x8C * 255 >> 8);
        EXPECT_EQ(B(At(frame, x, y)), 0x00);
    }
    EXPECT_EQ(R(At(frame, 12, 20)), 0) << "'A' is 9 high";
    EXPECT_EQ(R(At(frame, 24, 12)), 0) << "'B' ends 14 along";
}

}  // namespace
}  // namespace test
