// The drawing primitives: rectangles, textured rectangles, clipped lines, polygons, wide lines,
// arcs and selection markers.
#include <SDL_timer.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/types/rectangle.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "media/video/polygon.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"

namespace {

// Degrees to radians is the one use of this constant; DrawArc works in degrees throughout and
// converts only when it calls sin and cos.
constexpr float kPi = 3.14159265f;
// Bit 27 of a polygon fill's flags selects nearest filtering, and through it which of the two
// scratch textures receives the fill. The fill functions and FitToScratch must agree on that
// choice.
constexpr uint32_t kNearestScratchFlag = 1u << 27;

float Radians(float degrees) { return degrees * (kPi / 180.0f); }

// Window pixels for the life of the object: the window projection, then the state as it was.
class CWindowPixels {
public:
    CWindowPixels() {
        RenderPushState();
        RenderSetScreenProjection();
    }
    // Undoes the constructor in reverse order. Because it runs at scope end, early returns in the
    // drawing code cannot leave the window projection in force.
    ~CWindowPixels() {
        RenderResetProjection();
        RenderPopState();
    }
    CWindowPixels(const CWindowPixels&) = delete;
    CWindowPixels& operator=(const CWindowPixels&) = delete;
};

// Adding one half before the cut rounds a positive value to the nearest pixel: 10.6 becomes 11 and
// 10.4 becomes 10.
int ToWindowX(int v) { return int(RenderGetScaleX(float(v)) + 0.5f); }
int ToWindowY(int v) { return int(RenderGetScaleY(float(v)) + 0.5f); }

// Converts the four edges rather than a corner and a size, so two logical rectangles that share an
// edge still share it in window pixels, with no gap or overlap from rounding.
CRectangle ToWindow(const CRectangle& r) {
    CRectangle out;
    out.left = ToWindowX(r.left);
    out.right = ToWindowX(r.right);
    out.top = ToWindowY(r.top);
    out.bottom = ToWindowY(r.bottom);
    return out;
}

// Ordinary transparency: the source counts by its alpha and the background by the rest. Blending
// stays enabled afterwards, so a caller that needs it off must disable it.
void Blended() {
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
}

void Vertex(const SPointF& p) { RenderVertexF(p.x, p.y); }

// The colour has to be set before the vertex is issued, as each vertex takes the colour current at
// that moment. Different colours at the corners are what produces the soft edges in DrawSoftQuad.
void ColouredVertex(const SPointF& p, uint32_t colour) {
    RenderSetColor(colour);
    RenderVertexF(p.x, p.y);
}

SPointF Midpoint(const SPointF& a, const SPointF& b) { return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; }

// The coordinates are passed by value, so clipping changes only these copies. A line wholly
// outside returns before any render state is touched.
void Line(int x0, int y0, int x1, int y1, const CRectangle& clip, uint32_t colour) {
    if (!ClipLineToRect(x0, y0, x1, y1, clip)) return;
    RenderDisable(kRenderTexture2D);
    Blended();
    RenderSetColor(colour);
    RenderBegin(kRenderLines);
    RenderVertex(x0, y0);
    RenderVertex(x1, y1);
    RenderEnd();
}

// The room the scratch texture has from the last area handed out; a fill must stay inside it.
CRectangle FitToScratch(CRectangle clip, int filter) {
    const SScratchTexture& s = RenderActiveBackend().Scratch(filter == kRenderLinear ? 1 : 0);
    clip.right = std::min<int64_t>(clip.right, int64_t(clip.left) + s.width - s.areaX);
    clip.bottom = std::min<int64_t>(clip.bottom, int64_t(clip.top) + s.height - s.areaY);
    return clip;
}

}  // namespace

// ---- rectangles ----

void DrawFilledRectangle(const CRectangle& rect, const CRectangle& clip) {
    if (rect.left > clip.right || rect.right < clip.left || rect.top > clip.bottom || rect.bottom < clip.top) return;
    const int l = std::max(rect.left, clip.left), r = std::min(rect.right, clip.right);
    const int t = std::max(rect.top, clip.top), b = std::min(rect.bottom, clip.bottom);
    RenderBegin(kRenderTriangles);
    RenderVertex(l, t);
    RenderVertex(l, b);
    RenderVertex(r, t);
    RenderVertex(r, t);
    RenderVertex(l, b);
    RenderVertex(r, b);
    RenderEnd();
}

