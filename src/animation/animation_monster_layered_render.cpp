// Drawing the layered monsters: body and weapon in the order the facing class gives, the extent of
// both layers, and the colour operations by part code over the G1 and G2 images and, without
// "Sprite Mirror", the east ones.
#include <algorithm>

#include "animation/animation_monster_layered_base.h"
#include "animation/character_animation_common.h"
#include "game/game_options.h"
#include "media/image/bitmap_image.h"
#include "media/image/resource_bitmap.h"
#include "media/video/render.h"
#include "world/view/velmora.h"

using characteranimation::GradientBitmap;

namespace {

constexpr uint32_t kLayeredTransparentKey = 0x1;
constexpr uint32_t kLayeredHalfShadow = 0x4;
constexpr uint32_t kLayeredWorldPoint = 0x80;

}  // namespace

// Body and weapon are drawn between BeginCellDraw and EndCellDraw in the order the facing class
// asks for, and DrawImageMirrored then draws the result at the raised point. A weapon without a
// current body image is not drawn.
void CAnimationMonsterLayeredBase::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                                          const CPosition& centre, uint32_t flags, uint32_t tint,
                                          const CRectangle& clip, int32_t seeThrough, int32_t reportRect,
                                          int32_t height, int32_t translucency) {
    if (view == nullptr || m_pCurrentBodyImage == nullptr) return;
    // With mirroring off the east files supply the eastern facings, so the mirror flag is not
    // added here; it would flip cells that already face the right way.
    if (g_nSpriteMirror == 0) {
        flags |= kLayeredHalfShadow | kLayeredWorldPoint;
        if (translucency != 0) flags |= kDrawAlpha;
    } else {
        // Facings past the last unmirrored one reuse a western cycle and need the flip: with a
        // limit of 9, facing 9 is drawn as it is and facing 10 is mirrored.
        if (m_nFacing > LastUnmirroredFacing()) flags |= kDrawMirrored;
        flags |= translucency != 0 ? kLayeredWorldPoint | kDrawAlpha : kLayeredTransparentKey;
    }
    const CPosition at{point.x, point.y + height};
    if (!view->BeginCellDraw(frame, flags, at, centre)) return;
    if (!view->SetDrawClip(frame, flags)) return;
    if (m_bNewPalette) {
        if (CResourceBitmap* bitmap = m_newPalette.GetBitmap())
            m_pCurrentBodyImage->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    CCellImage* weapon = m_bShowWeapon ? m_pCurrentWeaponImage : nullptr;
    // The given tint stays on the images: the next draw gives its own.
    m_pCurrentBodyImage->SetTintColor(tint);
    if (weapon != nullptr) weapon->SetTintColor(tint);
    auto draw = [&](CCellImage* image) {
        if (image != nullptr) view->DrawCell(*image, centre.x, centre.y, flags, translucency);
    };
    // What is drawn later covers what came before. Classes 0 to 2 put the weapon over the body and
    // class 8 puts it under, whatever the swap flag says. Classes 3 to 7 draw the weapon first and
    // classes from 9 up draw it last, and the swap flag reverses just these two groups.
    const int d = FacingClass();
    const bool swap = m_bSwapWeaponLayer != 0;
    if (d <= 2) {
        draw(m_pCurrentBodyImage), draw(weapon);
    } else if (d <= 7) {
        if (!swap) draw(weapon);
        draw(m_pCurrentBodyImage);
        if (swap) draw(weapon);
    } else if (d == 8) {
        draw(weapon), draw(m_pCurrentBodyImage);
    } else {
        if (swap) draw(weapon);
        draw(m_pCurrentBodyImage);
        if (!swap) draw(weapon);
    }
    // DrawCellClipped takes the point without the height, unlike the raised point used above, so
    // the clip rectangle is shifted by the same height to stay in step. A height of -20 moves its
    // top and bottom 20 down.
    CRectangle walls = clip;
    walls.top -= height;
    walls.bottom -= height;
    view->DrawCellClipped(point.x, point.y, height, centre, walls, seeThrough, flags);
    CRectangle drawn = frame;
    if (reportRect) view->EndCellDraw(flags, &drawn, CPosition{centre.x + at.x, centre.y + at.y});
    else view->EndCellDraw(flags, nullptr, CPosition{});
    // The draw mode belongs to the renderer and outlives this call, so it is set just before the
    // one draw that needs it and put back to normal after it.
    int mode = kModeNormal;
    if (m_bOutline) mode = (flags & kDrawHighlighted) ? kModeHighlightedOutline : kModeOutline;
    RenderSetDrawMode(mode);
    const int32_t inset = m_bOutline ? 4 : 1;
    CRectangle inner = frame;
    inner.Shrink(inset, inset, inset, inset);
    view->DrawImageMirrored(frame, at.x, at.y, centre.x, centre.y, flags, inner);
    RenderSetDrawMode(kModeNormal);
}

// ---- extent ----

int32_t CAnimationMonsterLayeredBase::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    rect = CRectangle{};
    centre = CPosition{};
    if (m_pCurrentBodyImage == nullptr) return WidenForOutline(rect, centre);
    int bw = 0, bh = 0, bx = 0, by = 0;
    m_pCurrentBodyImage->GetFrameSize(bw, bh);
    m_pCurrentBodyImage->GetFrameCenter(bx, by);
    centre = CPosition{bx, by};
    int w = bw, h = bh;
    if (m_bShowWeapon && m_pCurrentWeaponImage != nullptr) {
        int ww = 0, wh = 0, wx = 0, wy = 0;
        m_pCurrentWeaponImage->GetFrameSize(ww, wh);
        m_pCurrentWeaponImage->GetFrameCenter(wx, wy);
        // The two layers lie centre on centre, so the shared centre is the larger one on each axis
        // and each size grows by the distance its own centre had to move. A body 40 wide with
        // centre 20 and a weapon 60 wide with centre 45 give centre 45 and width max(40 + 25, 60 +
        // 0) = 65.
        centre = CPosition{std::max(bx, wx), std::max(by, wy)};
        w = std::max(bw + centre.x - bx, ww + centre.x - wx);
        h = std::max(bh + centre.y - by, wh + centre.y - wy);
    }
    rect = CRectangle{0, 0, w, h};
    // The height is taken from the body alone and only while it is still zero, so a raised weapon
    // does not make the creature taller.
    if (GetHeight() == 0) m_nHeight = bh;
    return WidenForOutline(rect, centre);
}

