// Drawing the new-style monsters: the body, then the glow and the weapon, their frame extent, and
// the colour operations addressed by part code.
#include <algorithm>

#include "animation/animation_monster.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_render.h"
#include "media/image/draw_flags.h"
#include "media/image/resource_bitmap.h"
#include "media/video/render.h"
#include "world/view/velmora.h"

using characteranimation::GradientBitmap;

void CAnimationMonster::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                               const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                               int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    if (view == nullptr || m_pCurrentBodyImage == nullptr) return;
    // A lit creature takes no tint: the two tint flags are removed here, and the tint scopes below
    // are told not to apply one.
    const bool lit = m_bBrightest || m_bLightSource || m_bMultiplyBlend;
    if (m_bBrightest) flags |= kDrawScreenBlend;
    if (m_bMultiplyBlend) flags |= 0x2200;
    if (lit) flags &= ~uint32_t(kDrawGlobalTint | kDrawTint);
    if (IsMirroredDirection()) flags |= kDrawMirrored;
    int32_t alpha = 0;
    // A creature that is translucent by nature converts the requested translucency into its alpha,
    // even when the request is 0. Others become see-through only when asked.
    if (m_bTranslucent) {
        flags |= kDrawAlways | kDrawAlpha;
        alpha = monsterrender::TranslucentAlpha(translucency);
    } else {
        flags |= kDrawAlways;
        // The glow gives the creature its light: it is never drawn see-through.
        if (translucency != 0 && !m_bGlow) {
            flags |= kDrawAlpha;
            alpha = translucency;
        }
    }
    // The replacement colours go to the body image alone. If the palette has no bitmap, the body
    // keeps the colours it has.
    if (m_bNewPalette) {
        if (CResourceBitmap* bitmap = m_newPalette.GetBitmap())
            m_pCurrentBodyImage->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    // Null stands for a weapon that is hidden or absent, and the span lengths below then leave it
    // out of the composition.
    CCellImage* weapon = m_bShowWeapon && m_pCurrentWeaponImage != nullptr ? m_pCurrentWeaponImage : nullptr;
    // Both scopes last until the function returns, so they cover whichever of the two drawing
    // paths is taken. The glow has none and is drawn without the tint.
    monsterrender::STintScope bodyTint(m_pCurrentBodyImage, tint, !lit);
    monsterrender::STintScope weaponTint(weapon, tint, !lit);
    CCellImage* glow = m_bGlow ? m_pCurrentGlowImage : nullptr;
    const monsterrender::SPlacement at{frame, point, centre, clip, seeThrough, reportRect, height};
    if (glow == nullptr) {
        // One composition: the weapon over the body.
        CCellImage* images[2] = {m_pCurrentBodyImage, weapon};
        // The span has length 1 without a weapon, so the null second entry is never handed on.
        monsterrender::DrawComposition(*view, std::span(images, weapon != nullptr ? 2 : 1), at, flags, alpha,
                                       m_bOutline != 0);
        return;
    }
    // The glow adds over what is drawn: it and the weapon over it go in a second, screen-blended
    // composition.
    CCellImage* body[1] = {m_pCurrentBodyImage};
    // The outline is asked for here and not in the second composition, so it follows the body
    // alone. The screen blend is likewise added for the second call only, and the body keeps its
    // own flags.
    monsterrender::DrawComposition(*view, body, at, flags, alpha, m_bOutline != 0);
    CCellImage* lights[2] = {glow, weapon};
    monsterrender::DrawComposition(*view, std::span(lights, weapon != nullptr ? 2 : 1), at, flags | kDrawScreenBlend,
                                   alpha, false);
}

// The body and the weapon share the frame's centre; a mirrored facing flips them about it.
bool CAnimationMonster::IsFigureAt(const CPosition& offset) {
    // Pixel columns have no middle one, so mirroring swaps 0 with -1 and 3 with -4. A plain sign
    // change would be one pixel off. The glow is not tested and does not count as part of the
    // figure.
    const int x = IsMirroredDirection() ? -offset.x - 1 : offset.x;
    if (m_pCurrentBodyImage != nullptr && m_pCurrentBodyImage->IsOpaqueAt(x, offset.y)) return true;
    return m_bShowWeapon && m_pCurrentWeaponImage != nullptr && m_pCurrentWeaponImage->IsOpaqueAt(x, offset.y);
}

// ---- extent ----