// Both rectangles are converted before they are intersected, so the cut falls on whole window
// pixels. The guard object must be created first, since the state changes below are undone when it
// goes out of scope.
void DrawClippedRectangle(const CRectangle& rect, const CRectangle& clip, uint32_t colour) {
    CWindowPixels pixels;
    RenderDisable(kRenderTexture2D);
    Blended();
    RenderSetColor(colour);
    DrawFilledRectangle(ToWindow(rect), ToWindow(clip));
}

// Passing rect as its own clip means nothing is cut. The alpha byte is forced to 255, whatever the
// caller put there, but the blend switch is left as it is.
void CDisplayMode::FillRectOpaque(uint32_t colour, const CRectangle& rect) {
    RenderDisable(kRenderTexture2D);
    RenderSetColor(colour | 0xFF000000u);
    DrawFilledRectangle(rect, rect);
}

void CDisplayMode::DrawFadeOverlay(const CRectangle& rect) {
    RenderDisable(kRenderTexture2D);
    Blended();
    // A fade length of zero would divide by zero, so it counts as one step.
    const float length = g_nFadeLength != 0 ? float(g_nFadeLength) : 1.0f;
    // Opacity falls as the step count grows. With a length of 20 and step 5 it is 0.75, which
    // gives an alpha byte of 191; from step 20 on the clamp holds it at 0.
    const float opacity = std::clamp(1.0f - float(m_nFadeStep) / length, 0.0f, 1.0f);
    RenderSetColor(TranslateColor(0) | uint32_t(opacity * 255.0f) << 24);
    DrawFilledRectangle(rect, rect);
}

void CDisplayMode::ClearToBlack() {
    CRectangle screen;
    screen.right = g_nLogicalWidth;
    screen.bottom = g_nLogicalHeight;
    DrawClippedRectangle(screen, screen, 0xFF000000u);
}

// Converting to window pixels first makes the frame one window pixel thick at every scale;
// DrawRectOutline called directly gives one unit of the current projection instead.
void CDisplayMode::DrawRectangle(const CRectangle& rect, uint32_t colour) {
    CWindowPixels pixels;
    DrawRectOutline(ToWindow(rect), colour);
}

void CDisplayMode::DrawRectOutline(const CRectangle& rect, uint32_t colour) {
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    RenderDisable(kRenderTexture2D);
    Blended();
    RenderSetColor(colour | 0xFF000000u);
    RenderBegin(kRenderTriangleStrip);
    // Ten strip points make eight triangles that run round the frame between the outer edge and a
    // line one unit further in. For 0,0 to 10,5 the strip starts (0,0), (0,5), (1,4), (10,5). The
    // last two points, (1,1) and (1,4), close the left side, which the first triangle covers only
    // in part. Changing the order would cut across the interior.
    const int xs[10] = {l, l, l + 1, r, r - 1, r, r - 1, l, l + 1, l + 1};
    const int ys[10] = {t, b, b - 1, b, b - 1, t, t + 1, t, t + 1, b - 1};
    for (int i = 0; i < 10; ++i) RenderVertex(xs[i], ys[i]);
    RenderEnd();
    // Blending is switched off here, not restored to what it was, so later blended drawing must
    // enable it again.
    RenderDisable(kRenderBlend);
}

// ---- textured rectangles ----

void DrawTexturedQuad(const CRectangle& d, const CRectangle& t, int offsetX, int offsetY) {
    auto v = [&](int x, int y, int u, int w) {
        RenderSetTexCoord(u, w);
        RenderVertexF(float(x + offsetX), float(y + offsetY));
    };
    RenderBegin(kRenderTriangles);
    v(d.left, d.top, t.left, t.top);
    v(d.left, d.bottom, t.left, t.bottom);
    v(d.right, d.top, t.right, t.top);
    v(d.right, d.top, t.right, t.top);
    v(d.left, d.bottom, t.left, t.bottom);
    v(d.right, d.bottom, t.right, t.bottom);
    RenderEnd();
}

