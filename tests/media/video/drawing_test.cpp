// The drawing primitives through a real context, read back as pixels: rectangles, textured
// rectangles, clipped lines, polygons, wide lines, arcs, markers and fills of the scratch area.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/types/rectangle.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "media/image/image_base.h"
#include "media/video/polygon.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"

namespace test {
namespace {

CPosition P(int x, int y) {
    CPosition p;
    p.x = x;
    p.y = y;
    return p;
}

// Lit walks a frame with these two sizes as y * 64 + x, so a frame handed to it must hold at least
// 64 x 64 pixels.
constexpr int kFrameWidth = 64, kFrameHeight = 64;  // the fixture's window

// Where a frame is not black.
struct SLitBox {
    // The corners start inverted, left and top far beyond the frame and right and bottom at -1, so
    // the first lit pixel replaces all four. A black frame keeps these values with count 0, so
    // check the count before trusting the box.
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1, count = 0;
};
// A pixel is skipped when red, green and blue are all below the threshold; alpha plays no part.
// Right and bottom name the last lit pixel, not the one after it: a fill of (4, 4)-(12, 10) gives
// right 11 and bottom 9.
SLitBox Lit(const std::vector<uint32_t>& frame, int threshold = 8) {
    SLitBox b;
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            const uint32_t c = frame[size_t(y * kFrameWidth + x)];
            if (R(c) < threshold && G(c) < threshold && B(c) < threshold) continue;
            b.left = std::min(b.left, x);
            b.top = std::min(b.top, y);
            b.right = std::max(b.right, x);
            b.bottom = std::max(b.bottom, y);
            ++b.count;
        }
    return b;
}

// Strictly above 8, while Lit with its default threshold already counts 8. A pixel whose brightest
// channel is exactly 8 is lit for Lit and dark here.
bool IsLit(uint32_t c) { return R(c) > 8 || G(c) > 8 || B(c) > 8; }

// Gives each test its own CDisplayMode and makes one logical unit one window pixel, so expected
// coordinates can be read straight off the frame. Tests that need another scale call HalfLogical
// first.
class DrawTest : public RenderTest {
protected:
    // The logical size is a pair of globals, set here to the fixture's window along with the
    // drawable size of the display. m_screen spans the same area, so passing it as a clip cuts
    // nothing that is on screen.
    void SetUp() override {
        RenderTest::SetUp();
        g_nLogicalWidth = kWidth;
        g_nLogicalHeight = kHeight;
        m_display.m_nDrawableWidth = kWidth;
        m_display.m_nDrawableHeight = kHeight;
        m_display.SetDefaults();
        m_screen = {0, 0, kWidth, kHeight};
    }
    // The logical size and g_imageDisplay are globals that outlive the test, so they are put back
    // before the base class tears down. Otherwise a later test would start with this one's 64 x 64
    // units.
    void TearDown() override {
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }
    // Logical units of two window pixels.
    void HalfLogical() {
        // Both halves come from the window constants and not from the current logical size, so a
        // second call in the same test gives 32 x 32 again and not 16 x 16. The clip rectangle has
        // to shrink along with the units.
        g_nLogicalWidth = kWidth / 2;
        g_nLogicalHeight = kHeight / 2;
        m_display.ResetViewport();
        m_screen = {0, 0, kWidth / 2, kHeight / 2};
    }
    // A running total, so tests take it before and after a call and compare the difference. This
    // shows how a shape was split up, and that nothing was sent, where pixels alone could not
    // tell.
    static int Vertices() { return RenderActiveBackend().VertexCount(); }

    CDisplayMode m_display;
    CRectangle m_screen;
};

TEST_F(DrawTest, FilledRectanglesCoverTheirOverlapWithTheClip) {
    // The right and bottom edges are exclusive: columns 4 to 11 and rows 4 to 9 light up, 8 x 6 =
    // 48 pixels. The colour has alpha 0 on purpose.
    m_display.FillRectOpaque(Rgba(255, 0, 0, 0), {4, 4, 12, 10});
    std::vector<uint32_t> frame = ReadFrame();
    SLitBox b = Lit(frame);
    EXPECT_EQ(b.left, 4);
    EXPECT_EQ(b.top, 4);
    EXPECT_EQ(b.right, 11);
    EXPECT_EQ(b.bottom, 9);
    EXPECT_EQ(b.count, 8 * 6);
    EXPECT_EQ(At(frame, 5, 5), Rgba(255, 0, 0)) << "opaque whatever alpha the colour had";

    RenderSetColor(Rgba(0, 255, 0));
    // The overlap is (10, 10)-(20, 20), so the last lit pixel is 19. The box starting at 10 also
    // shows that the red rectangle at 4 is gone: each ReadFrame is followed by an empty frame.
    DrawFilledRectangle({0, 0, 20, 20}, {10, 10, 30, 30});
    b = Lit(ReadFrame());
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right, 19);
    EXPECT_EQ(b.bottom, 19);

