// The world drawing primitives: images and cell compositions at world points, ground glows,
// polygons, ellipses, rectangles, the lightning bolt and the colour overlay.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/types/random.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "media/video/polygon.h"
#include "media/video/render.h"
#include "world/view/velmora.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kDrawMirrorX = 0x10;
constexpr uint32_t kDrawMirrorY = 0x20;
constexpr uint32_t kDrawWorldPoint = 0x80;
// Setting this keeps a draw in colour while the greyscale state is on. DrawCell still tests sepia
// afterwards, so a caller that wants neither effect sets both opt-outs.
constexpr uint32_t kDrawNoGreyscale = 0x800;
constexpr uint32_t kDrawNoSepia = 0x1000;
constexpr uint32_t kDrawNoTint = kDrawGlobalTint;  // 0x10000: the cell's own tint stays
constexpr uint32_t kDrawGroundGlow = kDrawBrightenBlend;
// Spacing of the bolt's bend points along its longer axis, and also the modulus of their random
// offset.
constexpr int kJagStep = 10;

int ScratchFilterOf(uint32_t flags) { return (flags & kDrawNearest) ? kRenderNearest : kRenderLinear; }

// The first channel goes in the lowest byte. Nothing is masked, so a value above 255 would spill
// into the next channel.
uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

}  // namespace

// Right and bottom are exclusive: an origin at 100 with a view 800 wide gives 100 to 900.
CRectangle CVelmora::GetVisibleWorldRect() const {
    return CRectangle{m_ptDrawnOrigin.x, m_ptDrawnOrigin.y, m_ptDrawnOrigin.x + GetViewWidth(),
                      m_ptDrawnOrigin.y + GetViewHeight()};
}

// A missing surface counts as not faded, so callers test for it separately.
bool CVelmora::IsFadedOut() const { return m_pSurface != nullptr && m_pSurface->IsFadedOut(); }

// ---- images ----

int CVelmora::DrawImage(const uint32_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    if (m_pSurface == nullptr) return 0;
    // A faded-out screen counts as a successful draw; 0 is left for a missing surface or what the
    // blit itself returns.
    if (IsFadedOut()) return 1;
    const CPosition at = WorldToDrawPoint(x, y);
    m_pSurface->SetClipRect(m_rView);
    // The top-left stays at the point whichever way the picture is mirrored.
    const int32_t hotX = (flags & kDrawMirrorX) ? width : 0;
    const int32_t hotY = (flags & kDrawMirrorY) ? height : 0;
    // Null pixels are how DrawCellTinted and FillWorldPolygon put the area they have just composed
    // on screen.
    return m_pSurface->BlitMirrored(CRectangle{0, 0, width, height}, at.x, at.y, hotX, hotY, pixels, flags);
}

int CVelmora::DrawImageMirrored(const CRectangle& frame, int32_t x, int32_t y, int32_t hotX, int32_t hotY,
                                uint32_t flags, const CRectangle& clip) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (w <= 0 || h <= 0) return 1;
    // Mirroring measures the hot spot from the other edge: in a frame 60 wide, hot spot 10 becomes
    // 50.
    const int32_t mirroredX = (flags & kDrawMirrorX) ? w - hotX : hotX;
    const int32_t mirroredY = (flags & kDrawMirrorY) ? h - hotY : hotY;
    // A foot point just outside the view still places the sprite where it is, clipped below.
    const CPosition at = WorldToDrawPoint(x, y);
    const int32_t left = at.x - mirroredX, top = at.y - mirroredY;
    // The clip is relative to the sprite's own top-left corner. With the point at 200 and a
    // mirrored hot spot of 50, a clip of 0 to 60 becomes 150 to 210 on screen, and a view starting
    // at 160 leaves 160 to 210.
    const CRectangle moved{clip.left + left, clip.top + top, clip.right + left, clip.bottom + top};
    CRectangle visible;
    if (!visible.IntersectRect(moved, m_rView) || visible.IsEmpty()) return 1;
    m_pSurface->SetClipRect(visible);
    // The hot spot goes in unmirrored along with the flags; the mirrored values above serve only
    // to place the clip.
    return m_pSurface->BlitMirrored(CRectangle{0, 0, w, h}, at.x, at.y, hotX, hotY, nullptr, flags);
}