void DrawTexturedQuadClipped(const CRectangle& destination, const CRectangle& texels, const CRectangle& clip) {
    CRectangle d = destination, t = texels;
    // Here touching edges count as outside, unlike in DrawFilledRectangle, since a picture with no
    // width or height inside the clip has nothing to show.
    if (d.right <= clip.left || d.left >= clip.right || d.bottom <= clip.top || d.top >= clip.bottom) return;
    // Empty or reversed destinations leave here, which keeps dw and dh positive for the divisions
    // below.
    if (d.right <= d.left || d.bottom <= d.top) return;
    // The sizes are taken once, before any edge moves, so cutting one side does not change the
    // proportion used for the opposite side. The 64-bit type leaves room for the products.
    const int64_t dw = int64_t(d.right) - d.left, dh = int64_t(d.bottom) - d.top;
    const int64_t tw = int64_t(t.right) - t.left, th = int64_t(t.bottom) - t.top;
    if (d.left < clip.left) {
        // For a destination 0 to 100 showing texels 0 to 50 and a clip starting at 20, the left
        // texel edge moves by 20 * 50 / 100 = 10. With mirrored texels tw is negative and the edge
        // moves the other way, as it should.
        t.left += int32_t((int64_t(clip.left) - d.left) * tw / dw);
        d.left = clip.left;
    }
    if (d.right > clip.right) {
        t.right -= int32_t((int64_t(d.right) - clip.right) * tw / dw);
        d.right = clip.right;
    }
    if (d.top < clip.top) {
        t.top += int32_t((int64_t(clip.top) - d.top) * th / dh);
        d.top = clip.top;
    }
    if (d.bottom > clip.bottom) {
        t.bottom -= int32_t((int64_t(d.bottom) - clip.bottom) * th / dh);
        d.bottom = clip.bottom;
    }
    DrawTexturedQuad(d, t);
}

namespace {

// The part of the w x h picture at (x, y) inside the clip, and its texels; false when none.
bool ClipPicture(int x, int y, int w, int h, const CRectangle& clip, CRectangle& dest, CRectangle& texels) {
    dest.left = std::max(x, clip.left);
    dest.top = std::max(y, clip.top);
    dest.right = std::min(x + w, clip.right);
    dest.bottom = std::min(y + h, clip.bottom);
    if (dest.right <= dest.left || dest.bottom <= dest.top) return false;
    texels = {dest.left - x, dest.top - y, dest.right - x, dest.bottom - y};
    return true;
}

}  // namespace

void BlitTexturedRect(int x, int y, int width, int height, const CRectangle& clip) {
    CRectangle dest, texels;
    if (ClipPicture(x, y, width, height, clip, dest, texels)) DrawTexturedQuad(dest, texels);
}

// The clip is applied to the unshifted position; offsetX and offsetY move the result afterwards
// and are not clipped again.
void BlitTexturedRectFlags(int x, int y, int width, int height, const CRectangle& clip, const CPosition& texelOrigin,
                           uint32_t flags, int offsetX, int offsetY) {
    CRectangle dest, t;
    if (!ClipPicture(x, y, width, height, clip, dest, t)) return;
    // Mirroring happens after clipping and before the origin is added, because it is relative to
    // the picture itself. In a width of 40, visible texels 15 to 40 become 25 to 0: the left edge
    // now has the larger value, so the picture is read backwards.
    if (flags & 0x20) {
        t.top = height - t.top;
        t.bottom = height - t.bottom;
    }
    if (flags & 0x10) {
        t.left = width - t.left;
        t.right = width - t.right;
    }
    if (flags & 0x4000) {
        ++t.left;
        ++t.top;
        ++t.right;
        ++t.bottom;
    }
    t.left += texelOrigin.x;
    t.right += texelOrigin.x;
    t.top += texelOrigin.y;
    t.bottom += texelOrigin.y;
    DrawTexturedQuad(dest, t, offsetX, offsetY);
}

void DrawTexturedQuadFloat(float x0, float y0, float x1, float y1, const CRectangle& t) {
    auto v = [](float x, float y, int u, int w) {
        RenderSetTexCoord(u, w);
        RenderVertexF(x, y);
    };
    RenderBegin(kRenderTriangles);
    v(x0, y0, t.left, t.top);
    v(x0, y1, t.left, t.bottom);
    v(x1, y0, t.right, t.top);
    v(x1, y0, t.right, t.top);
    v(x0, y1, t.left, t.bottom);
    v(x1, y1, t.right, t.bottom);
    RenderEnd();
}

void DrawTexturedQuadFloatClipped(float x0, float y0, float x1, float y1, const CRectangle& texels,
                                  const CRectangle& clip) {
    const float cl = float(clip.left), cr = float(clip.right), ct = float(clip.top), cb = float(clip.bottom);
    if (x1 <= cl || x0 >= cr || y1 <= ct || y0 >= cb || x1 <= x0 || y1 <= y0) return;
    CRectangle t = texels;
    const float dw = x1 - x0, dh = y1 - y0;
    const float tw = float(t.right - t.left), th = float(t.bottom - t.top);
    if (x0 < cl) {
        t.left += int((cl - x0) * tw / dw);
        x0 = cl;
    }
    if (x1 > cr) {
        t.right -= int((x1 - cr) * tw / dw);
        x1 = cr;
    }
    if (y0 < ct) {
        t.top += int((ct - y0) * th / dh);
        y0 = ct;
    }
    if (y1 > cb) {
        t.bottom -= int((y1 - cb) * th / dh);
        y1 = cb;
    }
    DrawTexturedQuadFloat(x0, y0, x1, y1, t);
}