    // Edges meeting count as overlap (an empty one); apart, nothing is sent at all.
    const int before = Vertices();
    // The rectangle ends at x = 10 where the clip begins, leaving a width of zero. Its six
    // vertices, two triangles, are still sent but cover no pixel, which the last check of this
    // test confirms.
    DrawFilledRectangle({0, 0, 10, 10}, {10, 0, 20, 10});
    EXPECT_EQ(Vertices(), before + 6);
    // The clip now starts one unit further on, so there is no contact and the total stays at the
    // six vertices of the call before.
    DrawFilledRectangle({0, 0, 10, 10}, {11, 0, 20, 10});
    EXPECT_EQ(Vertices(), before + 6);
    EXPECT_EQ(Lit(ReadFrame()).count, 0);
}

// Window-pixel rectangles scale logical units and restore the logical projection afterwards.
TEST_F(DrawTest, WindowPixelRectanglesScaleAndRestoreTheProjection) {
    HalfLogical();
    // With two pixels to a logical unit, (2, 2)-(6, 6) covers pixels 4 to 11 in both directions,
    // which is why 11 is lit and 12 is not.
    DrawClippedRectangle({2, 2, 6, 6}, m_screen, Rgba(0, 0, 255, 255));
    // This fill works in logical units and must reach pixel 3. Had the call before left the
    // projection in window pixels, it would cover only pixels 0 and 1, and the check at (3, 3)
    // would fail.
    m_display.FillRectOpaque(Rgba(255, 0, 0), {0, 0, 2, 2});
    std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(At(frame, 4, 4), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 11, 11), Rgba(0, 0, 255));
    EXPECT_FALSE(IsLit(At(frame, 12, 12)));
    EXPECT_EQ(At(frame, 3, 3), Rgba(255, 0, 0));
    EXPECT_FALSE(IsLit(At(frame, 4, 0)));

    // Blended: half of the colour over black.
    DrawClippedRectangle({0, 0, 4, 4}, m_screen, Rgba(0, 0, 255, 128));
    EXPECT_NEAR(B(At(ReadFrame(), 2, 2)), 128, 2);

    // A one-pixel frame around the scaled rectangle (10, 10)-(20, 20).
    m_display.DrawRectangle({5, 5, 10, 10}, Rgba(255, 255, 255, 0));
    frame = ReadFrame();
    // These six points lie on the four sides and on two opposite corners of the frame. The set
    // after them lies one pixel inside or outside it, so together they pin the thickness to one
    // pixel. The colour's alpha of 0 must not matter.
    for (const CPosition& p : {P(10, 15), P(19, 15), P(15, 10), P(15, 19), P(10, 10), P(19, 19)})
        EXPECT_EQ(At(frame, p.x, p.y), Rgba(255, 255, 255)) << p.x << "," << p.y;
    for (const CPosition& p : {P(15, 15), P(11, 15), P(20, 15), P(9, 15), P(15, 20), P(15, 9)})
        EXPECT_FALSE(IsLit(At(frame, p.x, p.y))) << p.x << "," << p.y;

    // In halved units 32 x 32 is the whole window, so every pixel is white before the clear and a
    // partial clear would leave lit ones.
    m_display.FillRectOpaque(Rgba(255, 255, 255), {0, 0, 32, 32});
    m_display.ClearToBlack();
    EXPECT_EQ(Lit(ReadFrame()).count, 0);
}

// Adds a 4 x 4 texture in which every texel has its own colour, so a pixel tells which texel it
// came from. The drawing calls name no texture; they use the one MakeTexture leaves bound. The
// white draw colour lets the texels through unchanged.
class TexturedTest : public DrawTest {
protected:
    void SetUp() override {
        DrawTest::SetUp();
        std::vector<uint32_t> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) texels.push_back(Texel(x, y));
        MakeTexture(4, 4, texels);
        RenderSetColor(Rgba(255, 255, 255));
    }
    // Red carries the column and green the row: Texel(2, 1) is (100, 60, 100). The smallest
    // channel is 20, above the threshold of Lit, so even texel (0, 0) counts as lit.
    static uint32_t Texel(int x, int y) { return Rgba(40 * x + 20, 40 * y + 20, 100); }
};