// ---- cell composition ----

// The composition is placed on screen by its last step (DrawImage or DrawImageMirrored) from the
// world point, so beginning it only remembers its frame.
bool CVelmora::BeginCellDraw(const CRectangle& frame, uint32_t, const CPosition&, const CPosition&) {
    if (m_pSurface == nullptr) return false;
    // DrawCellPart takes its clip size from this frame and EndCellDraw its reported size, so it
    // has to be set before either runs.
    m_rCompositionFrame = frame;
    return m_pSurface->PrepareCellDraw() != 0;
}

// Reserves a composition area the size of the rectangle and clears it. Only the size counts: the
// area starts at 0,0 wherever the rectangle lies.
bool CVelmora::SetDrawClip(const CRectangle& rect, uint32_t flags) {
    if (m_pSurface == nullptr) return false;
    const CRectangle area{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    uint8_t* pixels = m_pSurface->AllocScratchForRect(area, flags);
    if (pixels == nullptr) return false;
    // The area holds whatever was composed in it last.
    const int pitch = RenderGetScratchPitch();
    // Cleared row by row because the pitch can be wider than the area's four bytes per pixel.
    for (int y = 0; y < area.bottom; ++y) std::memset(pixels + size_t(y) * size_t(pitch), 0, size_t(area.right) * 4);
    return true;
}

uint32_t CVelmora::ColourStateTint(uint32_t tint, bool grey, bool sepia) {
    // Dividing the sum of three channels by 4 also darkens: white gives 765 / 4 = 191, so a white
    // tint turns into 191, 191, 191 in greyscale.
    const uint32_t l = (Channel(tint, 0) + Channel(tint, 8) + Channel(tint, 16)) / 4;
    if (grey) return Rgb(l, l, l);
    // White, with l at 191, becomes 212, 191, 159. The test on 32 keeps the unsigned subtraction
    // from wrapping round for dark tints.
    if (sepia) return Rgb(std::min(255u, l + 21), std::min(255u, l), l >= 32 ? l - 32 : 0);
    return tint;
}

// Works out the tint of the glow under an image from the glow, the image's colour and the scene
// light. A result of 0 makes DrawCellTinted skip the glow.
uint32_t CVelmora::GroundGlowColour(uint32_t glow, uint32_t colour, uint32_t light) {
    if ((glow & 0xFFFFFF) == 0) return 0;
    light &= 0xFFFFFF;
    // White light is skipped because the shift by 8 would darken even then: 255 * 255 >> 8 is 254.
    if (light != 0xFFFFFF)
        colour = Rgb(Channel(colour, 0) * Channel(light, 0) >> 8, Channel(colour, 8) * Channel(light, 8) >> 8,
                     Channel(colour, 16) * Channel(light, 16) >> 8);
    uint32_t counted = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // The darker the lit colour, the stronger the glow: glow 40 on colour 155 gives 40 + 50 =
        // 90, but on colour 255 it stays 40 and is dropped below. A channel without glow can still
        // count if the colour is dark there.
        const uint32_t v = std::min(255u, Channel(glow, shift) + (255 - Channel(colour, shift)) / 2);
        if (v > 64) counted |= v << shift;
    }
    return counted;
}

