// Software polygon fills into 32-bit pixel buffers, their span writers, and the polygon tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/types/rectangle.h"
#include "media/video/polygon.h"

namespace {

// A pixel buffer exactly the size of its clip rectangle, so that any write outside it is caught.
struct SBuffer {
    CRectangle clip;
    int width, height;
    std::vector<uint32_t> pixels;

    SBuffer(int left, int top, int right, int bottom, uint32_t fill = 0)
        : clip{left, top, right, bottom}, width(right - left), height(bottom - top),
          pixels(size_t(width) * size_t(height), fill) {}
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    int Pitch() const { return width * 4; }
    uint32_t At(int column, int row) const { return pixels[size_t(row) * size_t(width) + size_t(column)]; }
    // The buffer as rows of '#' (changed) and '.' (as filled).
    std::string Picture(uint32_t fill = 0) const {
        std::string s;
        for (int r = 0; r < height; ++r) {
            for (int c = 0; c < width; ++c) s += At(c, r) == fill ? '.' : '#';
            s += '\n';
        }
        return s;
    }
};

using Fill = bool (CPolygon::*)(uint8_t*, int, const CRectangle&, uint32_t, uint32_t, const CPosition&);
struct SFillKind {
    const char* name;
    Fill fill;
};
const SFillKind kFills[] = {{"simple", &CPolygon::FillSimple}, {"textured", &CPolygon::FillTextured}};

bool RunFill(const SFillKind& kind, const std::vector<SFillPoint>& points, SBuffer& b, uint32_t colour,
             uint32_t flags) {
    CPolygon polygon;
    polygon.Set(points.data(), int16_t(points.size()));
    return (polygon.*kind.fill)(b.Data(), b.Pitch(), b.clip, colour, flags, CPosition());
}

std::string Rows(std::initializer_list<const char*> rows) {
    std::string s;
    for (const char* r : rows) s += std::string(r) + "\n";
    return s;
}

// The rectangle (0,0)-(10,5): rows 0..5 and columns 0..10, the right column and bottom row
// included, by both fills.
TEST(PolygonFill, RectangleIncludesItsRightColumnAndBottomRow) {
    for (const SFillKind& kind : kFills) {
        SCOPED_TRACE(kind.name);
        SBuffer b(0, 0, 14, 8);
        ASSERT_TRUE(RunFill(kind, {{0, 0}, {10, 0}, {10, 5}, {0, 5}}, b, 0xFF0000FFu, kFillSolid));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 14; ++c) EXPECT_EQ(b.At(c, r), (r <= 5 && c <= 10) ? 0xFF0000FFu : 0u) << c << "," << r;
    }
}

// Edges step by whole pixels with the error term: a right triangle fills 0..r on row r.
TEST(PolygonFill, TriangleRowsFollowTheSlantedEdge) {
    const std::string expected = Rows({"#.........", "##........", "###.......", "####......", "#####.....",
                                       "######....", "#######...", "########..", "#########.", ".........."});
    for (const SFillKind& kind : kFills) {
        SCOPED_TRACE(kind.name);
        SBuffer b(0, 0, 10, 10);
        ASSERT_TRUE(RunFill(kind, {{0, 0}, {8, 8}, {0, 8}}, b, 1, kFillSolid));
        EXPECT_EQ(b.Picture(), expected);
    }
}

// A shallow slope: three columns over five rows, the steps spread by the error term.
TEST(PolygonFill, ShallowSlopeSpreadsItsSteps) {
    SBuffer b(0, 0, 6, 6);
    ASSERT_TRUE(RunFill(kFills[0], {{0, 0}, {3, 5}, {0, 5}}, b, 1, kFillSolid));
    EXPECT_EQ(b.Picture(), Rows({"#.....", "#.....", "##....", "###...", "###...", "####.."}));
}

// The even-odd rule leaves the notch of a concave outline open.
TEST(PolygonFill, ConcaveOutlineKeepsItsNotchOpen) {
    SBuffer b(0, 0, 10, 8);
    // A "U": two posts joined at the bottom.
    ASSERT_TRUE(RunFill(kFills[0], {{0, 0}, {2, 0}, {2, 4}, {6, 4}, {6, 0}, {8, 0}, {8, 6}, {0, 6}}, b, 1, kFillSolid));
    EXPECT_EQ(b.Picture(),
              Rows({"###...###.", "###...###.", "###...###.", "###...###.", "###...###.", "#########.", "#########.",
                    ".........."}));
}