TEST_F(TexturedTest, QuadsMapTexelsAndMoveByTheOffset) {
    // Here each texel covers 2 x 2 pixels, and the loop samples the lower right one of each block
    // at (2x + 1, 2y + 1). The second quad is drawn one to one, with its offset added to the
    // destination.
    DrawTexturedQuad({0, 0, 8, 8}, {0, 0, 4, 4});
    DrawTexturedQuad({0, 0, 4, 4}, {0, 0, 4, 4}, 40, 20);
    std::vector<uint32_t> frame = ReadFrame();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(At(frame, 2 * x + 1, 2 * y + 1), Texel(x, y)) << x << "," << y;
            EXPECT_EQ(At(frame, 40 + x, 20 + y), Texel(x, y)) << x << "," << y;
        }
}

// Dest edges outside the clip move onto it, the texel edges following in proportion.
TEST_F(TexturedTest, ClippedQuadsCutTheirTexelsInProportion) {
    // The clip cuts the left half of an 8 pixel wide quad, so the left texel edge moves from 0 to
    // 4 / 8 x 4 = 2. Pixel 4 then shows column 2. Without that move the whole texture would be
    // squeezed into the remaining half.
    DrawTexturedQuadClipped({0, 0, 8, 8}, {0, 0, 4, 4}, {4, 0, 8, 8});
    std::vector<uint32_t> frame = ReadFrame();
    SLitBox b = Lit(frame);
    EXPECT_EQ(b.left, 4);
    EXPECT_EQ(b.right, 7);
    EXPECT_EQ(At(frame, 4, 0), Texel(2, 0));
    EXPECT_EQ(At(frame, 7, 7), Texel(3, 3));
    DrawTexturedQuadClipped({0, 0, 8, 8}, {0, 0, 4, 4}, {8, 0, 16, 8});
    EXPECT_EQ(Lit(ReadFrame()).count, 0) << "no overlap";

    // The same rule along y with float edges: the clip starts at half the height, so row 4 shows
    // texel row 2.
    DrawTexturedQuadFloatClipped(0.0f, 0.0f, 8.0f, 8.0f, {0, 0, 4, 4}, {0, 4, 8, 8});
    frame = ReadFrame();
    b = Lit(frame);
    EXPECT_EQ(b.top, 4);
    EXPECT_EQ(b.bottom, 7);
    EXPECT_EQ(At(frame, 0, 4), Texel(0, 2));
}