// ---- lines and polygons ----

bool ClipLineToRect(int& x0, int& y0, int& x1, int& y1, const CRectangle& clip) {
    enum : int { kAbove = 1, kBelow = 2, kRight = 4, kLeft = 8 };
    // One bit per side that the point lies beyond. At most one vertical and one horizontal bit can
    // be set together.
    auto code = [&](int x, int y) {
        int c = 0;
        if (y < clip.top) c |= kAbove;
        else if (y > clip.bottom) c |= kBelow;
        if (x > clip.right) c |= kRight;
        else if (x < clip.left) c |= kLeft;
        return c;
    };
    // Each round moves one end onto an edge; four edges per end bound the rounds.
    for (int round = 0; round < 16; ++round) {
        const int c0 = code(x0, y0), c1 = code(x1, y1);
        // No bits on either end means the line is inside. A bit common to both means that the
        // whole line lies beyond one edge.
        if ((c0 | c1) == 0) return true;
        if (c0 & c1) return false;
        const bool first = c0 != 0;
        const int c = first ? c0 : c1;
        const int64_t ax = x0, ay = y0, bx = x1, by = y1;
        int64_t x, y;
        if (c & (kAbove | kBelow)) {
            y = (c & kAbove) ? clip.top : clip.bottom;
            // The division cannot be by zero: the chosen end is beyond this edge and the other is
            // not, or the shared bit would have ended the loop, so their y values differ. The same
            // holds for x below. Example: (-10, 0) to (10, 20) against a left edge of 0 gives y =
            // 0 + 20 * 10 / 20 = 10.
            x = ax + (bx - ax) * (y - ay) / (by - ay);
        } else {
            x = (c & kRight) ? clip.right : clip.left;
            y = ay + (by - ay) * (x - ax) / (bx - ax);
        }
        if (first) {
            x0 = int(x);
            y0 = int(y);
        } else {
            x1 = int(x);
            y1 = int(y);
        }
    }
    return false;
}

void CDisplayMode::DrawLine(int x0, int y0, int x1, int y1, const CRectangle& clip, uint32_t colour) {
    Line(x0, y0, x1, y1, clip, colour);
}

void DrawPolygonEdges(const CPosition* points, int16_t count, const CRectangle& clip, uint32_t colour,
                      const CPosition& offset) {
    if (points == nullptr || count <= 0) return;
    colour |= 0xFF000000u;
    for (int i = 0; i < count; ++i) {
        const CPosition& a = points[i];
        // The remainder joins the last point back to the first. With a single point, a and b are
        // the same point.
        const CPosition& b = points[(i + 1) % count];
        Line(a.x - offset.x, a.y - offset.y, b.x - offset.x, b.y - offset.y, clip, colour);
    }
}

void CDisplayMode::DrawPolygonOutline(const CPosition* points, int16_t count, const CRectangle& clip,
                                      uint32_t colour, const CPosition& offset) {
    if (count > 0) DrawPolygonEdges(points, count, clip, colour, offset);
}

// Count is the number of indices, three to a triangle, not the number of triangles. Indices are
// not checked against the arrays, which carry no length here, so the caller must keep them in
// range.
void DrawIndexedTriangles(const uint32_t* colours, const CPosition* points, const uint16_t* indices, int count,
                          int dx, int dy) {
    if (points == nullptr || indices == nullptr || count <= 0) return;
    RenderBegin(kRenderTriangles);
    for (int i = 0; i < count; ++i) {
        const uint16_t index = indices[i];
        if (colours != nullptr) RenderSetColor(colours[index]);
        RenderVertex(points[index].x + dx, points[index].y + dy);
    }
    RenderEnd();
}

void CDisplayMode::FillConvexPolygon(const CPosition* points, int16_t count, uint32_t colour,
                                     const CPosition& offset) {
    if (points == nullptr || count < 3) return;
    std::vector<uint16_t> indices;
    indices.reserve(size_t(count - 2) * 3);
    // A fan around point 0: four points give 0,1,2 and 0,2,3. This covers the shape exactly only
    // while it is convex, or at least wholly visible from point 0.
    for (int i = 2; i < count; ++i) indices.insert(indices.end(), {0, uint16_t(i - 1), uint16_t(i)});
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    // The background is multiplied, not covered. With alpha 0x40, about 0.25, each channel becomes
    // its old value times (colour + 0.75): black dims it to three quarters, and a channel near
    // 0.25 leaves it almost unchanged.
    RenderBlendFunc(kBlendDstColor, kBlendOneMinusSrcAlpha);
    RenderSetColor((colour & 0x00FFFFFFu) | 0x40000000u);
    DrawIndexedTriangles(nullptr, points, indices.data(), int(indices.size()), -offset.x, -offset.y);
    RenderDisable(kRenderBlend);
}

