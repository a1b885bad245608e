// Drawing the new-style characters: the layers in their order by source facing, and the colour
// operations addressed by part code.
#include "animation/animation_character.h"

#include "animation/character_animation_common.h"
#include "media/image/bitmap_image.h"
#include "media/video/render.h"
#include "media/image/resource_bitmap.h"
#include "world/view/velmora.h"

namespace {

constexpr uint32_t kDrawBrightest = 0x8;
constexpr uint32_t kDrawMultiply = 0x2200;

// An image object can be there without naming a resource; the weapon layer is drawn and hit-tested
// only when it has a name.
bool HasName(const CCellImage& image) { return image.m_animation.GetName().IsSet(); }

}  // namespace

using characteranimation::GradientBitmap;

// Draws the layers one over another between BeginCellDraw and EndCellDraw, then puts the result
// out with DrawImageMirrored. If either of the first two view calls fails, it returns before any
// image is changed.
void CAnimationCharacter::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                                 const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                                 int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    if (view == nullptr || m_pCurrentBodyImage == nullptr) return;
    flags |= kDrawAlways;
    if (IsMirroredDirection()) flags |= kDrawMirrored;
    if (m_bBrightest) flags |= kDrawBrightest;
    if (m_bMultiplyBlend) flags |= kDrawMultiply;
    if (translucency != 0) flags |= kDrawAlpha;
    const CPosition at{point.x, point.y + height};
    if (!view->BeginCellDraw(frame, flags, at, centre)) return;
    if (!view->SetDrawClip(frame, flags)) return;
    if (m_bNewPalette) {
        // Only the body takes the replacement palette. It is set again at each drawing, and
        // without a bitmap the body keeps the colours it has.
        if (CResourceBitmap* bitmap = m_newPalette.GetBitmap())
            m_pCurrentBodyImage->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    m_pCurrentBodyImage->SetTintColor(tint);
    if (m_bShowHelmet && m_pCurrentHelmetImage != nullptr) m_pCurrentHelmetImage->SetTintColor(tint);
    if (m_bShowWeapon) {
        if (m_pCurrentShieldImage != nullptr) m_pCurrentShieldImage->SetTintColor(tint);
        if (m_pCurrentWeaponImage != nullptr) m_pCurrentWeaponImage->SetTintColor(tint);
    }
    auto draw = [&](CCellImage* image) { view->DrawCell(*image, centre.x, centre.y, flags, translucency); };
    auto body = [&] { draw(m_pCurrentBodyImage); };
    auto helmet = [&] {
        if (m_bShowHelmet && m_pCurrentHelmetImage != nullptr) draw(m_pCurrentHelmetImage);
    };
    auto shield = [&] {
        if (m_bShowWeapon && m_pCurrentShieldImage != nullptr) draw(m_pCurrentShieldImage);
    };
    auto weapon = [&] {
        if (m_bShowWeapon && m_pCurrentWeaponImage != nullptr && HasName(*m_pCurrentWeaponImage))
            draw(m_pCurrentWeaponImage);
    };
    // Facings past the last unmirrored one reuse the picture of their mirror image: with a limit
    // of 8, facing 13 gives 16 - 13 = 3. The layer order goes by that source facing.
    const int source = m_nFacing <= m_nLastUnmirroredFacing ? m_nFacing : 16 - m_nFacing;
    if (source <= 2) {
        body(), helmet(), shield(), weapon();
    } else if (source <= 7) {
        if (!m_bWeaponInFront) weapon();
        body(), helmet(), shield();
        if (m_bWeaponInFront) weapon();
    } else {
        // At 8 and above the weapon lies under everything, and the helmet comes after the shield
        // instead of before it.
        weapon(), body(), shield(), helmet();
    }
    // The clip moves by the opposite of the height, as the call below gets the ground point and
    // the height separately: a top of 100 with height -20 becomes 120.
    CRectangle walls = clip;
    walls.top -= height;
    walls.bottom -= height;
    view->DrawCellClipped(point.x, point.y, height, centre, walls, seeThrough, flags);
    CRectangle drawn = frame;
    if (reportRect) view->EndCellDraw(flags, &drawn, CPosition{centre.x + at.x, centre.y + at.y});
    else view->EndCellDraw(flags, nullptr, CPosition{});
    int mode = kModeNormal;
    if (m_bOutline) mode = (flags & kDrawHighlighted) ? kModeHighlightedOutline : kModeOutline;
    // The draw mode outlives this call, so it is put back to normal at the end; otherwise whatever
    // is drawn next could be outlined too.
    RenderSetDrawMode(mode);
    const int32_t inset = m_bOutline ? 4 : 1;
    CRectangle inner = frame;
    inner.Shrink(inset, inset, inset, inset);
    view->DrawImageMirrored(frame, at.x, at.y, centre.x, centre.y, flags, inner);
    RenderSetDrawMode(kModeNormal);
}