TEST_F(TexturedTest, BlitsClipAndMirror) {
    // A 4 x 4 picture at (30, 30) loses its first two columns and rows to the clip. That leaves 2
    // x 2 pixels, the first of which shows texel (2, 2).
    BlitTexturedRect(30, 30, 4, 4, {32, 32, 64, 64});
    std::vector<uint32_t> frame = ReadFrame();
    SLitBox b = Lit(frame);
    EXPECT_EQ(b.left, 32);
    EXPECT_EQ(b.top, 32);
    EXPECT_EQ(b.count, 4);
    EXPECT_EQ(At(frame, 32, 32), Texel(2, 2));

    struct SCase {
        uint32_t flags;
        // 0x10 swaps left and right, 0x20 top and bottom, 0x30 both. With 0x4000 the first pixel
        // shows texel (1, 1) in place of (0, 0).
        int u00, v00;  // the texel drawn at the picture's top-left pixel
    } cases[] = {{0, 0, 0}, {0x10, 3, 0}, {0x20, 0, 3}, {0x30, 3, 3}, {0x4000, 1, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        BlitTexturedRectFlags(10, 10, 4, 4, m_screen, CPosition(), c.flags, 0, 0);
        frame = ReadFrame();
        EXPECT_EQ(At(frame, 10, 10), Texel(c.u00, c.v00));
        // Checking a second corner tells mirroring on both axes from a mere shift: three pixels to
        // the right the column has run back from 3 to 0 while the row is still 3.
        if (c.flags == 0x30) {
            EXPECT_EQ(At(frame, 13, 10), Texel(0, 3));
        }
    }
    // The texel rectangle moves by the origin after mirroring: the lower right 2 x 2 of the
    // texture, mirrored, at an offset.
    BlitTexturedRectFlags(0, 0, 2, 2, m_screen, P(2, 2), 0x10, 20, 30);
    frame = ReadFrame();
    // The origin selects columns 2 and 3 and rows 2 and 3. Mirroring swaps the columns only, so
    // the top-left pixel shows (3, 2) and the bottom-right one (2, 3).
    EXPECT_EQ(At(frame, 20, 30), Texel(3, 2));
    EXPECT_EQ(At(frame, 21, 31), Texel(2, 3));
}

TEST(ClipLineToRect, Cases) {
    // Unlike the fills, the line clip includes its right and bottom edges: a line running along x
    // = 20 is visible, and ends may come to rest on 20.
    const CRectangle clip{10, 10, 20, 20};
    struct SCase {
        const char* what;
        int x0, y0, x1, y1;
        bool visible;
        // The end points after clipping, in the direction of the input. From (12, 30) to (18, 0),
        // y = 20 is a third of the way, giving x = 12 + 6 / 3 = 14, and y = 10 two thirds, giving
        // 16. A line that meets only a corner shrinks to a single point and still counts as
        // visible.
        int rx0, ry0, rx1, ry1;
    } cases[] = {
        {"inside", 12, 12, 18, 15, true, 12, 12, 18, 15},
        {"across the left edge", 0, 15, 15, 15, true, 10, 15, 15, 15},
        {"across both sides", 0, 12, 30, 12, true, 10, 12, 20, 12},
        {"touching the right edge", 20, 5, 20, 25, true, 20, 10, 20, 20},
        {"touching at a corner", 0, 10, 10, 10, true, 10, 10, 10, 10},
        {"wholly above", 0, 5, 30, 5, false, 0, 0, 0, 0},
        {"wholly left, slanted", 0, 0, 9, 30, false, 0, 0, 0, 0},
        {"diagonal through", 5, 5, 25, 25, true, 10, 10, 20, 20},
        {"through the top and the bottom", 12, 30, 18, 0, true, 14, 20, 16, 10},
        {"through a corner only", 15, 30, 25, 10, true, 20, 20, 20, 20},
    };
    for (const SCase& c : cases) {
        // The function rewrites its end points in place, so each case works on copies and the
        // table keeps its input.
        int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        EXPECT_EQ(ClipLineToRect(x0, y0, x1, y1, clip), c.visible) << c.what;
        // When the line is rejected only the return value is checked; the zeros in the table are
        // fillers and say nothing about the coordinates left behind.
        if (!c.visible) continue;
        EXPECT_EQ(x0, c.rx0) << c.what;
        EXPECT_EQ(y0, c.ry0) << c.what;
        EXPECT_EQ(x1, c.rx1) << c.what;
        EXPECT_EQ(y1, c.ry1) << c.what;
    }
}

TEST_F(DrawTest, LinesAndOutlinesStayInsideTheClip) {
    m_display.DrawLine(0, 10, 63, 10, {20, 0, 40, 63}, Rgba(255, 0, 0, 255));
    std::vector<uint32_t> frame = ReadFrame();
    SLitBox b = Lit(frame);
    // The line runs along y = 10, the border between pixel rows 9 and 10, so either row may light
    // up. The ends at 20 and 40 get one pixel of slack for the same reason.
    EXPECT_GE(b.left, 19);
    EXPECT_LE(b.right, 41);
    EXPECT_GE(b.top, 9);
    EXPECT_LE(b.bottom, 10);
    EXPECT_TRUE(IsLit(At(frame, 30, 9)) || IsLit(At(frame, 30, 10)));

    // The outline of a square, moved by the offset, opaque whatever the colour's alpha.
    const CPosition square[4] = {P(15, 15), P(35, 15), P(35, 35), P(15, 35)};
    // The offset is subtracted, whereas DrawTexturedQuad adds its own: corners at 15 and 35 with
    // an offset of 5 land on 10 and 30.
    m_display.DrawPolygonOutline(square, 4, m_screen, Rgba(0, 255, 0, 0), P(5, 5));
    frame = ReadFrame();
    b = Lit(frame);
    EXPECT_NEAR(b.left, 10, 1);
    EXPECT_NEAR(b.right, 30, 1);
    EXPECT_NEAR(b.top, 10, 1);
    EXPECT_NEAR(b.bottom, 30, 1);
    EXPECT_FALSE(IsLit(At(frame, 20, 20)));
    // The row comes from the measured box because the outline may fall one pixel to either side of
    // y = 10.
    EXPECT_EQ(G(At(frame, 20, b.top)), 255);
    // Zero points are valid input and draw nothing.
    m_display.DrawPolygonOutline(square, 0, m_screen, Rgba(0, 255, 0), P(0, 0));
    EXPECT_EQ(Lit(ReadFrame()).count, 0);
}

TEST_F(DrawTest, ConvexFillDarkensAndFansItsPoints) {
    m_display.FillRectOpaque(Rgba(128, 128, 128), m_screen);
    const CPosition square[4] = {P(10, 10), P(30, 10), P(30, 30), P(10, 30)};
    m_display.FillConvexPolygon(square, 4, Rgba(0, 0, 0), P(0, 0));
    std::vector<uint32_t> frame = ReadFrame();
    // Black adds nothing, so grey 128 keeps three quarters: 128 x 3 / 4 = 96. The point outside
    // the square must stay at 128.
    EXPECT_NEAR(R(At(frame, 20, 20)), 96, 2);  // destination x (source + 1 - 1/4)
    EXPECT_EQ(R(At(frame, 40, 40)), 128);

    std::vector<CPosition> circle;
    // The points walk along a grid seven wide and form no outline. That is enough here, since only
    // their number counts and no pixel is read.
    for (int i = 0; i < 172; ++i) circle.push_back(P(32 + i % 7, 32 + i / 7));
    const int before = Vertices();
    m_display.FillConvexPolygon(circle.data(), 172, Rgba(0, 0, 0), P(0, 0));
    // A fan over n points has n - 2 triangles: 170 x 3 = 510 vertices, so none of the 172 points
    // was dropped.
    EXPECT_EQ(Vertices() - before, 510);
}

// Steps by the mean radius in window pixels: above 50 nine degrees, above 20 twelve, at most 10
// twenty-four, else eighteen. An ellipse is a thick soft ring: 18 vertices a step.
TEST_F(DrawTest, ArcStepsFollowTheMeanRadius) {
    struct SCase {
        // The radii sit on both sides of each limit: 10 and 11, 20 and 21, 50 and 51. The pair
        // (12, 18) has a mean of 15 and takes 18 degrees, the same as a circle of 15.
        int rx, ry, step;
    } cases[] = {{15, 15, 18}, {10, 10, 24}, {11, 11, 18}, {20, 20, 18}, {21, 21, 12},
                 {50, 50, 12}, {51, 51, 9},  {12, 18, 18}, {60, 60, 9}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << "," << c.ry);
        const int before = Vertices();
        m_display.DrawEllipse(P(32, 32), c.rx, c.ry, Rgba(255, 0, 0));
        // A radius of 15 takes 360 / 18 = 20 steps and sends 360 vertices; a radius of 51 takes 40
        // steps and sends 720.
        EXPECT_EQ(Vertices() - before, 360 / c.step * 18);
        RenderPresent();
    }
    // The radius counts in window pixels: 10 logical units are 20 pixels.
    HalfLogical();
    const int before = Vertices();
    m_display.DrawEllipse(P(16, 16), 10, 10, Rgba(255, 0, 0));
    // Twenty pixels fall in the 18 degree range, so there are 20 steps. Judged by its 10 logical
    // units the ellipse would take 24 degrees and only 15 steps.
    EXPECT_EQ(Vertices() - before, 20 * 18);
    RenderPresent();

    // A fixed step: twelve degrees, thin below width 2.5, and two strokes towards the centre.
    HalfLogical();
    const int start = Vertices();
    CDisplayMode::DrawArc(0, 60, P(16, 16), 10, 10, Rgba(255, 0, 0), true, 1.5f, 0);
    // Sixty degrees make five steps of 12 vertices, 60 in all, and the two strokes add 24.
    EXPECT_EQ(Vertices() - start, 5 * 12 + 2 * 12);
}

