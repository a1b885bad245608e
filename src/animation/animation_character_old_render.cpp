// Drawing the old-style characters: the shadow first, the layers in their order by facing, and the
// colour operations by part code over the west images and, without "Sprite Mirror", the east ones.
#include <algorithm>

#include "animation/animation_character_old.h"
#include "animation/character_animation_common.h"
#include "game/game_options.h"
#include "media/image/bitmap_image.h"
#include "media/video/render.h"
#include "media/image/resource_bitmap.h"
#include "world/view/velmora.h"

using characteranimation::GradientBitmap;

// Composes the character from up to five cell images and answers for its size and colours. Render
// opens a cell draw on the view, draws shadow, body, helmet, shield and weapon into it, clips the
// result against the walls and then puts it on screen; GetFrameExtent and GetBoundingRect work out
// the rectangle those layers share. The colour methods take one byte, part in the high four bits
// and range in the low four, and go through GetPartPalette and ColoredImages to find what the part
// can change. The current image pointers and the show flags decide which layers take part.
void CAnimationCharacterOld::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                                    const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                                    int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    if (view == nullptr || m_pCurrentBodyImage == nullptr) return;
    const bool mirrored = IsMirroredDirection() != 0;
    flags |= kDrawAlways;
    if (mirrored) flags |= kDrawMirrored;
    if (translucency != 0) flags |= kDrawAlpha;
    const CPosition at{point.x, point.y + height};
    if (!view->BeginCellDraw(frame, flags, at, centre)) return;
    if (!view->SetDrawClip(frame, flags)) return;
    // The replacement colours go to the body image alone and must be set before it is drawn.
    if (m_bNewPalette) {
        if (CResourceBitmap* bitmap = m_newPalette.GetBitmap())
            m_pCurrentBodyImage->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    m_pCurrentBodyImage->SetTintColor(tint);
    if (m_pCurrentShadowImage != nullptr) m_pCurrentShadowImage->SetTintColor(tint);
    if (m_bShowHelmet && m_pCurrentHelmetImage != nullptr) m_pCurrentHelmetImage->SetTintColor(tint);
    if (m_bShowWeapon) {
        if (m_pCurrentShieldImage != nullptr) m_pCurrentShieldImage->SetTintColor(tint);
        if (m_pCurrentWeaponImage != nullptr) m_pCurrentWeaponImage->SetTintColor(tint);
    }
    auto draw = [&](CCellImage* image, int32_t alpha) { view->DrawCell(*image, centre.x, centre.y, flags, alpha); };
    // Drawn first so that it lies beneath every layer, and with alpha 0 where the others pass the
    // translucency.
    if (m_pCurrentShadowImage != nullptr) draw(m_pCurrentShadowImage, 0);
    auto body = [&] { draw(m_pCurrentBodyImage, translucency); };
    auto helmet = [&] {
        if (m_bShowHelmet && m_pCurrentHelmetImage != nullptr) draw(m_pCurrentHelmetImage, translucency);
    };
    auto shield = [&] {
        if (m_bShowWeapon && m_pCurrentShieldImage != nullptr) draw(m_pCurrentShieldImage, translucency);
    };
    auto weapon = [&] {
        if (m_bShowWeapon && m_pCurrentWeaponImage != nullptr) draw(m_pCurrentWeaponImage, translucency);
    };
    // A mirrored facing is ordered like the west facing whose picture it borrows: 13 becomes 3 and
    // 15 becomes 1. The remainder keeps the result within 0 to 15.
    const int source = mirrored ? (16 - m_nFacing) % 16 : m_nFacing;
    if (source <= 2) {
        body(), helmet(), shield(), weapon();
    } else if (source <= 7) {
        // m_bWeaponInFront moves the weapon from before the body to after it here; for facings 9
        // and up the same flag does the reverse.
        if (!m_bWeaponInFront) weapon();
        body(), helmet(), shield();
        if (m_bWeaponInFront) weapon();
    } else if (source == 8) {
        shield(), weapon(), body(), helmet();
    } else {
        shield();
        if (m_bWeaponInFront) weapon();
        body(), helmet();
        if (!m_bWeaponInFront) weapon();
    }
    CRectangle walls = clip;
    // The cell is drawn lower by height, so the clip rectangle is moved the other way to stay in
    // line with it.
    walls.top -= height;
    walls.bottom -= height;
    view->DrawCellClipped(point.x, point.y, height, centre, walls, seeThrough, flags);
    CRectangle drawn = frame;
    if (reportRect) view->EndCellDraw(flags, &drawn, CPosition{centre.x + at.x, centre.y + at.y});
    else view->EndCellDraw(flags, nullptr, CPosition{});
    int mode = kModeNormal;
    if (m_bOutline) mode = (flags & kDrawHighlighted) ? kModeHighlightedOutline : kModeOutline;
    RenderSetDrawMode(mode);
    const int32_t inset = m_bOutline ? 4 : 1;
    CRectangle inner = frame;
    inner.Shrink(inset, inset, inset, inset);
    view->DrawImageMirrored(frame, at.x, at.y, centre.x, centre.y, flags, inner);
    // The draw mode outlasts this call, so it is put back for whatever is drawn next.
    RenderSetDrawMode(kModeNormal);
}