bool CDisplayMode::FillPolygon(CPolygon& polygon, const CRectangle& rect, uint32_t value, uint32_t flags,
                               const CPosition& extra, bool textured) {
    // White is set so that no earlier colour tints what is drawn from the scratch texture.
    RenderSetColor(0xFFFFFFFFu);
    const int filter = (flags & kNearestScratchFlag) ? kRenderNearest : kRenderLinear;
    uint8_t* area = RenderAllocScratch(0, 0, filter);
    if (area == nullptr) return false;
    // The area has to be allocated before this line, because the remaining room is read from the
    // scratch texture's current area. A failed allocation has already returned false by now.
    const CRectangle clip = FitToScratch(rect, filter);
    const int pitch = RenderGetScratchPitch();
    return textured ? polygon.FillTextured(area, pitch, clip, value, flags, extra)
                    : polygon.FillSimple(area, pitch, clip, value, flags, extra);
}

void CDisplayMode::FillPolygonSpans(uint32_t flags, const CRectangle* rect, const CPosition& extra) {
    if (rect == nullptr) return;
    const int filter = (flags & kNearestScratchFlag) ? kRenderNearest : kRenderLinear;
    uint8_t* area = RenderAllocScratch(0, 0, filter);
    if (area == nullptr) return;
    // The rectangle becomes a four-cornered polygon, listed round its edge. Corners are stored in
    // 16 bits, so coordinates must lie between 0 and 65535.
    const SFillPoint corners[4] = {{uint16_t(rect->left), uint16_t(rect->top)},
                                   {uint16_t(rect->right), uint16_t(rect->top)},
                                   {uint16_t(rect->right), uint16_t(rect->bottom)},
                                   {uint16_t(rect->left), uint16_t(rect->bottom)}};
    CPolygon polygon;
    polygon.Set(corners, 4);
    // Bits 4 and 5 of flags are moved into bits 2 and 3 of the mode, and bit 1 is set in each
    // case. Flags of 0x20 give 2 * 4 + 2 = 10.
    const uint32_t mode = ((flags >> 4) & 3) * 4 + 2;
    polygon.FillSimple(area, RenderGetScratchPitch(), FitToScratch(m_rClip, filter), 0, mode, extra);
}

// ---- wide lines ----