TEST_F(DrawTest, EllipsesDrawTheirRing) {
    m_display.DrawEllipse(P(32, 32), 20, 12, Rgba(255, 0, 0));
    std::vector<uint32_t> frame = ReadFrame();
    // With radii 20 and 12 around (32, 32) the ring passes x = 12 and 52 and y = 20. The centre
    // and a point four pixels beyond the right end must stay dark.
    EXPECT_GT(R(At(frame, 52, 32)), 100);
    EXPECT_GT(R(At(frame, 32, 20)), 100);
    EXPECT_GT(R(At(frame, 12, 32)), 100);
    EXPECT_FALSE(IsLit(At(frame, 32, 32)));
    EXPECT_FALSE(IsLit(At(frame, 56, 32)));

    const int before = Vertices();
    m_display.DrawEllipseAt(P(32, 32), P(20, 12), Rgba(0, 255, 0, 0));
    // That is 216 vertices, against the 360 that DrawEllipse needs for the same radii, whose mean
    // of 16 gives 20 steps of 18. The two calls build their rings differently.
    EXPECT_EQ(Vertices() - before, 18 * 12);
    frame = ReadFrame();
    // Opaque on its middle line, fading to both edges.
    EXPECT_GT(G(At(frame, 32, 43)), 60);
    EXPECT_FALSE(IsLit(At(frame, 32, 32)));
    EXPECT_FALSE(IsLit(At(frame, 32, 47)));

    // The ellipse relative to the clip rectangle's corner.
    m_display.SetClipRect({20, 10, 60, 60});
    // The clip rectangle's corner (20, 10) is added to (12, 22), which puts the centre at (32, 32)
    // again, so the ring can be probed where the first ellipse was.
    m_display.DrawEllipseRelative(P(12, 22), P(20, 12), Rgba(255, 0, 0));
    frame = ReadFrame();
    EXPECT_GT(R(At(frame, 52, 32)), 100);
    EXPECT_FALSE(IsLit(At(frame, 32, 32)));
}