int32_t CAnimationMonster::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    rect = CRectangle{};
    centre = CPosition{};
    // Without a body the empty rectangle still passes through WidenForOutline, like the full one
    // at the end.
    if (m_pCurrentBodyImage == nullptr) return WidenForOutline(rect, centre);
    auto measure = [](CCellImage& image, CPosition& size, CPosition& middle) {
        image.GetFrameSize(size.x, size.y);
        image.GetFrameCenter(middle.x, middle.y);
    };
    CPosition bodySize, bodyCentre;
    measure(*m_pCurrentBodyImage, bodySize, bodyCentre);
    CPosition size = bodySize;
    centre = bodyCentre;
    if (m_bGlow && m_pCurrentGlowImage != nullptr) {
        CPosition glowSize, glowCentre;
        measure(*m_pCurrentGlowImage, glowSize, glowCentre);
        // Takes the larger centre and the larger size separately: a body 100 wide centred at 40
        // with a glow 120 wide centred at 50 gives centre 50 and width 120.
        centre = CPosition{std::max(centre.x, glowCentre.x), std::max(centre.y, glowCentre.y)};
        size = CPosition{std::max(size.x, glowSize.x), std::max(size.y, glowSize.y)};
    }
    if (m_bShowWeapon && m_pCurrentWeaponImage != nullptr) {
        CPosition weaponSize, weaponCentre;
        measure(*m_pCurrentWeaponImage, weaponSize, weaponCentre);
        centre = CPosition{std::max(centre.x, weaponCentre.x), std::max(centre.y, weaponCentre.y)};
        // The body is shifted by the growth of the centre, then the weapon is fitted in. A body
        // 100 wide centred at 40 and a weapon 90 wide centred at 60 give centre 60 and width 100 +
        // 20 = 120; the weapon needs only 90 + 60 - 60 = 90.
        size.x += centre.x - bodyCentre.x;
        size.y += centre.y - bodyCentre.y;
        size.x = std::max(size.x, weaponSize.x + centre.x - weaponCentre.x);
        size.y = std::max(size.y, weaponSize.y + centre.y - weaponCentre.y);
    }
    rect = CRectangle{0, 0, size.x, size.y};
    // The height comes from the body alone, so glow, weapon and outline do not make the creature
    // taller. It is set once, while still 0.
    if (GetHeight() == 0) m_nHeight = bodySize.y;
    return WidenForOutline(rect, centre);
}

void CAnimationMonster::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                        int32_t heightOffset, int32_t width, int32_t height) {
    monsterrender::BoundingRect(rect, position, centre, heightOffset, width, height, IsMirroredDirection() != 0);
}

// ---- colours ----

int CAnimationMonster::PartImages(int32_t part, CCellImage* out[2]) {
    // Both files' images are returned, not just the one showing, so that a colour effect stays
    // when the sequence changes file. An unknown part, or a weapon that is not there, gives 0 and
    // leaves out unfilled; callers must use the count.
    if (part == kPartBody) {
        out[0] = &m_bodyImageG1, out[1] = &m_bodyImageG2;
        return 2;
    }
    if (part == kPartWeapon && m_pCurrentWeaponImage != nullptr) {
        out[0] = &m_weaponImageG1, out[1] = &m_weaponImageG2;
        return 2;
    }
    return 0;
}

void CAnimationMonster::ClearColorEffect(uint8_t range) {
    // The high four bits name the part and the low four the colour range: 0x13 is range 3 of part
    // 0x10.
    const int32_t part = range & 0xF0;
    CCellImage* images[2];
    const int n = PartImages(part, images);
    // A body without false colour has no separate ranges, so clearing any one of them clears its
    // whole effect.
    if (part == kPartBody && !m_bFalseColor) {
        monsterrender::ClearWhole(std::span(images, size_t(n)));
        return;
    }
    monsterrender::ClearRange(std::span(images, size_t(n)), range & 0x0F);
}

void CAnimationMonster::ClearAllColorEffects() {
    if (m_bFalseColor) {
        for (int32_t part : {kPartBody, kPartWeapon})
            for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(part | range));
        return;
    }
    CCellImage* images[2];
    // The span only refers to the array, so it sees the pointers PartImages writes in the same
    // expression.
    for (int32_t part : {kPartBody, kPartWeapon}) monsterrender::ClearWhole(std::span(images, size_t(PartImages(part, images))));
}

void CAnimationMonster::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    CCellImage* images[2];
    const int n = PartImages(range & 0xF0, images);
    // Without false colour the range number is ignored and the effect covers the whole image.
    if (m_bFalseColor) monsterrender::SetRangeEffect(std::span(images, size_t(n)), kind, range & 0x0F, color, amount);
    else monsterrender::SetWholeEffect(std::span(images, size_t(n)), kind, color, amount);
}

void CAnimationMonster::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    for (int32_t part : {kPartBody, kPartWeapon}) {
        if (m_bFalseColor) {
            for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(part | range), color, amount);
        } else {
            // One call a part is enough here, since range 0 already stands for the whole image.
            SetColorEffect(kind, uint8_t(part), color, amount);
        }
    }
}

void CAnimationMonster::SetColorRange(uint8_t range, uint8_t color) {
    CColorPalette* palette = GetPartPalette(range & 0xF0);
    CResourceBitmap* gradient = GradientBitmap();
    // Four bits can hold up to 15, so the range is checked before it reaches the palette. A part
    // without a palette, or a missing gradient bitmap, makes the call do nothing.
    if (palette != nullptr && gradient != nullptr && (range & 0x0F) < kRangeCount)
        palette->SetRange(range & 0x0F, color, *gradient);
}

void CAnimationMonster::SetColorRangeAll(uint8_t color) {
    // Goes through SetColorRange for each part, so a part without a palette is passed over there.
    for (int32_t part : {kPartBody, kPartWeapon})
        for (int range = 0; range < kRangeCount; ++range) SetColorRange(uint8_t(part | range), color);
}