// ---- extent ----

int32_t CAnimationCharacterOld::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    // Without a body there is nothing to measure, and the zero rectangle goes straight to the
    // outline step.
    rect = CRectangle{};
    centre = CPosition{};
    if (m_pCurrentBodyImage == nullptr) return WidenForOutline(rect, centre);
    CCellImage* layers[5] = {m_pCurrentBodyImage, m_pCurrentShadowImage,
                             m_bShowWeapon ? m_pCurrentWeaponImage : nullptr,
                             m_bShowWeapon ? m_pCurrentShieldImage : nullptr,
                             m_bShowHelmet ? m_pCurrentHelmetImage : nullptr};
    int width[5] = {}, height[5] = {}, cx[5] = {}, cy[5] = {};
    for (int i = 0; i < 5; ++i) {
        if (layers[i] == nullptr) continue;
        layers[i]->GetFrameSize(width[i], height[i]);
        layers[i]->GetFrameCenter(cx[i], cy[i]);
    }
    // Layers are aligned on their centres, so the shared centre is the largest x and the largest y
    // among them.
    centre = CPosition{cx[0], cy[0]};
    for (int i = 1; i < 5; ++i)
        if (layers[i] != nullptr) centre = CPosition{std::max(centre.x, cx[i]), std::max(centre.y, cy[i])};
    int w = 0, h = 0;
    for (int i = 0; i < 5; ++i) {
        if (layers[i] == nullptr) continue;
        // Each layer is shifted by the gap between its centre and the shared one. A body 60 wide
        // with centre 20 beside a weapon 40 wide with centre 35 gives 60 + 35 - 20 = 75.
        w = std::max(w, width[i] + centre.x - cx[i]);
        h = std::max(h, height[i] + centre.y - cy[i]);
    }
    rect = CRectangle{0, 0, w, h};
    // Filled in once from the body's own frame, not from the union, and left alone when a height
    // is already known.
    if (GetHeight() == 0) m_nHeight = height[0];
    return WidenForOutline(rect, centre);
}