TEST_F(DrawTest, MarkersAreFourArcs) {
    // The masks write 0 and 1, so an entry that still holds 9 was not touched.
    uint8_t bytes[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(CDisplayMode::RasterizeCircleMask(2, 2, bytes), 2);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(CDisplayMode::RasterizeCircleMask(3, 1, bytes), 3);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 9);
    // The span covers two bytes while the mask needs 29 entries. The return value is the size
    // needed, not the number written, so a caller can compare it with its buffer.
    EXPECT_EQ(CDisplayMode::RasterizeCircleMask(40, 40, std::span<uint8_t>(bytes, 2)), 29) << "counts past the buffer";
    EXPECT_EQ(bytes[2], 1) << "and writes only into it";

    SSelectionMarker marker;
    marker.x = 32;
    marker.y = 32;
    marker.halfWidth = 20;
    marker.halfHeight = 14;
    marker.extraWidth = 2;
    int before = Vertices();
    m_display.DrawSelectionMarker(marker, Rgba(0, 255, 0));
    // Each arc costs the same as the 60 degree arc with strokes in ArcStepsFollowTheMeanRadius, 60
    // + 24 = 84 vertices, so four make 336.
    EXPECT_EQ(Vertices() - before, 4 * (5 * 12 + 2 * 12));
    EXPECT_GT(Lit(ReadFrame()).count, 20);

    before = Vertices();
    DrawPulsingMarker(32, 32, 12, 8, Rgba(0, 255, 0));
    EXPECT_EQ(Vertices() - before, 4 * (5 * 12 + 2 * 12));
}

