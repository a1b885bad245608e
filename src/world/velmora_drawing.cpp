/*
 * Composes cell images in a scratch area and puts the result on screen as a textured quad cut to
 * the view rectangle. BeginCellDraw stores the frame rectangle, SetDrawClip reserves and clears
 * the scratch area, DrawCell or DrawCellPart fills it, and DrawImage or DrawImageMirrored draws
 * it. The steps share that one scratch area and m_rCompositionFrame instead of passing them along,
 * so a composition must reach the screen before the next one begins. DrawCellTinted relies on this
 * by finishing its glow before it begins the sprite.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/app/engine_mode.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "world/velmora.h"

namespace {

constexpr uint32_t kDrawMirrorX = 0x10;
constexpr uint32_t kDrawMirrorY = 0x20;
// Without this bit BeginCellDraw ignores the point and the hot spot it is given and stores zeros.
constexpr uint32_t kDrawWorldPoint = 0x80;
// Either this bit or the next one keeps DrawCell from swapping in white in engine mode 3.
constexpr uint32_t kDrawNoTint = 0x10000;
constexpr uint32_t kDrawOwnTint = 0x20000;

constexpr uint32_t kDrawGroundGlow = 0x200;
// Glow channels at or below this are not drawn.
constexpr int kGlowThreshold = 64;

// The filter is derived from each call's own flags, so the calls of one composition must agree on
// the nearest bit to ask for the same one.
int ScratchFilterOf(uint32_t flags) { return (flags & kDrawNearest) ? kRenderNearest : kRenderLinear; }

// Shifts 0, 8 and 16 pick red, green and blue of a 0x00BBGGRR colour. The result is a signed int,
// so callers can add and subtract channels before they clamp.
int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

}  // namespace

// No surface counts as not faded, so the drawing methods test for the surface first: they answer 0
// without one, but 1, as if drawn, while the screen is faded out.
bool CVelmora::IsFadedOut() const { return m_pSurface != nullptr && m_pSurface->IsFadedOut(); }

// With the view rectangle's left at 100 and the drawn origin at x 500, world x 530 lands at 130.
// The drawn origin is used and not m_ptViewPosition, so a view moved after the tile pass does not
// shift sprites against the ground.
CPosition CVelmora::WorldToDrawPoint(int32_t x, int32_t y) const {
    return CPosition{m_rView.left + x - m_ptDrawnOrigin.x, m_rView.top + y - m_ptDrawnOrigin.y};
}

CRectangle CVelmora::GetVisibleWorldRect() const {
    return CRectangle{m_ptDrawnOrigin.x, m_ptDrawnOrigin.y, m_ptDrawnOrigin.x + GetViewWidth(),
                      m_ptDrawnOrigin.y + GetViewHeight()};
}

uint32_t CVelmora::GetLightingColor(bool ignoreDayNight) const {
    const uint32_t day = ignoreDayNight ? 0xFFFFFFu : m_rgbDayNight;
    uint32_t colour = 0;
    for (int shift : {0, 8, 16}) {
        // The flash is added after the minimum, so it brightens a dark night too. Weather 200, day
        // 150 and flash 100 give 250; a flash of 120 would give 270 and is held at 255, which
        // keeps a channel from spilling into the next.
        const int c = std::min(std::min(Channel(m_rgbWeatherTint, shift), Channel(day, shift)) + Channel(m_rgbFlash, shift), 255);
        colour |= uint32_t(c) << shift;
    }
    return colour;
}

bool CVelmora::BeginCellDraw(const CRectangle& frame, uint32_t flags, const CPosition& point, const CPosition& hot) {
    if (m_pSurface == nullptr) return false;
    // DrawCellPart and EndCellDraw take the composition's size from here, so both depend on this
    // call having come first.
    m_rCompositionFrame = frame;
    // Without a world point the composition is placed by the caller alone.
    m_ptCompositionPoint = (flags & kDrawWorldPoint) ? WorldToDrawPoint(point.x, point.y) : CPosition{};
    m_ptCompositionHot = (flags & kDrawWorldPoint) ? hot : CPosition{};
    return true;
}

bool CVelmora::SetDrawClip(const CRectangle& rect, uint32_t flags) {
    if (m_pSurface == nullptr) return false;
    // Only the rectangle's size counts: one from (10, 20) to (74, 84) reserves 64 by 64 pixels,
    // addressed from (0, 0).
    const CRectangle area{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    uint8_t* pixels = m_pSurface->AllocScratchForRect(area, flags);
    if (pixels == nullptr) return false;
    // The area holds whatever was composed in it last.
    const int pitch = RenderGetScratchPitch();
    // Cleared row by row, four bytes a pixel, because the pitch is the scratch texture's and may
    // be wider than the area.
    for (int y = 0; y < area.bottom; ++y) std::memset(pixels + size_t(y) * size_t(pitch), 0, size_t(area.right) * 4);
    return true;
}

int CVelmora::DrawCell(CCellImage& cell, int32_t hotX, int32_t hotY, uint32_t flags, int32_t transparency) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    const uint32_t tint = cell.GetTintColor();
    // Engine mode 3 draws untinted unless the caller asks for the image's tint.
    const bool untinted = !(flags & kDrawNoTint) && g_nEngineMode == 3 && !(flags & kDrawOwnTint);
    // The tint is changed on the caller's own cell, so it is put back right after the blit,
    // whether or not that succeeded.
    if (untinted) cell.SetTintColor(0xFFFFFF);
    const bool drawn = m_pSurface->BlitCellFrame(cell, hotX, hotY, flags, transparency);
    if (untinted) cell.SetTintColor(tint);
    return drawn ? 1 : 0;
}

int CVelmora::DrawCellPart(CCellImage& cell, int32_t hotX, int32_t hotY, const CPosition& sourceOffset,
                           uint32_t flags) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    // The composition area SetDrawClip reserved, of the frame rectangle BeginCellDraw was given.
    uint8_t* area = RenderAllocScratch(0, 0, ScratchFilterOf(flags));
    if (area == nullptr) return 0;
    // The clip comes from BeginCellDraw's frame while the memory was reserved by SetDrawClip, so
    // both must have been given the same size.
    const CRectangle clip{0, 0, m_rCompositionFrame.right - m_rCompositionFrame.left,
                          m_rCompositionFrame.bottom - m_rCompositionFrame.top};
    return cell.RenderAt(area, RenderGetScratchPitch(), hotX, hotY, clip, flags, sourceOffset) ? 1 : 0;
}

bool CVelmora::DrawCellClipped(int32_t, int32_t, int32_t, const CPosition&, const CRectangle&, int32_t, uint32_t) {
    if (!m_bWallOcclusion) return false;
    if (IsFadedOut()) return true;
    // The wall polygons come with the tile map, which this view does not hold yet.
    return false;
}

void CVelmora::EndCellDraw(uint32_t flags, CRectangle* drawn, const CPosition& point) {
    if (m_pSurface != nullptr) m_pSurface->FillPolygonSpans(flags, nullptr, point);
    // The rectangle is filled in even without a surface. A 64 by 48 frame at (10, 20) gives (10,
    // 20) to (74, 68).
    if (drawn != nullptr) {
        const int32_t w = m_rCompositionFrame.right - m_rCompositionFrame.left;
        const int32_t h = m_rCompositionFrame.bottom - m_rCompositionFrame.top;
        *drawn = CRectangle{point.x, point.y, point.x + w, point.y + h};
    }
}

// The glow is optional: if its frame is missing or its composition cannot begin, it is left out
// and the sprite is still begun. The result speaks for the sprite's composition alone.
bool CVelmora::DrawCellTinted(const CRectangle& frame, const CPosition& point, const CPosition& hot,
                              const CPosition& size, uint32_t glow, uint32_t colour, uint32_t flags) {
    if ((glow & 0xFFFFFF) != 0 && m_pSurface != nullptr) {
        const uint32_t tint = g_imageDisplay.m_nGlobalTint & 0xFFFFFF;
        uint32_t lit = colour & 0xFFFFFF;
        // A white tint is skipped because the multiply and shift would not leave the colour
        // unchanged: 255 * 255 >> 8 is 254. Otherwise channel 200 under tint 128 becomes 100.
        if (tint != 0xFFFFFF) {
            lit = 0;
            for (int shift : {0, 8, 16}) lit |= uint32_t(Channel(colour, shift) * Channel(tint, shift) >> 8) << shift;
        }
        // The darker the light, the stronger the glow; weak channels give none.
        uint32_t counted = 0;
        for (int shift : {0, 8, 16}) {
            // Half of the missing light is added to the glow. Glow 40 with light 55 gives 40 + 100
            // = 140 and is kept; with light 215 it gives 60, which is under the threshold and
            // dropped.
            const int value = std::min(255, Channel(glow, shift) + (255 - Channel(lit, shift)) / 2);
            if (value > kGlowThreshold) counted |= uint32_t(value) << shift;
        }
        if (counted != 0) {
            if (!m_pGroundGlow) m_pGroundGlow = std::make_unique<CCellImage>(CResourceName("GRNDGLOW"));
            CCellImage& cell = *m_pGroundGlow;
            // A width of 18 picks sequence 3, and widths below 8 pick sequence 0.
            cell.SetSequence(std::max(0, (size.x - 3) / 5));
            cell.SetFrame(0);
            cell.SetTintColor(counted);
            int w = 0, h = 0, cx = 0, cy = 0;
            const uint32_t glowFlags = flags | kDrawGroundGlow | kDrawWorldPoint;
            if (cell.GetFrameSize(w, h) && cell.GetFrameCenter(cx, cy) && w > 0 && h > 0) {
                const CRectangle glowFrame{0, 0, w, h};
                const CPosition glowHot{cx, cy};
                if (BeginCellDraw(glowFrame, glowFlags, point, glowHot) && SetDrawClip(glowFrame, glowFlags)) {
                    // The own-tint bit keeps the colour just computed in engine mode 3, where
                    // DrawCell would otherwise draw in white.
                    DrawCell(cell, cx, cy, glowFlags | kDrawOwnTint, 0);
                    const CRectangle world{point.x - cx, point.y - cy, point.x - cx + w, point.y - cy + h};
                    DrawCellClipped(point.x, point.y, 0, glowHot, world, 0, glowFlags);
                    EndCellDraw(glowFlags, nullptr, CPosition{});
                    // DrawImage places by the top-left corner, so the centre is subtracted here.
                    // The mirror bits are taken off so the finished glow is not flipped as a
                    // whole.
                    DrawImage(point.x - cx, point.y - cy, w, h, glowFlags & ~(kDrawMirrorX | kDrawMirrorY));
                }
            }
        }
    }
    // Begun last, so that the sprite's frame and a freshly cleared area replace those of the glow.
    return BeginCellDraw(frame, flags | kDrawWorldPoint, point, hot) && SetDrawClip(frame, flags | kDrawWorldPoint);
}

int CVelmora::DrawImageMirrored(const CRectangle& frame, int32_t x, int32_t y, int32_t hotX, int32_t hotY,
                                uint32_t flags, const CRectangle& clip) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (w <= 0 || h <= 0) return 1;
    // Mirroring moves the hot spot within the frame: at 20 of a width of 64 it becomes 44, which
    // keeps the sprite's foot on the same world point.
    if (flags & kDrawMirrorX) hotX = w - hotX;
    if (flags & kDrawMirrorY) hotY = h - hotY;
    // A foot point just outside the view still places the sprite where it is, clipped below.
    const CPosition at = WorldToDrawPoint(x, y);
    const int32_t left = at.x - hotX, top = at.y - hotY;
    const CRectangle moved{clip.left + left, clip.top + top, clip.right + left, clip.bottom + top};
    CRectangle visible;
    // A sprite wholly outside the view counts as done and answers 1; 0 is left for a missing
    // surface or scratch area.
    if (!visible.IntersectRect(moved, m_rView) || visible.IsEmpty()) return 1;
    // The composition area is the scratch texture's last area.
    if (RenderAllocScratch(0, 0, ScratchFilterOf(flags)) == nullptr) return 0;
    RenderEnable(kRenderTexture2D);
    RenderSetColor(0xFFFFFFFFu);
    // The quad keeps its full size and position and is cut by the visible rectangle, so a sprite
    // at the view's edge is cropped and not squeezed.
    DrawScreenTextureQuad(left, top, CRectangle{0, 0, w, h}, w, h, visible, visible, flags);
    return 1;
}

// Unlike DrawImageMirrored this takes the top-left corner itself, so mirroring needs no hot spot
// correction, and the view rectangle is the only clip.
int CVelmora::DrawImage(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t flags) {
    if (m_pSurface == nullptr) return 0;
    if (IsFadedOut()) return 1;
    if (width <= 0 || height <= 0) return 1;
    const CPosition at = WorldToDrawPoint(x, y);
    const CRectangle placed{at.x, at.y, at.x + width, at.y + height};
    CRectangle visible;
    if (!visible.IntersectRect(placed, m_rView) || visible.IsEmpty()) return 1;
    if (RenderAllocScratch(0, 0, ScratchFilterOf(flags)) == nullptr) return 0;
    RenderEnable(kRenderTexture2D);
    RenderSetColor(0xFFFFFFFFu);
    DrawScreenTextureQuad(at.x, at.y, CRectangle{0, 0, width, height}, width, height, visible, visible, flags);
    return 1;
}
