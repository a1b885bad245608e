// Drawing the old-style monsters: one body image, its frame extent, and the colour operations over
// the west images and, without "Sprite Mirror", the east ones.
#include "animation/animation_monster_old.h"
#include "animation/character_animation_common.h"
#include "animation/monster_animation_render.h"
#include "game/game_options.h"
#include "media/image/draw_flags.h"
#include "media/image/resource_bitmap.h"
#include "world/view/velmora.h"

using characteranimation::GradientBitmap;

// Draws the image SetDirection chose. Flags and alpha are settled first, then the palette and tint
// are put on the image, and only then is it drawn.
void CAnimationMonsterOld::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                                  const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle& clip,
                                  int32_t seeThrough, int32_t reportRect, int32_t height, int32_t translucency) {
    if (view == nullptr || m_pCurrentBodyImage == nullptr) return;
    const bool seeThroughBody = m_bTranslucent || translucency != 0;
    if (g_nSpriteMirror == 0) {
        flags |= kDrawHalfShadow | 0x80;
    } else {
        if (m_nFacing > m_nLastUnmirroredFacing) flags |= kDrawMirrored;
        // The transparent key is used only for a solid body; a see-through one takes the other
        // flag and gets kDrawAlpha below.
        flags |= seeThroughBody ? 0x80 : kDrawTransparentKey;
    }
    int32_t alpha = 0;
    if (seeThroughBody) {
        flags |= kDrawAlpha;
        // A creature translucent by its settings has the caller's value converted, even when that
        // is 0; otherwise the value is the alpha as it stands.
        alpha = m_bTranslucent ? monsterrender::TranslucentAlpha(translucency) : translucency;
    }
    // Applied on each draw because a turn or a new sequence may have switched to another image. If
    // the bitmap cannot be had, the image keeps its colours.
    if (m_bNewPalette) {
        if (CResourceBitmap* bitmap = m_newPalette.GetBitmap())
            m_pCurrentBodyImage->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
    }
    // Must remain a named local, so that it lives until DrawComposition has returned.
    monsterrender::STintScope bodyTint(m_pCurrentBodyImage, tint, true);
    CCellImage* images[1] = {m_pCurrentBodyImage};
    const monsterrender::SPlacement at{frame, point, centre, clip, seeThrough, reportRect, height};
    monsterrender::DrawComposition(*view, images, at, flags, alpha, m_bOutline != 0);
}

int32_t CAnimationMonsterOld::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    if (m_pCurrentBodyImage == nullptr) {
        // Without an image the extent is empty, but it still passes through the outline widening.
        rect = CRectangle{};
        centre = CPosition{};
        return WidenForOutline(rect, centre);
    }
    return GetFrameExtentOf(*m_pCurrentBodyImage, rect, centre);
}

void CAnimationMonsterOld::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                           int32_t heightOffset, int32_t width, int32_t height) {
    // Uses the same mirror condition as Render, so the box matches the flipped picture.
    monsterrender::BoundingRect(rect, position, centre, heightOffset, width, height, IsMirroredDirection() != 0);
}

// ---- colours ----

void CAnimationMonsterOld::ClearColorEffect(uint8_t range) {
    // The high four bits name the part and the low four the colour range: 0x03 is range 3 of the
    // body, while 0x13 is ignored.
    if ((range & 0xF0) != kPartBody) return;
    CCellImage* images[4];
    // The span covers just the entries BodyImages filled, so the unset rest of the array is never
    // read.
    const std::span<CCellImage* const> body(images, size_t(BodyImages(images)));
    if (m_bFalseColor) monsterrender::ClearRange(body, range & 0x0F);
    else monsterrender::ClearWhole(body);
}

void CAnimationMonsterOld::ClearAllColorEffects() {
    if (m_bFalseColor) {
        for (int range = 0; range < kRangeCount; ++range) ClearColorEffect(uint8_t(range));
        return;
    }
    // Without false colour one call already clears the whole of each image.
    ClearColorEffect(kPartBody);
}

void CAnimationMonsterOld::SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) {
    if ((range & 0xF0) != kPartBody) return;
    CCellImage* images[4];
    const std::span<CCellImage* const> body(images, size_t(BodyImages(images)));
    if (m_bFalseColor) monsterrender::SetRangeEffect(body, kind, range & 0x0F, color, amount);
    else monsterrender::SetWholeEffect(body, kind, color, amount);
}

void CAnimationMonsterOld::SetColorEffectAll(uint8_t kind, uint32_t color, uint8_t amount) {
    if (m_bFalseColor) {
        for (int range = 0; range < kRangeCount; ++range) SetColorEffect(kind, uint8_t(range), color, amount);
        return;
    }
    // One call only: without false colour the range is disregarded, and looping would put the same
    // effect on the whole body kRangeCount times.
    SetColorEffect(kind, kPartBody, color, amount);
}

void CAnimationMonsterOld::SetColorRange(uint8_t range, uint8_t color) {
    CColorPalette* palette = GetPartPalette(range & 0xF0);
    CResourceBitmap* gradient = GradientBitmap();
    // The low four bits can reach 15, so they are checked against kRangeCount. Another part, or a
    // body without false colour, has no palette and is skipped.
    if (palette != nullptr && gradient != nullptr && (range & 0x0F) < kRangeCount)
        palette->SetRange(range & 0x0F, color, *gradient);
}

void CAnimationMonsterOld::SetColorRangeAll(uint8_t color) {
    for (int range = 0; range < kRangeCount; ++range) SetColorRange(uint8_t(range), color);
}