int CVelmora::DrawCell(CCellImage& cell, int32_t hotX, int32_t hotY, uint32_t flags, int32_t transparency) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    bool grey = false, sepia = false;
    // Greyscale wins when both states are on. If the caller opts out of greyscale, sepia is still
    // considered.
    if (velmora::GreyscaleState() && (flags & kDrawNoGreyscale) == 0) {
        flags |= kDrawGreyscale;
        grey = true;
    } else if (velmora::SepiaState() && (flags & kDrawNoSepia) == 0) {
        flags |= kDrawSepia;
        sepia = true;
    }
    const bool tinting = (flags & kDrawNoTint) == 0;
    const uint32_t own = cell.GetTintColor();
    if (tinting) {
        // Engine mode 3 draws untinted unless the caller asks for the image's tint.
        const uint32_t t = g_nEngineMode == 3 && (flags & kDrawTint) == 0 ? 0xFFFFFFu : own;
        // The greyed or sepia tint must take effect even if the caller asked for none, as in
        // engine mode 3, where white is what gets converted.
        if (grey || sepia) flags |= kDrawTint;
        cell.SetTintColor(ColourStateTint(t, grey, sepia));
    }
    const bool drawn = m_pSurface->BlitCellFrame(cell, hotX, hotY, flags, transparency);
    // The image keeps its own tint for its other users.
    if (tinting) cell.SetTintColor(own);
    return drawn ? 1 : 0;
}

// Renders a cell straight into the composition area instead of through the surface. Unlike
// DrawCell, it adds no greyscale, sepia or tint handling of its own.
int CVelmora::DrawCellPart(CCellImage& cell, int32_t hotX, int32_t hotY, const CPosition& sourceOffset,
                           uint32_t flags) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    // The composition area SetDrawClip reserved, of the frame rectangle BeginCellDraw was given.
    uint8_t* area = RenderAllocScratch(0, 0, ScratchFilterOf(flags));
    if (area == nullptr) return 0;
    // Clips to the frame's size from 0,0, matching the area SetDrawClip reserves when it is given
    // the same frame.
    const CRectangle clip{0, 0, m_rCompositionFrame.right - m_rCompositionFrame.left,
                          m_rCompositionFrame.bottom - m_rCompositionFrame.top};
    return cell.RenderAt(area, RenderGetScratchPitch(), hotX, hotY, clip, flags, sourceOffset) ? 1 : 0;
}

void CVelmora::EndCellDraw(uint32_t flags, CRectangle* drawn, const CPosition& point) {
    if (m_pSurface != nullptr) m_pSurface->FillPolygonSpans(flags, nullptr, point);
    // The rectangle is reported even without a surface; it has the size of the frame given to
    // BeginCellDraw, with its corner at the point.
    if (drawn != nullptr) {
        const int32_t w = m_rCompositionFrame.right - m_rCompositionFrame.left;
        const int32_t h = m_rCompositionFrame.bottom - m_rCompositionFrame.top;
        *drawn = CRectangle{point.x, point.y, point.x + w, point.y + h};
    }
}

// ---- ground glow ----

bool CVelmora::DrawCellTinted(const CRectangle& image, const CPosition& point, const CPosition& hot,
                              const CPosition& size, uint32_t glow, uint32_t colour, uint32_t flags) {
    // The glow is composed and shown completely before the image's composition begins, since both
    // use the same area and frame. If the glow fails, the image still goes ahead.
    if ((glow & 0xFFFFFF) != 0 && m_pSurface != nullptr && m_pGlowCell != nullptr) {
        const uint32_t counted = GroundGlowColour(glow, colour, m_pSurface->GetGlobalTint());
        CCellImage& cell = *m_pGlowCell;
        // Each 5 units of width select the next sequence: 48 gives 45 / 5 = 9, and anything below
        // 8 gives 0.
        cell.SetSequence(std::max(0, (size.x - 3) / 5));
        cell.SetFrame(0);
        int w = 0, h = 0, cx = 0, cy = 0;
        if (counted != 0 && cell.GetFrameSize(w, h) && cell.GetFrameCenter(cx, cy) && w > 0 && h > 0) {
            // The glow carries its own tint, which engine mode 3 draws only when asked to.
            const uint32_t f = flags | kDrawGroundGlow | kDrawWorldPoint | kDrawTint;
            const CRectangle frame{0, 0, w, h};
            const CPosition centre{cx, cy};
            // Set before DrawCell, which saves and restores the tint it finds, so the glow cell
            // still carries this colour afterwards.
            cell.SetTintColor(counted);
            if (BeginCellDraw(frame, f, point, centre) && SetDrawClip(frame, f)) {
                DrawCell(cell, cx, cy, f, 0);
                DrawCellClipped(point.x, point.y, 0, centre, CRectangle{point.x - cx, point.y - cy, point.x - cx + w, point.y - cy + h},
                                0, f);
                EndCellDraw(f, nullptr, CPosition{});
                // Puts the composed glow on screen with its centre on the point: at x 300 with a
                // centre of 20, the left edge is 280.
                DrawImage(nullptr, point.x - cx, point.y - cy, w, h, f);
            }
        }
    }
    // On success the composition is left open and cleared, ready for the caller to draw the
    // image's cells into it and finish it.
    return BeginCellDraw(image, flags | kDrawWorldPoint, point, hot) && SetDrawClip(image, flags | kDrawWorldPoint);
}