// The parts share the frame's centre; a mirrored facing flips the whole figure about it.
bool CAnimationCharacter::IsFigureAt(const CPosition& offset) {
    // Columns 0 and -1 lie on either side of the mirror axis, so they swap: 3 becomes -4, and -1
    // becomes 0.
    const int x = IsMirroredDirection() ? -offset.x - 1 : offset.x;
    const auto covers = [&](CCellImage* image) { return image != nullptr && image->IsOpaqueAt(x, offset.y); };
    if (covers(m_pCurrentBodyImage)) return true;
    if (m_bShowHelmet && covers(m_pCurrentHelmetImage)) return true;
    if (!m_bShowWeapon) return false;
    return covers(m_pCurrentShieldImage) ||
           (m_pCurrentWeaponImage != nullptr && HasName(*m_pCurrentWeaponImage) && covers(m_pCurrentWeaponImage));
}

// ---- colours ----

std::span<CCellImage> CAnimationCharacter::LayerImages(int part) {
    // The spans refer to the members' own images, so changes made through them last. An unknown
    // part gives an empty span, and loops over it do nothing.
    switch (part) {
    case kPartBody: return m_bodyImages;
    case kPartWeapon: return m_weaponImages;
    case kPartShield: return m_shieldImages;
    case kPartHelmet: return m_helmetImages;
    default: return {};
    }
}

CColorPalette* CAnimationCharacter::LayerPalette(int part) { return GetPartPalette(part); }

void CAnimationCharacter::SetColorRange(uint8_t range, uint8_t color) {
    // The high four bits name the part and the low four the range in it: 0x23 is range 3 of part
    // 0x20.
    if (range >= 0x40) return;
    CColorPalette* palette = LayerPalette(range & 0xF0);
    CResourceBitmap* gradient = GradientBitmap();
    if (palette != nullptr && gradient != nullptr) palette->SetRange(range & 0xF, color, *gradient);
}

void CAnimationCharacter::SetColorRangeAll(uint8_t color) {
    for (int part : {kPartBody, kPartWeapon, kPartShield, kPartHelmet})
        for (int range = 0; range < kRangeCount; ++range) SetColorRange(uint8_t(part | range), color);
}

void CAnimationCharacter::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    if (range > 0x30) return;
    const int part = range & 0xF0, r = range & 0xF;
    // Without false colour the effect covers the whole body image, r is ignored, and kind 0 is a
    // plain tint. With false colour the body takes the same path by ranges as the other parts.
    if (part == kPartBody && !m_bFalseColor) {
        for (CCellImage& image : m_bodyImages) {
            if (kind == 0) {
                image.SetTintColor(color);
            } else {
                image.SetColorEffect(kind, color, amount);
                // A whole-body effect is recorded under range 0, which is the mark
                // ClearColorEffect takes away.
                image.MarkRangeEffect(0);
            }
        }
        return;
    }
    if (LayerPalette(part) == nullptr) return;
    // All images of the layer get the effect, not just the current one, so it holds when another
    // of them is drawn.
    for (CCellImage& image : LayerImages(part)) {
        image.SetRangeColorEffect(kind, r, color, amount);
        if (kind != 0) image.MarkRangeEffect(r);
    }
}

void CAnimationCharacter::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    if (m_bFalseColor) {
        for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(range), color, amount);
    } else {
        // One call is enough, since the range is ignored for a body without false colour.
        SetColorEffect(kind, kPartBody, color, amount);
    }
    for (int part : {kPartWeapon, kPartShield, kPartHelmet})
        for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(part | range), color, amount);
}

void CAnimationCharacter::ClearColorEffect(uint8_t range) {
    if (range > 0x30) return;
    const int part = range & 0xF0, r = range & 0xF;
    if (part == kPartBody && !m_bFalseColor) {
        for (CCellImage& image : m_bodyImages) {
            // Kind 0 sets the tint and leaves no mark, so undoing it means putting the tint back
            // to white.
            image.SetTintColor(0xFFFFFF);
            image.ClearColorEffects();
            image.UnmarkRangeEffect(0);
        }
        return;
    }
    // Weapon and shield clear whether or not the layer is there; the helmet only while shown at all.
    if (part == kPartHelmet && !m_bEquipHelmet) return;
    for (CCellImage& image : LayerImages(part)) {
        image.ClearRangeColorEffects(r);
        image.UnmarkRangeEffect(r);
    }
}

// Walks the same parts and ranges as SetColorEffectAll; ClearColorEffect decides for each whether
// there is something to do.
void CAnimationCharacter::ClearAllColorEffects() {
    if (m_bFalseColor) {
        for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(range));
    } else {
        ClearColorEffect(kPartBody);
    }
    for (int part : {kPartWeapon, kPartShield, kPartHelmet})
        for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(part | range));
}