void CDisplayMode::DrawWideLine(const SWideLineRequest& q) {
    int x0 = q.startX, y0 = q.startY, x1 = q.endX, y1 = q.endY;
    // Clipping comes before everything else, so length, margins and dashes are measured from the
    // clipped ends, not from the requested ones.
    if (!ClipLineToRect(x0, y0, x1, y1, q.clip)) return;
    RenderBindTexture(m_nCircleTexture);
    if (m_nCircleTexture == 0 && q.textured) return;
    const float dx = float(x1 - x0), dy = float(y1 - y0);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Margins that use up more than the line leave nothing to draw. A length of zero has no
    // direction and would divide by zero in the next step.
    if (q.startMargin + q.endMargin > length || length <= 0.0f) return;
    const SPointF u{dx / length, dy / length};
    const SPointF from{float(x0) + q.startMargin * u.x, float(y0) + q.startMargin * u.y};
    const float drawn = length - q.startMargin - q.endMargin;

    float dash = q.dashLength, gap = q.gapLength;
    int dashes = 1;
    // The line is drawn solid when the dash length is negative, when a dash takes more than half
    // of the drawn length, or when one dash and one gap do not fit.
    if (dash < 0.0f || drawn - dash < 0.0f || drawn - dash < drawn / 2.0f || drawn - dash - gap < 0.0f) {
        dash = drawn;
        gap = 0.0f;
    } else {
        // Only whole periods count: a drawn length of 100 with dash 10 and gap 5 gives 6 dashes,
        // starting at 0, 15 and so on up to 75.
        dashes = std::max(1, int(drawn / (dash + gap)));
    }

    // The alpha bits are combined, not replaced: an alpha of 0 becomes 0xAA, and 0xFF stays as it
    // is.
    RenderSetColor(q.colour | 0xAA000000u);
    Blended();
    if (!q.textured) RenderDisable(kRenderTexture2D);
    const float hw = q.halfWidth;
    // The direction turned by a right angle and scaled to the half width; adding and subtracting
    // it gives the two long sides.
    const SPointF n{-u.y * hw, u.x * hw};
    for (int i = 0; i < dashes; ++i) {
        const float at = float(i) * (dash + gap);
        const SPointF s{from.x + at * u.x, from.y + at * u.y};
        const SPointF e{s.x + dash * u.x, s.y + dash * u.y};
        // The caps reach half a width beyond each end, so a dash of 10 with half width 2 covers 14
        // units and the visible gap shrinks by 4.
        const SPointF sc{s.x - hw * u.x, s.y - hw * u.y};
        const SPointF ec{e.x + hw * u.x, e.y + hw * u.y};
        const SPointF points[8] = {{sc.x + n.x, sc.y + n.y}, {sc.x - n.x, sc.y - n.y}, {s.x + n.x, s.y + n.y},
                                   {s.x - n.x, s.y - n.y},   {e.x + n.x, e.y + n.y},   {e.x - n.x, e.y - n.y},
                                   {ec.x + n.x, ec.y + n.y}, {ec.x - n.x, ec.y - n.y}};
        // The first 16 texel columns form the start cap and the last 16 the end cap. Both ends of
        // the body use column 16, so the middle of the circle is stretched along the dash and the
        // caps keep their shape.
        static constexpr int kU[8] = {0, 0, 16, 16, 16, 16, 32, 32};
        static constexpr int kV[8] = {0, 32, 0, 32, 0, 32, 0, 32};
        RenderBegin(kRenderTriangleStrip);
        for (int k = 0; k < 8; ++k) {
            // Untextured lines keep the white texel that disabling texturing chose.
            if (q.textured) RenderSetTexCoord(kU[k], kV[k]);
            Vertex(points[k]);
        }
        RenderEnd();
        RenderBegin(kRenderPoints);
        RenderVertex(0, 0);
        RenderEnd();
    }
    if (gap != 0.0f) {
        SWideLineRequest closing = q;
        const float ex = float(x1) - q.startMargin * u.x, ey = float(y1) - q.startMargin * u.y;
        closing.startX = int(ex - dash * u.x);
        closing.startY = int(ey - dash * u.y);
        closing.endX = int(ex);
        closing.endY = int(ey);
        closing.startMargin = closing.endMargin = 0.0f;
        // The negative length makes the nested call draw solid with a gap of zero, which is what
        // ends the recursion after one level.
        closing.dashLength = -1.0f;
        closing.gapLength = 0.0f;
        closing.textured = true;
        DrawWideLine(closing);
    }
}

// Each pair of neighbouring points becomes its own line, so n points give n - 1 segments and the
// shape is not closed. The width is used as the half width: 3 draws a band 6 units across.
void CDisplayMode::DrawWidePolyline(const CRectangle& clip, const CPosition* points, int count, uint32_t colour,
                                    float width) {
    if (points == nullptr) return;
    for (int i = 0; i + 1 < count; ++i) {
        SWideLineRequest q;
        q.startX = points[i].x;
        q.startY = points[i].y;
        q.endX = points[i + 1].x;
        q.endY = points[i + 1].y;
        q.clip = clip;
        q.colour = colour;
        q.halfWidth = width;
        DrawWideLine(q);
    }
}

// Blends by vertex colour: c along the middle and d along both edges, with the hardware
// interpolating between them. The thin form takes four triangles, the other six. Texture and
// blending are the caller's to set.
void CDisplayMode::DrawSoftQuad(const SPointF& s, const SPointF& sOuter, const SPointF& sInner, const SPointF& e,
                                const SPointF& eOuter, const SPointF& eInner, uint32_t c, uint32_t d, bool thin) {
    struct SCorner {
        const SPointF& point;
        uint32_t colour;
    };
    RenderBegin(kRenderTriangles);
    if (thin) {
        // Fades from the centre line to both edges.
        const SCorner S{s, c}, E{e, c}, Si{sInner, d}, Ei{eInner, d}, So{sOuter, d}, Eo{eOuter, d};
        for (const SCorner& k : {Si, Ei, S, S, Ei, E, S, E, So, So, E, Eo}) ColouredVertex(k.point, k.colour);
    } else {
        // A band of the centre colour between the midlines, soft towards both edges.
        const SPointF s1 = Midpoint(s, sInner), e1 = Midpoint(e, eInner);
        const SPointF s2 = Midpoint(s, sOuter), e2 = Midpoint(e, eOuter);
        const SCorner S1{s1, c}, E1{e1, c}, S2{s2, c}, E2{e2, c}, Si{sInner, d}, Ei{eInner, d}, So{sOuter, d},
            Eo{eOuter, d};
        for (const SCorner& k : {Si, Ei, S1, S1, Ei, E1, S1, E1, S2, S2, E1, E2, S2, E2, So, So, E2, Eo})
            ColouredVertex(k.point, k.colour);
    }
    RenderEnd();
}