// ---- polygons, ellipses, rectangles ----

bool CVelmora::FillWorldPolygon(const CPosition* points, int count, uint32_t colour) {
    if (m_pSurface == nullptr || points == nullptr || count < 2) return false;
    // The distance from screen to world coordinates: an origin at 1000 and a view starting at 10
    // give 990, and world 1000 less 990 is the view's left edge.
    const CPosition offset{m_ptDrawnOrigin.x - m_rView.left, m_ptDrawnOrigin.y - m_rView.top};
    // The count is passed on as 16 bits, so corners past 32767 are ignored.
    const int16_t n = int16_t(std::min(count, 0x7FFF));
    bool convex = false, yMonotone = false;
    PolygonOrientation(points, n, convex, yMonotone);
    if (convex) {
        m_pSurface->FillConvexPolygon(points, n, colour, offset);
        m_pSurface->DrawPolygonOutline(points, n, m_rView, colour, offset);
        return true;
    }
    // Outlines the back end cannot fan are rasterised into the composition texture block by block.
    std::vector<SFillPoint> corners(static_cast<size_t>(n));
    // Starts inside out so that the first corner sets all four sides.
    CRectangle box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < n; ++i) {
        // Fill corners hold 16 bits, so a coordinate outside 0 to 65535 moves to the nearest limit
        // instead of wrapping to the far side. The outline uses the original points.
        corners[size_t(i)] = SFillPoint{uint16_t(std::clamp(points[i].x, 0, 0xFFFF)), uint16_t(std::clamp(points[i].y, 0, 0xFFFF))};
        box.left = std::min<int32_t>(box.left, corners[size_t(i)].x);
        box.top = std::min<int32_t>(box.top, corners[size_t(i)].y);
        box.right = std::max<int32_t>(box.right, corners[size_t(i)].x + 1);
        box.bottom = std::max<int32_t>(box.bottom, corners[size_t(i)].y + 1);
    }
    const CRectangle world{m_ptDrawnOrigin.x, m_ptDrawnOrigin.y, m_ptDrawnOrigin.x + GetViewWidth(),
                           m_ptDrawnOrigin.y + GetViewHeight()};
    CRectangle visible;
    if (visible.IntersectRect(box, world) && !visible.IsEmpty()) {
        int maxWidth = 1024, maxHeight = 1024;
        m_pSurface->GetMaxTextureSize(maxWidth, maxHeight);
        // A size of 0 would keep the block loops below from ever advancing.
        maxWidth = std::max(maxWidth, 1);
        maxHeight = std::max(maxHeight, 1);
        CPolygon polygon;
        polygon.Set(corners.data(), n);
        // The same colour and alpha as the convex fan, so that both kinds look alike.
        const uint32_t value = m_pSurface->PackColor(colour & 0xFFFFFF) | 0x40000000u;
        // One block never exceeds the largest texture. With a limit of 1024, a visible width of
        // 2500 is split into 0 to 1024, 1024 to 2048 and 2048 to 2500.
        for (int32_t top = visible.top; top < visible.bottom; top += maxHeight)
            for (int32_t left = visible.left; left < visible.right; left += maxWidth) {
                const CRectangle block{left, top, std::min(left + maxWidth, visible.right),
                                       std::min(top + maxHeight, visible.bottom)};
                // Each block reuses the same area, so it must be cleared, filled and drawn before
                // the next one starts. A failed reservation leaves out only this block.
                if (!SetDrawClip(block, kDrawWorldPoint)) continue;
                m_pSurface->FillPolygon(polygon, block, value, kFillSolid, CPosition{}, false);
                m_pSurface->FillPolygonSpans(kDrawWorldPoint, nullptr, CPosition{});
                if (!IsFadedOut())
                    DrawImage(nullptr, block.left, block.top, block.right - block.left, block.bottom - block.top,
                              kDrawMultiplyBlend | kDrawWorldPoint);
            }
    }
    // Runs even when no part of the fill was visible.
    m_pSurface->DrawPolygonOutline(points, n, m_rView, colour, offset);
    return true;
}