TEST_F(DrawTest, WideLinesHaveCapsMarginsAndDashes) {
    SWideLineRequest q;
    q.startX = 10;
    q.startY = 30;
    q.endX = 50;
    q.endY = 30;
    q.clip = m_screen;
    q.colour = Rgba(255, 0, 0, 0);
    q.halfWidth = 3.0f;
    int before = Vertices();
    m_display.DrawWideLine(q);
    EXPECT_EQ(Vertices() - before, 9);  // one strip of 8 and the point after it
    std::vector<uint32_t> frame = ReadFrame();
    // 0xAA is 170, two thirds of 255: the line is drawn at a fixed strength even though the
    // colour's alpha is 0.
    EXPECT_NEAR(R(At(frame, 30, 30)), 0xAA, 2);
    EXPECT_NEAR(R(At(frame, 8, 30)), 0xAA, 2) << "the start cap reaches a half-width behind";
    EXPECT_NEAR(R(At(frame, 51, 30)), 0xAA, 2) << "the end cap a half-width beyond";
    // With a half-width of 3 the start cap ends at x = 7 and the body at y = 33, so these points
    // lie just outside.
    EXPECT_FALSE(IsLit(At(frame, 5, 30)));
    EXPECT_FALSE(IsLit(At(frame, 30, 35)));
    EXPECT_FALSE(IsLit(At(frame, 0, 0)));

    // The margins pull the ends in to 15 and 45, and the caps then reach 12 and 48. Hence 10 and
    // 49 are dark while 13 is lit.
    q.startMargin = 5.0f;
    q.endMargin = 5.0f;
    m_display.DrawWideLine(q);
    frame = ReadFrame();
    EXPECT_FALSE(IsLit(At(frame, 10, 30)));
    EXPECT_TRUE(IsLit(At(frame, 13, 30)));
    EXPECT_FALSE(IsLit(At(frame, 49, 30)));

    // The margins add up to 45 on a line of 40, so no length remains and no vertices may be sent.
    q.startMargin = 25.0f;
    q.endMargin = 20.0f;
    before = Vertices();
    m_display.DrawWideLine(q);
    EXPECT_EQ(Vertices(), before) << "shorter than its margins";

    // Dashes of 6 with gaps of 6 over 40: three dashes, the closing one textured, which needs
    // the circle picture.
    q.startMargin = q.endMargin = 0.0f;
    q.dashLength = 6.0f;
    q.gapLength = 6.0f;
    q.halfWidth = 1.0f;
    before = Vertices();
    m_display.DrawWideLine(q);
    // Dashes start every 12 units, from x = 10 and x = 22, each with a cap of 1 at its ends. So 13
    // and 25 are lit and 19 lies in the gap. Without the circle picture the closing piece is left
    // out, and 27 vertices remain.
    EXPECT_EQ(Vertices() - before, 3 * 9);
    frame = ReadFrame();
    EXPECT_TRUE(IsLit(At(frame, 13, 30)));
    EXPECT_FALSE(IsLit(At(frame, 19, 30))) << "a gap between the caps";
    EXPECT_TRUE(IsLit(At(frame, 25, 30)));
    // Any picture will do here, as only the vertex count is compared: the closing dash now adds
    // its nine.
    m_display.m_nCircleTexture = MakeTexture(32, 32, std::vector<uint32_t>(32 * 32, Rgba(255, 255, 255)));
    before = Vertices();
    m_display.DrawWideLine(q);
    EXPECT_EQ(Vertices() - before, 4 * 9);

    // Dashes that would take more than half the line make it solid.
    q.dashLength = 25.0f;
    // A dash of 25 exceeds half of the 40 units, so the dash settings are ignored and a single
    // strip is sent.
    q.gapLength = 1.0f;
    q.textured = true;
    before = Vertices();
    m_display.DrawWideLine(q);
    EXPECT_EQ(Vertices() - before, 9);

    // A textured line without the circle picture draws nothing.
    m_display.m_nCircleTexture = 0;
    before = Vertices();
    m_display.DrawWideLine(q);
    EXPECT_EQ(Vertices(), before);

    const CPosition path[3] = {P(5, 5), P(30, 5), P(30, 40)};
    before = Vertices();
    m_display.DrawWidePolyline(m_screen, path, 3, Rgba(0, 0, 255), 2.0f);
    // Three points make two segments, each sent as a strip of its own with nine vertices.
    EXPECT_EQ(Vertices() - before, 2 * 9);
    frame = ReadFrame();
    EXPECT_TRUE(IsLit(At(frame, 15, 5)));
    EXPECT_TRUE(IsLit(At(frame, 30, 20)));
}

// The circle picture gives a textured line round ends: its caps map the picture's left and right
// halves, its body the middle column.
TEST_F(DrawTest, TexturedWideLinesGetRoundEnds) {
    std::vector<uint32_t> circle;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Distances run from the middle of a texel to the centre of the picture at 16. The
            // square of the radius is 256, so a corner texel at 15.5 both ways, about 480, is
            // transparent.
            const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
            circle.push_back(dx * dx + dy * dy < 256.0f ? Rgba(255, 255, 255, 255) : Rgba(0, 0, 0, 0));
        }
    m_display.m_nCircleTexture = MakeTexture(32, 32, circle);
    SWideLineRequest q;
    q.startX = 20;
    q.startY = 30;
    q.endX = 44;
    q.endY = 30;
    q.clip = m_screen;
    q.colour = Rgba(255, 255, 255, 0);
    q.halfWidth = 8.0f;
    q.textured = true;
    m_display.DrawWideLine(q);
    const std::vector<uint32_t> frame = ReadFrame();
    EXPECT_TRUE(IsLit(At(frame, 32, 30)));
    EXPECT_TRUE(IsLit(At(frame, 32, 23)));
    EXPECT_TRUE(IsLit(At(frame, 14, 30)));
    // The start cap spans x from 12 to 20 around the line's end at (20, 30). This pixel's middle
    // is 6.5 away on both axes, 84.5 in squares against 8 x 8 = 64, so a square cap would light it
    // and a round one must not.
    EXPECT_FALSE(IsLit(At(frame, 13, 23))) << "the start cap's corner is outside the circle";
    EXPECT_FALSE(IsLit(At(frame, 50, 37))) << "and so is the end cap's";
    EXPECT_TRUE(IsLit(At(frame, 50, 30)));
}