// The width is measured from the centre line to each edge, so the quad is twice that across. Equal
// end points give no direction and draw nothing.
void CDisplayMode::DrawLineQuad(float x0, float y0, float x1, float y1, float width, uint32_t centreColour,
                                uint32_t edgeColour) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f) return;
    const float nx = -dy / length * width, ny = dx / length * width;
    const SPointF s{x0, y0}, e{x1, y1};
    DrawSoftQuad(s, {x0 + nx, y0 + ny}, {x0 - nx, y0 - ny}, e, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, centreColour,
                 edgeColour, width < 2.5f);
}

// ---- arcs and markers ----

void CDisplayMode::DrawArc(float startAngle, float endAngle, const CPosition& centre, int rx, int ry, uint32_t colour,
                           bool fixedStep, float width, float rotation) {
    CWindowPixels pixels;
    RenderDisable(kRenderTexture2D);
    Blended();
    const float cx = float(ToWindowX(centre.x)), cy = float(ToWindowY(centre.y));
    const float wrx = float(ToWindowX(rx)), wry = float(ToWindowY(ry));
    float step = 12.0f;
    if (!fixedStep) {
        const int r = (ToWindowX(rx) + ToWindowY(ry)) / 2;
        // Small circles get coarser steps. An average radius above 50 takes 9 degrees, 21 to 50
        // takes 12, 11 to 20 takes 18 and 10 or less takes 24. Each of these divides 360, so a
        // full ellipse closes exactly.
        step = r > 50 ? 9.0f : r > 20 ? 12.0f : r <= 10 ? 24.0f : 18.0f;
    }
    const uint32_t centreColour = colour | 0xAA000000u;
    const bool thin = width < 2.5f;
    SPointF firstP, lastQ;
    bool any = false;
    // Segments are always a whole step long, so a span that is no multiple of the step runs past
    // endAngle. The markers use 60 degrees, exactly five steps of 12.
    for (float a = startAngle; a < endAngle; a += step) {
        const float b = std::fmod(rotation + a, 360.0f);
        const float cb = std::cos(Radians(b)), sb = std::sin(Radians(b));
        const float cq = std::cos(Radians(b + step)), sq = std::sin(Radians(b + step));
        const SPointF p{cx + wrx * cb, cy + wry * sb};
        const SPointF q{cx + wrx * cq, cy + wry * sq};
        // Both edges are offset along the angle's cosine and sine, in window pixels, so the line
        // width does not scale with the picture.
        const SPointF po{width * cb, width * sb}, qo{width * cq, width * sq};
        DrawSoftQuad(p, {p.x + po.x, p.y + po.y}, {p.x - po.x, p.y - po.y}, q, {q.x + qo.x, q.y + qo.y},
                     {q.x - qo.x, q.y - qo.y}, centreColour, colour, thin);
        if (!any) firstP = p;
        lastQ = q;
        any = true;
    }
    // The fixed-step form is closed into a wedge: its two ends are joined to a point a quarter of
    // the way from the centre to the middle of the chord.
    if (fixedStep && any) {
        const SPointF m = Midpoint(firstP, lastQ);
        const SPointF z{cx + (m.x - cx) * 0.25f, cy + (m.y - cy) * 0.25f};
        DrawLineQuad(z.x, z.y, firstP.x, firstP.y, width, centreColour, colour);
        DrawLineQuad(z.x, z.y, lastQ.x, lastQ.y, width, centreColour, colour);
    }
    RenderDisable(kRenderBlend);
}

void CDisplayMode::DrawEllipse(const CPosition& centre, int rx, int ry, uint32_t colour) {
    // A width of 2.5 is just not thin, so the ellipse is drawn with the solid middle band.
    DrawArc(0.0f, 360.0f, centre, rx, ry, colour, false, 2.5f, 0.0f);
}