// Only pixels inside the clip rectangle are written (the buffer is exactly its size), the first
// column of each span is the clip's left column, and rows above and below are skipped.
TEST(PolygonFill, ClipRectangleBoundsEveryWrite) {
    for (const SFillKind& kind : kFills) {
        SCOPED_TRACE(kind.name);
        SBuffer b(5, 5, 15, 12);
        ASSERT_TRUE(RunFill(kind, {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, b, 7, kFillSolid));
        for (uint32_t p : b.pixels) EXPECT_EQ(p, 7u);
        SBuffer part(5, 5, 15, 12);
        ASSERT_TRUE(RunFill(kind, {{8, 0}, {12, 0}, {12, 20}, {8, 20}}, part, 7, kFillSolid));
        EXPECT_EQ(part.Picture(), Rows({"...#####..", "...#####..", "...#####..", "...#####..", "...#####..",
                                        "...#####..", "...#####.."}));
    }
}

// Flag 0x4 counts columns from the clip's right edge: in a clip 100 wide column 0 is written at 99.
TEST(PolygonFill, MirroredSpansCountFromTheRightEdge) {
    for (const SFillKind& kind : kFills) {
        SCOPED_TRACE(kind.name);
        SBuffer b(0, 0, 100, 2);
        ASSERT_TRUE(RunFill(kind, {{0, 0}, {10, 0}, {10, 1}, {0, 1}}, b, 1, kFillSolid | kFillMirrored));
        for (int c = 0; c < 100; ++c) EXPECT_EQ(b.At(c, 0), c >= 89 ? 1u : 0u) << c;
    }
}

// Flag 0x8: the buffer's first row stands for the clip's bottom row.
TEST(PolygonFill, BottomUpRowsStartAtTheClipBottom) {
    for (const SFillKind& kind : kFills) {
        SCOPED_TRACE(kind.name);
        SBuffer b(0, 0, 4, 8);
        ASSERT_TRUE(RunFill(kind, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, b, 1, kFillSolid | kFillBottomUp));
        EXPECT_EQ(b.Picture(), Rows({"....", "....", "....", "....", "....", "###.", "###.", "###."}));
    }
}

// Each writer on one pixel: solid replaces, translucent sets alpha bits 0x4F, alpha halving keeps
// the colour bytes and ignores the colour; the flags that choose them.
TEST(PolygonFill, SpanWritersByFlags) {
    struct SCase {
        uint32_t flags, before, colour, after;
    } cases[] = {
        {kFillSolid, 0xFF123456u, 0x00ABCDEFu, 0x00ABCDEFu},
        {kFillSolid | kFillTranslucent, 0xFF123456u, 0x00ABCDEFu, 0x00ABCDEFu},
        {kFillTranslucent, 0x00000000u, 0x10ABCDEFu, 0x5FABCDEFu},
        {0, 0xFF123456u, 0xFFFFFFFFu, 0x7F123456u},
        {0, 0x01123456u, 0xFFFFFFFFu, 0x00123456u},
        {0x2, 0x80FFFFFFu, 0, 0x40FFFFFFu},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.before);
        for (uint32_t mirror : {0u, kFillMirrored}) {
            uint32_t row[3] = {c.before, c.before, c.before};
            const CRectangle clip{0, 0, 3, 1};
            ChooseSpanWriter(c.flags | mirror)(row, 0, 0, c.colour, clip, CPosition());
            EXPECT_EQ(row[mirror ? 2 : 0], c.after);
            EXPECT_EQ(row[1], c.before);
            EXPECT_EQ(row[mirror ? 0 : 2], c.before);
        }
    }
    uint32_t row[4] = {1, 2, 3, 4};
    ChooseSpanWriter(kFillSolid)(row, 2, 1, 9, CRectangle{0, 0, 4, 1}, CPosition());
    EXPECT_EQ(row[1], 2u) << "a span ending before it starts writes nothing";
}

TEST(PolygonFill, RefusesWhatCannotBeFilled) {
    CPolygon polygon;
    EXPECT_EQ(polygon.m_nCount, -1);
    SBuffer b(0, 0, 8, 8);
    for (const SFillKind& kind : kFills) {
        SCOPED_TRACE(kind.name);
        EXPECT_FALSE(RunFill(kind, {{0, 0}, {5, 5}}, b, 1, kFillSolid));
        EXPECT_FALSE(RunFill(kind, {}, b, 1, kFillSolid));
    }
    // Every side horizontal: no edge for the scanline fill.
    EXPECT_FALSE(RunFill(kFills[0], {{0, 2}, {3, 2}, {6, 2}}, b, 1, kFillSolid));
    for (uint32_t p : b.pixels) EXPECT_EQ(p, 0u);
    // An unsigned count above the 16-bit signed range wraps and is refused.
    std::vector<SFillPoint> many(40000, SFillPoint{1, 1});
    polygon.SetPoints(many.data(), uint16_t(many.size()));
    EXPECT_LT(polygon.m_nCount, 0);
    EXPECT_FALSE(polygon.FillSimple(b.Data(), b.Pitch(), b.clip, 1, kFillSolid, CPosition()));
}