bool CVelmora::DrawWorldPolygon(const CPosition* points, int count, uint32_t colour) {
    if (count < 2) return false;
    return FillWorldPolygon(points, count, colour);
}

// The centre is converted to the view but the radii are used as they are. The result is true even
// without a surface.
bool CVelmora::DrawWorldEllipse(const CPosition& centre, const CPosition& radii, uint32_t colour) {
    if (m_pSurface != nullptr) m_pSurface->DrawEllipse(WorldToDrawPoint(centre.x, centre.y), radii.x, radii.y, colour);
    return true;
}

void CVelmora::DrawWorldRect(const CRectangle& rect, uint32_t colour) {
    if (m_pSurface == nullptr) return;
    CRectangle r = rect;
    // The containment test below needs left and top to be the smaller coordinates.
    r.Normalize();
    const CPosition a = WorldToDrawPoint(r.left, r.top), b = WorldToDrawPoint(r.right, r.bottom);
    r = CRectangle{a.x, a.y, b.x, b.y};
    // The line end points are inclusive, so a view from 0 to 800 allows 799 at most.
    const CRectangle clip{m_rView.left, m_rView.top, m_rView.right - 1, m_rView.bottom - 1};
    if (r.left >= clip.left && r.top >= clip.top && r.right <= clip.right && r.bottom <= clip.bottom) {
        m_pSurface->DrawRectangle(r, colour);
        return;
    }
    // Partly outside: only the parts of its sides inside the view.
    m_pSurface->DrawLine(r.left, r.top, r.right, r.top, clip, colour);
    m_pSurface->DrawLine(r.right, r.top, r.right, r.bottom, clip, colour);
    m_pSurface->DrawLine(r.right, r.bottom, r.left, r.bottom, clip, colour);
    m_pSurface->DrawLine(r.left, r.bottom, r.left, r.top, clip, colour);
}

// The fade's value is how far the scene shows through: 0 the plain colour, 255 nothing drawn.
// An opaque fill at every value would hold the plain colour to the fade's last frame.
bool CVelmora::DrawColorOverlay(CDisplayMode* surface, uint32_t colour, uint8_t alpha) {
    if (alpha == 0xFF || surface == nullptr) return false;
    if (alpha == 0) {
        surface->FillRectOpaque(colour, m_rView);
        return true;
    }
    // The push and pop keep the texture and blend changes from reaching later draws.
    RenderPushState();
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // Blending weighs the colour by its alpha, the opposite of the fade value: a fade of 64 gives
    // alpha 191, which lets about a quarter of the scene through.
    RenderSetColor((colour & 0xFFFFFFu) | uint32_t(0xFF - alpha) << 24);
    DrawFilledRectangle(m_rView, m_rView);
    RenderPopState();
    return true;
}

// ---- the lightning bolt ----