void CDisplayMode::DrawEllipseAt(const CPosition& centre, const CPosition& radii, uint32_t colour) {
    constexpr int kAngles = 18;
    CPosition points[kAngles * 3];
    uint32_t colours[kAngles * 3];
    int n = 0;
    // Starting at 0.1 and advancing 20 degrees in radians, the loop takes 18 samples, the last
    // near 6.03. Each sample adds three points, at radius -1, 0 and +1, which fills the 54 places
    // exactly.
    for (float t = 0.1f; t < 6.2831855f && n < kAngles * 3; t += 0.34906587f) {
        for (int k = -1; k <= 1; ++k) {
            points[n].x = centre.x + int(std::sin(t) * float(radii.x + k));
            points[n].y = centre.y + int(std::cos(t) * float(radii.y + k));
            colours[n] = k == 0 ? (colour | 0xFF000000u) : colour;
            ++n;
        }
    }
    const int triples = n / 3;
    std::vector<uint16_t> indices;
    for (int i = 0; i < triples; ++i) {
        // The remainder connects the last sample to the first, so the ring has no gap.
        const uint16_t a = uint16_t(i * 3), b = uint16_t(((i + 1) % triples) * 3);
        // inner-middle, then middle-outer, each as two triangles
        indices.insert(indices.end(), {a, uint16_t(a + 1), b, b, uint16_t(a + 1), uint16_t(b + 1)});
        indices.insert(indices.end(), {uint16_t(a + 1), uint16_t(a + 2), uint16_t(b + 1), uint16_t(b + 1),
                                       uint16_t(a + 2), uint16_t(b + 2)});
    }
    RenderDisable(kRenderTexture2D);
    Blended();
    DrawIndexedTriangles(colours, points, indices.data(), int(indices.size()), 0, 0);
}

// Walks an ellipse outline column by column from the top, with whole numbers only. Bit 1 marks a
// column after which the curve drops a row, and the walk ends once s reaches d, where the curve
// becomes steeper than 45 degrees. Half axes of 10 and 10 give 7 columns: 0,0,0,1,0,1,1.
int CDisplayMode::RasterizeCircleMask(int a, int b, std::span<uint8_t> out) {
    const int64_t A = int64_t(a) * a, B = int64_t(b) * b;
    int64_t c = A / 4 - A * b;
    int64_t d = 2 * A * b;
    int64_t s = 0;
    int count = 0;
    do {
        c += B + s;
        uint8_t bit = 0;
        if (c >= 0) {
            bit = 1;
            d -= 2 * A;
            c -= d;
        }
        // Columns beyond the buffer are counted but not stored, so an empty span can be passed to
        // learn the count.
        if (size_t(count) < out.size()) out[size_t(count)] = bit;
        s += 2 * B;
        ++count;
    } while (s < d);
    return count;
}

void CDisplayMode::DrawSelectionMarker(const SSelectionMarker& m, uint32_t colour) {
    const int n = RasterizeCircleMask(m.halfWidth, m.halfHeight, {});
    // The column count, at least 1, scales the arcs to the marker. Half sizes of 10 give n 7, e 2
    // and c 1, so the side arcs get radii 6 and 4, the others 3 and 6.
    const int e = (n - 1) / 3, c = (n - 1) / 4;
    const int w = m.halfWidth + m.extraWidth, h = m.halfHeight + m.extraHeight;
    struct SArc {
        float from, to;
        int x, y, rx, ry;
    };
    // DrawArc adds the 45 degrees passed below, so 105 to 165 becomes 150 to 210, the side towards
    // smaller x. The other three follow at quarter turns.
    const SArc arcs[4] = {{105, 165, m.x + 5 * e - w, m.y, 6 * c, 2 * e},
                          {195, 255, m.x, m.y + 4 * c - h, 3 * c, 3 * e},
                          {285, 345, m.x + w - 5 * e, m.y, 6 * c, 2 * e},
                          {375, 435, m.x, m.y + h - 4 * c, 3 * c, 3 * e}};
    for (const SArc& a : arcs) {
        CPosition at;
        at.x = a.x;
        at.y = a.y;
        DrawArc(a.from, a.to, at, a.rx, a.ry, colour, true, 1.5f, 45.0f);
    }
}

void DrawPulsingMarker(int x, int y, int rx, int ry, uint32_t colour) {
    const float s = std::sin(float(SDL_GetTicks()) / 180.0f);
    // The shift runs from -4 to 2 and repeats about every 1.13 seconds. Positive values move each
    // arc towards the centre and negative ones away from it, so the marker spreads further than it
    // contracts.
    const int m = int(3.0f * s - 1.0f);
    const int dx[4] = {0, m, 0, -m}, dy[4] = {-m, 0, m, 0};
    for (int i = 0; i < 4; ++i) {
        CPosition at;
        at.x = x + dx[i];
        at.y = y + dy[i];
        CDisplayMode::DrawArc(float(i * 90 + 15), float(i * 90 + 75), at, rx, ry, colour, true, 1.5f, 45.0f);
    }
}