void CAnimationCharacterOld::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                             int32_t heightOffset, int32_t width, int32_t height) {
    // Mirroring measures the centre from the right edge. With position 100, centre 30 and width
    // 80, the plain rectangle runs from 70 to 150 and the mirrored one from 50 to 130.
    rect.left = IsMirroredDirection() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = position.y - centre.y + heightOffset;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

// ---- colours ----

int CAnimationCharacterOld::ColoredImages(int32_t part, CCellImage* out[kBodySlots]) {
    // The shadow and unknown codes answer 0, so the callers' loops simply do nothing for them.
    if (part != kPartBody && part != kPartWeapon && part != kPartShield && part != kPartHelmet) return 0;
    std::span<CCellImage> images = LayerOf(part).images;
    int n = 0;
    // Even slots are the west pictures. Under "Sprite Mirror" the body therefore yields 6 of its
    // 12 images and the weapon 5 of its 10.
    for (size_t slot = 0; slot < images.size(); ++slot)
        if (g_nSpriteMirror == 0 || slot % 2 == 0) out[n++] = &images[slot];
    return n;
}

// Null means the part has no colours to change now, either because the layer is absent or because
// the body keeps its files' own palette. SetColorRange and SetColorEffect rely on this to skip
// such parts.
CColorPalette* CAnimationCharacterOld::GetPartPalette(int32_t part) {
    switch (part) {
    case kPartBody: return m_bFalseColor ? &m_bodyPalette : nullptr;
    case kPartWeapon: return m_pCurrentWeaponImage != nullptr ? &m_weaponPalette : nullptr;
    case kPartShield: return m_pCurrentShieldImage != nullptr ? &m_shieldPalette : nullptr;
    case kPartHelmet: return m_bEquipHelmet && m_pCurrentHelmetImage != nullptr ? &m_helmetPalette : nullptr;
    default: return nullptr;
    }
}

void CAnimationCharacterOld::SetColorRange(uint8_t range, uint8_t color) {
    if (range >= 0x40) return;
    CColorPalette* palette = GetPartPalette(range & 0xF0);
    CResourceBitmap* gradient = GradientBitmap();
    // Code 0x25, for example, splits into the shield, 0x20, and its range 5.
    if (palette != nullptr && gradient != nullptr) palette->SetRange(range & 0xF, color, *gradient);
}

void CAnimationCharacterOld::SetColorRangeAll(uint8_t color) {
    for (int32_t part : {kPartBody, kPartWeapon, kPartShield, kPartHelmet})
        for (int range = 0; range < kRangeCount; ++range) SetColorRange(uint8_t(part | range), color);
}

void CAnimationCharacterOld::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    if (range > 0x30) return;
    const int32_t part = range & 0xF0;
    const int r = range & 0xF;
    CCellImage* images[kBodySlots];
    // A body without false colour has no separate ranges, so the effect covers the whole image
    // whatever range was asked for, and range 0 carries the mark.
    if (part == kPartBody && !m_bFalseColor) {
        for (int i = 0, n = ColoredImages(part, images); i < n; ++i) {
            // Kind 0 is a plain tint and leaves no mark, here as in the range branch below.
            if (kind == 0) {
                images[i]->SetTintColor(color);
            } else {
                images[i]->SetColorEffect(kind, color, amount);
                images[i]->MarkRangeEffect(0);
            }
        }
        return;
    }
    if (GetPartPalette(part) == nullptr) return;
    for (int i = 0, n = ColoredImages(part, images); i < n; ++i) {
        images[i]->SetRangeColorEffect(kind, r, color, amount);
        if (kind != 0) images[i]->MarkRangeEffect(r);
    }
}

void CAnimationCharacterOld::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    if (m_bFalseColor) {
        for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(range), color, amount);
    } else {
        // One call is enough, as each range would only repeat the same effect on the whole body.
        SetColorEffect(kind, kPartBody, color, amount);
    }
    for (int32_t part : {kPartWeapon, kPartShield, kPartHelmet})
        for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(part | range), color, amount);
}

void CAnimationCharacterOld::ClearColorEffect(uint8_t range) {
    if (range > 0x30) return;
    const int32_t part = range & 0xF0;
    const int r = range & 0xF;
    CCellImage* images[kBodySlots];
    const int n = ColoredImages(part, images);
    if (part == kPartBody && !m_bFalseColor) {
        for (int i = 0; i < n; ++i) {
            // White takes back the tint that kind 0 sets on such a body.
            images[i]->SetTintColor(0xFFFFFF);
            images[i]->ClearColorEffects();
            images[i]->UnmarkRangeEffect(0);
        }
        return;
    }
    if (part == kPartHelmet && !m_bEquipHelmet) return;
    // Unlike SetColorEffect this does not ask for a palette, so a weapon or shield layer is
    // cleared even while it has no current image. The equipment setters depend on that, since they
    // clear before attaching.
    for (int i = 0; i < n; ++i) {
        images[i]->ClearRangeColorEffects(r);
        images[i]->UnmarkRangeEffect(r);
    }
}

void CAnimationCharacterOld::ClearAllColorEffects() {
    // Follows the same split as SetColorEffectAll, so what was set by range is cleared by range
    // and a whole-body effect is cleared once.
    if (m_bFalseColor) {
        for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(range));
    } else {
        ClearColorEffect(kPartBody);
    }
    for (int32_t part : {kPartWeapon, kPartShield, kPartHelmet})
        for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(part | range));
}