// A polygon filled into the scratch area reserved for a rectangle, drawn from there and read
// back: pixel for pixel what the software fill writes into memory.
TEST_F(DrawTest, PolygonFillsOfTheScratchAreaReadBackPixelForPixel) {
    constexpr uint32_t kNearest = 1u << 27;
    const CRectangle rect{0, 0, 16, 16};
    // Monotone in y, as the chain fill needs.
    const SFillPoint points[5] = {{1, 0}, {14, 3}, {11, 15}, {4, 13}, {0, 6}};
    // PackColor turns the colour into the layout of the scratch pixels. The top byte is then set
    // so that the fill is opaque.
    const uint32_t red = m_display.PackColor(0x0000FF) | 0xFF000000u;
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured);
        // The area must be reserved before the fill, which takes no target of its own. Reserving
        // also sets m_rClip to the rectangle.
        ASSERT_NE(m_display.AllocScratchForRect(rect, kNearest), nullptr);
        EXPECT_EQ(m_display.m_rClip.right, 16);
        CPolygon polygon;
        polygon.Set(points, 5);
        ASSERT_TRUE(m_display.FillPolygon(polygon, rect, red, kFillSolid | kNearest, CPosition(), textured));
        RenderSetColor(Rgba(255, 255, 255));
        // No texture is bound here: the blit shows the one left bound by the fill. Drawing at (8,
        // 8) keeps the picture clear of the window's edges.
        BlitTexturedRect(8, 8, 16, 16, m_screen);
        const std::vector<uint32_t> frame = ReadFrame();

        std::vector<uint32_t> expected(16 * 16, 0);
        CPolygon reference;
        reference.Set(points, 5);
        // The reference runs the same kind of fill into plain memory. Its row length is 64 bytes,
        // 16 pixels of 4 bytes, and colour 1 over a zeroed buffer makes any nonzero entry an
        // inside pixel.
        if (textured) reference.FillTextured(reinterpret_cast<uint8_t*>(expected.data()), 64, rect, 1, kFillSolid, CPosition());
        else reference.FillSimple(reinterpret_cast<uint8_t*>(expected.data()), 64, rect, 1, kFillSolid, CPosition());
        int filled = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool inside = expected[size_t(y * 16 + x)] != 0;
                filled += inside;
                EXPECT_EQ(At(frame, 8 + x, 8 + y), inside ? Rgba(255, 0, 0) : Rgba(0, 0, 0)) << x << "," << y;
            }
        // Two empty results would also agree pixel for pixel, so the polygon must cover a fair
        // part of the 256 pixels.
        EXPECT_GT(filled, 60);
    }
}

// The alpha of a rectangle of the last scratch area is halved, mirrored as the flags say.
TEST_F(DrawTest, SpanFillsHalveTheAlphaOfARectangle) {
    constexpr uint32_t kNearest = 1u << 27;
    const CRectangle rect{0, 0, 16, 8};
    // The polygon fill includes its last column and row: corners at 15 and 7 cover all 16 x 8
    // pixels, which is what lets the loop expect 255 everywhere outside the halved block.
    const SFillPoint all[4] = {{0, 0}, {15, 0}, {15, 7}, {0, 7}};
    const uint32_t white = 0xFFFFFFFFu;
    // The right and bottom edges count as inside here, so this block is 4 wide and 3 high.
    const CRectangle part{1, 1, 4, 3};
    struct SCase {
        uint32_t flags;
        // Mirrored in a 16 x 8 area, columns 1 to 4 become 11 to 14, since 15 - 4 = 11, and rows 1
        // to 3 become 4 to 6, since 7 - 3 = 4.
        int x0, y0;  // where the halved block's top-left lands
    } cases[] = {{0, 1, 1}, {0x10, 11, 1}, {0x20, 1, 4}, {0x30, 11, 4}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_NE(m_display.AllocScratchForRect(rect, kNearest), nullptr);
        CPolygon polygon;
        polygon.Set(all, 4);
        ASSERT_TRUE(m_display.FillPolygon(polygon, rect, white, kFillSolid | kNearest, CPosition(), false));
        m_display.FillPolygonSpans(c.flags | kNearest, &part, CPosition());
        // A null rectangle must change nothing. If it halved the whole area, the pixels outside
        // the block would read 127.
        m_display.FillPolygonSpans(kNearest, nullptr, CPosition());
        RenderSetColor(Rgba(255, 255, 255));
        RenderEnable(kRenderBlend);
        // Blending white over black turns the alpha into brightness, so a halved alpha of 127
        // reads back as grey 127.
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        BlitTexturedRect(0, 0, 16, 8, m_screen);
        RenderDisable(kRenderBlend);
        const std::vector<uint32_t> frame = ReadFrame();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool halved = x >= c.x0 && x <= c.x0 + 3 && y >= c.y0 && y <= c.y0 + 2;
                EXPECT_NEAR(R(At(frame, x, y)), halved ? 127 : 255, 1) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace test
