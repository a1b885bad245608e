/*
 * Draws a figure made of several images as one composition and changes the colour state of those
 * images. STintScope alters a tint only while it lives, so it has to enclose the DrawComposition
 * call it is meant for; the range and whole-image functions make changes that outlast their call.
 */
#include "animation/monster_animation_render.h"

#include <algorithm>

#include "animation/creature_animation.h"
#include "media/image/cell_image.h"
#include "media/video/render.h"
#include "world/view/velmora.h"

namespace monsterrender {

// A given 128 yields 64 + 128 = 192; 255 yields 256, which the limit brings down to 255.
int32_t TranslucentAlpha(int32_t given) {
    if (given == 0) return 0x80;
    return std::min<int32_t>(0xFF, (given * 0x80) / 0xFF + 0x80);
}

uint32_t STintScope::Combine(uint32_t own, uint32_t given) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Signed arithmetic lets the sum fall below zero before it is clamped: 200 and 100 give
        // 45, 100 and 100 give 0.
        const int v = int((own >> shift) & 0xFF) + int((given >> shift) & 0xFF) - 255;
        out |= uint32_t(std::max(0, v)) << shift;
    }
    return out;
}

STintScope::STintScope(CCellImage* image, uint32_t given, bool on) {
    // m_pImage stays null here, which tells the destructor that there is nothing to restore.
    if (image == nullptr || !on) return;
    m_pImage = image;
    m_nOwn = image->GetTintColor();
    image->SetTintColor(Combine(m_nOwn, given));
}

STintScope::~STintScope() {
    if (m_pImage != nullptr) m_pImage->SetTintColor(m_nOwn);
}

void DrawComposition(CVelmora& view, std::span<CCellImage* const> images, const SPlacement& at, uint32_t flags,
                     int32_t alpha, bool outline) {
    const CPosition drawAt{at.point.x, at.point.y + at.height};
    if (!view.BeginCellDraw(at.frame, flags, drawAt, at.centre)) return;
    if (!view.SetDrawClip(at.frame, flags)) return;
    for (CCellImage* image : images)
        if (image != nullptr) view.DrawCell(*image, at.centre.x, at.centre.y, flags, alpha);
    // The clip moves against the height while drawAt moves with it: at height 20 a clip top of 100
    // becomes 80 and a point y of 300 becomes 320.
    CRectangle walls = at.clip;
    walls.top -= at.height;
    walls.bottom -= at.height;
    view.DrawCellClipped(at.point.x, at.point.y, at.height, at.centre, walls, at.seeThrough, flags);
    CRectangle drawn = at.frame;
    if (at.reportRect) view.EndCellDraw(flags, &drawn, CPosition{at.centre.x + drawAt.x, at.centre.y + drawAt.y});
    else view.EndCellDraw(flags, nullptr, CPosition{});
    int mode = CCreatureAnimation::kModeNormal;
    if (outline)
        mode = (flags & CCreatureAnimation::kDrawHighlighted) ? CCreatureAnimation::kModeHighlightedOutline
                                                              : CCreatureAnimation::kModeOutline;
    RenderSetDrawMode(mode);
    const int32_t inset = outline ? 4 : 1;
    CRectangle inner = at.frame;
    inner.Shrink(inset, inset, inset, inset);
    view.DrawImageMirrored(at.frame, drawAt.x, drawAt.y, at.centre.x, at.centre.y, flags, inner);
    // The draw mode outlasts this call, so it goes back to normal lest later drawing take the
    // outline mode.
    RenderSetDrawMode(CCreatureAnimation::kModeNormal);
}

void BoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre, int32_t heightOffset,
                  int32_t width, int32_t height, bool mirrored) {
    // Mirrored, the centre counts from the right edge: with x 100, width 60 and centre 20, left is
    // 60 instead of 80.
    rect.left = mirrored ? position.x - width + centre.x : position.x - centre.x;
    rect.top = position.y - centre.y + heightOffset;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// Unlike in DrawComposition, the entries must not be null, here and in the three functions below.
void ClearRange(std::span<CCellImage* const> images, int range) {
    for (CCellImage* image : images) {
        image->ClearRangeColorEffects(range);
        image->UnmarkRangeEffect(range);
    }
}

void ClearWhole(std::span<CCellImage* const> images) {
    for (CCellImage* image : images) {
        // White is the neutral tint: combined with it, a given colour comes out of Combine
        // unchanged.
        image->SetTintColor(0xFFFFFF);
        image->ClearColorEffects();
        image->UnmarkRangeEffect(0);
    }
}

void SetRangeEffect(std::span<CCellImage* const> images, uint8_t kind, int range, uint32_t color, uint8_t amount) {
    for (CCellImage* image : images) {
        image->SetRangeColorEffect(kind, range, color, amount);
        if (kind != 0) image->MarkRangeEffect(range);
    }
}

void SetWholeEffect(std::span<CCellImage* const> images, uint8_t kind, uint32_t color, uint8_t amount) {
    for (CCellImage* image : images) {
        // Kind 0 replaces the tint, which a later STintScope combines with and restores; it sets
        // no mark.
        if (kind == 0) {
            image->SetTintColor(color);
        } else {
            image->SetColorEffect(kind, color, amount);
            image->MarkRangeEffect(0);
        }
    }
}

}  // namespace monsterrender