// A polygon that is not monotone in y given to the chain fill draws something wrong but stays
// inside the buffer and ends.
TEST(PolygonFill, ChainFillOfANonMonotonePolygonStaysInside) {
    SBuffer b(0, 0, 12, 12);
    EXPECT_TRUE(RunFill(kFills[1], {{0, 0}, {11, 0}, {6, 11}, {11, 11}, {0, 11}, {5, 5}}, b, 1, kFillSolid));
}

CPosition P(int x, int y) {
    CPosition p;
    p.x = x;
    p.y = y;
    return p;
}

TEST(PointInPolygon, Cases) {
    const std::vector<CPosition> square = {P(0, 0), P(10, 0), P(10, 10), P(0, 10)};
    const std::vector<CPosition> triangle = {P(0, 0), P(10, 5), P(0, 10)};
    const std::vector<CPosition> segment = {P(0, 0), P(10, 10)};
    const std::vector<CPosition> single = {P(3, 4)};
    struct SCase {
        const char* what;
        const std::vector<CPosition>* polygon;
        CPosition point;
        bool inside;
    } cases[] = {
        {"inside", &square, P(5, 5), true},
        {"right of it", &square, P(15, 5), false},
        {"above it", &square, P(5, -1), false},
        {"on the top side", &square, P(5, 0), true},
        {"on the bottom side", &square, P(5, 10), true},
        {"on the right side", &square, P(10, 5), true},
        {"on the left side", &square, P(0, 5), true},
        {"a corner", &square, P(0, 0), true},
        {"below the vertex the outline only touches", &triangle, P(10, 8), false},
        {"above the vertex the outline only touches", &triangle, P(10, 2), false},
        {"the vertex the outline only touches", &triangle, P(10, 5), true},
        {"on a slanted side", &triangle, P(4, 2), true},
        {"inside the triangle", &triangle, P(3, 5), true},
        {"segment: its middle", &segment, P(5, 5), true},
        {"segment: its first end", &segment, P(0, 0), true},
        {"segment: off it", &segment, P(5, 6), false},
        {"single point: itself", &single, P(3, 4), true},
        {"single point: another", &single, P(3, 5), false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(PointInPolygon(c.point, c.polygon->data(), int(c.polygon->size())), c.inside) << c.what;
    EXPECT_FALSE(PointInPolygon(P(0, 0), nullptr, 0));
}

TEST(PolygonOrientation, Cases) {
    struct SCase {
        const char* what;
        std::vector<CPosition> points;
        bool both, y;
    } cases[] = {
        {"triangle", {P(0, 0), P(9, 3), P(2, 8)}, true, true},
        {"square", {P(0, 0), P(10, 0), P(10, 10), P(0, 10)}, true, true},
        {"all on one row", {P(0, 0), P(1, 0), P(2, 0), P(3, 0)}, true, true},
        {"a W shape", {P(0, 0), P(5, 5), P(10, 0), P(10, 10), P(0, 10)}, false, false},
        {"monotone in y, not in x", {P(0, 0), P(10, 0), P(5, 5), P(10, 10), P(0, 10)}, false, true},
    };
    for (const SCase& c : cases) {
        bool both = false, y = false;
        PolygonOrientation(c.points.data(), int(c.points.size()), both, y);
        EXPECT_EQ(both, c.both) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

TEST(VectorWithinAngle, Cases) {
    struct SCase {
        const char* what;
        CPosition vector;
        int angle;
        CPosition reference;
        bool within;
    } cases[] = {
        {"90 degrees apart, angle 180", P(1, 0), 180, P(0, 1), true},
        {"90 degrees apart, angle 179", P(1, 0), 179, P(0, 1), false},
        {"-170 and 170 are 20 apart", P(-1000, -176), 40, P(-1000, 176), true},
        {"-170 and 170, angle 39", P(-1000, -176), 39, P(-1000, 176), false},
        {"the same direction, angle 0", P(2, 2), 0, P(1, 1), true},
        {"opposite, angle 360", P(1, 0), 360, P(-1, 0), true},
        {"opposite, angle 359", P(1, 0), 359, P(-1, 0), false},
        {"a zero reference", P(1, 0), 0, P(0, 0), true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(VectorWithinAngle(c.vector, uint16_t(c.angle), c.reference), c.within) << c.what;
}

}  // namespace