std::vector<CPosition> CVelmora::MakeJaggedLine(const CPosition& start, const CPosition& end) {
    CPosition s = start, e = end;
    // The line always runs towards larger y, so only x needs a step direction. The points may
    // therefore come back from end to start.
    if (e.y < s.y) std::swap(s, e);
    const int32_t dx = e.x - s.x, dy = e.y - s.y;
    const bool alongX = std::abs(dx) > dy;
    const int32_t longer = alongX ? std::abs(dx) : dy, shorter = alongX ? dy : std::abs(dx);
    const int32_t stepX = dx < 0 ? -1 : 1;
    std::vector<CPosition> points;
    // Room for both ends and a point every ten steps: a length of 35 needs 3 + 2 = 5.
    points.reserve(size_t(longer / kJagStep + 2));
    points.push_back(s);
    CPosition p = s;
    // Bresenham's error term, which decides when to step along the shorter axis. For 30 by 10 it
    // starts at -10, reaches 10 after the first step, and the second step moves on both axes.
    int64_t error = 2 * int64_t(shorter) - longer;
    for (int32_t step = 1; step <= longer; ++step) {
        if (alongX) p.x += stepX;
        else p.y += 1;
        if (error >= 0) {
            if (alongX) p.y += 1;
            else p.x += stepX;
            error -= 2 * int64_t(longer);
        }
        error += 2 * int64_t(shorter);
        if (step % kJagStep != 0) continue;
        CPosition q = p;
        // Points well before the end shift on both axes. For a length of 35 these are steps 10 and
        // 20; step 30 shifts only across the line, modulo 35 - 30 + 1 = 6, so the scatter narrows
        // near the end. The modulus is at least 1.
        if (step <= longer - kJagStep) {
            q.x += EngineRand() % kJagStep;
            q.y += EngineRand() % kJagStep;
        } else {
            const int32_t left = longer - step + 1;
            (alongX ? q.y : q.x) += EngineRand() % left;
        }
        points.push_back(q);
    }
    // The exact end is added unshifted so that neighbouring segments of a bolt meet. A line
    // shorter than ten steps is just its two ends.
    points.push_back(e);
    return points;
}

bool CVelmora::DrawWorldPolyline(const CRectangle& clip, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t core,
                                 uint32_t middle, uint32_t outer) {
    // The surface fetched here stays in the member, so the other primitives use it from then on.
    if (m_pSurface == nullptr && g_pHollin != nullptr) m_pSurface = g_pHollin->GetDisplayMode();
    if (m_pSurface == nullptr) return false;
    const CPosition s{x0, y0}, e{x1, y1};
    CPosition p[3];
    CPosition from = s;
    for (CPosition& q : p) {
        // Each joint lies a quarter of the remaining way on, so the segments are uneven: from 0 to
        // 640 the joints fall at 160, 280 and 370.
        q = CPosition{from.x + (e.x - from.x) / 4, from.y + (e.y - from.y) / 4};
        from = q;
    }
    const int32_t d = std::abs((x1 - x0) / 4) + std::abs((y1 - y0) / 4);
    // With less than 4 units on both axes there is no room for joints, and the modulo below would
    // divide by zero.
    if (d == 0) return false;
    for (CPosition& q : p) {
        // Shifted only after all three joints are placed, so one joint's offset does not carry
        // into the next.
        q.x += EngineRand() % d - d / 2;
        q.y += EngineRand() % d - d / 2;
    }
    const std::vector<CPosition> segments[4] = {MakeJaggedLine(s, p[0]), MakeJaggedLine(p[0], p[1]),
                                                MakeJaggedLine(p[1], p[2]), MakeJaggedLine(p[2], e)};
    // Widest first, so that the core ends up on top. All passes reuse the same segments, because
    // generating them again would give each layer a different random path.
    const struct {
        float width;
        uint32_t colour;
    } passes[3] = {{5.0f, outer}, {3.0f, middle}, {1.0f, core}};
    for (const auto& pass : passes)
        for (const std::vector<CPosition>& line : segments)
            m_pSurface->DrawWidePolyline(clip, line.data(), int(line.size()), pass.colour, pass.width);
    return true;
}