// A mirrored frame has its centre measured from the right edge, so its left edge lies width minus
// centre to the left of the position. With position 100, width 65 and centre 45 the plain left
// edge is 55 and the mirrored one 80.
void CAnimationMonsterLayeredBase::GetBoundingRect(CRectangle& rect, const CPosition& position,
                                                   const CPosition& centre, int32_t heightOffset, int32_t width,
                                                   int32_t height) {
    rect.left = IsMirroredDirection() ? position.x - width + centre.x : position.x - centre.x;
    rect.top = position.y - centre.y + heightOffset;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// ---- colours ----

int CAnimationMonsterLayeredBase::ColoredImages(int32_t part, CCellImage* out[4], bool always) {
    if (part != kPartBody && part != kPartWeapon) return 0;
    if (part == kPartWeapon && !always && m_pCurrentWeaponImage == nullptr) return 0;
    SLayer layer = LayerOf(part);
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (g_nSpriteMirror == 0 || i % 2 == 0) out[n++] = layer.images[i];
    return n;
}

// Clearing passes always as true where setting does not: the weapon images are reached even while
// no weapon is drawn, so an effect put on them earlier does not show again when they come back
// into use.
void CAnimationMonsterLayeredBase::ClearColorEffect(uint8_t range) {
    CCellImage* images[4];
    const int n = ColoredImages(range & 0xF0, images, true);
    const int r = range & 0xF;
    for (int i = 0; i < n; ++i) {
        if (UsesColorRanges()) {
            images[i]->ClearRangeColorEffects(r);
            images[i]->UnmarkRangeEffect(r);
        } else {
            images[i]->SetTintColor(0xFFFFFF);
            images[i]->ClearColorEffects();
            images[i]->UnmarkRangeEffect(0);
        }
    }
}

void CAnimationMonsterLayeredBase::ClearAllColorEffects() {
    for (int32_t part : {kPartBody, kPartWeapon}) {
        if (!UsesColorRanges()) {
            ClearColorEffect(uint8_t(part));
            continue;
        }
        for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(part | range));
    }
}

void CAnimationMonsterLayeredBase::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    CCellImage* images[4];
    const int n = ColoredImages(range & 0xF0, images);
    const int r = range & 0xF;
    for (int i = 0; i < n; ++i) {
        // Kind 0 marks no effect in either mode, and on whole images it is just the tint. The
        // whole-image branch marks slot 0, the same slot ClearColorEffect unmarks.
        if (UsesColorRanges()) {
            images[i]->SetRangeColorEffect(kind, r, color, amount);
            if (kind != 0) images[i]->MarkRangeEffect(r);
        } else if (kind == 0) {
            images[i]->SetTintColor(color);
        } else {
            images[i]->SetColorEffect(kind, color, amount);
            images[i]->MarkRangeEffect(0);
        }
    }
}

void CAnimationMonsterLayeredBase::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    for (int32_t part : {kPartBody, kPartWeapon}) {
        if (!UsesColorRanges()) {
            SetColorEffect(kind, uint8_t(part), color, amount);
            continue;
        }
        for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(part | range), color, amount);
    }
}

// The code splits into part and range: 0x13 is range 3 of the weapon. A request for an unknown
// part, a weapon that is not current or a range out of bounds is dropped silently.
void CAnimationMonsterLayeredBase::SetColorRange(uint8_t range, uint8_t color) {
    if (!UsesColorRanges()) return;
    const int32_t part = range & 0xF0;
    CColorPalette* palette = part == kPartBody                                      ? &m_bodyPalette
                             : part == kPartWeapon && m_pCurrentWeaponImage != nullptr ? &m_weaponPalette
                                                                                      : nullptr;
    CResourceBitmap* gradient = GradientBitmap();
    if (palette != nullptr && gradient != nullptr && (range & 0xF) < kRangeCount)
        palette->SetRange(range & 0xF, color, *gradient);
}

void CAnimationMonsterLayeredBase::SetColorRangeAll(uint8_t color) {
    for (int32_t part : {kPartBody, kPartWeapon})
        for (int range = 0; range < kRangeCount; ++range) SetColorRange(uint8_t(part | range), color);
}
