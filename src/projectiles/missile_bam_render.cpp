// The drawing of the BAM projectile: the image's sequence for its direction, where the drawing
// goes, and the composition through the area view's cell drawing.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "media/image/cell_image.h"
#include "media/image/color_palette.h"
#include "media/video/display_mode.h"
#include "projectiles/missile_bam.h"
#include "media/image/resource_bitmap.h"
#include "world/area/game_area.h"

namespace {

// These bits join the ones from GetDrawFlags. kFlagImageTint is added to the cell flags alone, so
// the calls that open and close the draw do not receive it from here.
constexpr uint32_t kFlagOwnTint = 0x10000;
constexpr uint32_t kFlagShadow = 0x4;
constexpr uint32_t kFlagMirrorX = 0x10;
constexpr uint32_t kFlagMirrorY = 0x20;
constexpr uint32_t kFlagWorldPoint = 0x80;
constexpr uint32_t kFlagImageTint = 0x20000;

// Without a surface the program's own display mode is asked, and without either the answer is
// kMaxFrameSize.
int32_t MaxTextureHeight(const CDisplayMode* surface) {
    int width = CCellImage::kMaxFrameSize, height = CCellImage::kMaxFrameSize;
    if (surface == nullptr && g_pVastelHollin != nullptr) surface = g_pVastelHollin->GetDisplayMode();
    if (surface != nullptr) surface->GetMaxTextureSize(width, height);
    return height;
}

}  // namespace

// Masking with 15 wraps the direction, so -1 becomes 15 and 16 becomes 0. The halves folded here
// must agree with IsShownMirrored and IsShownFlipped, or the image is drawn facing the wrong way.
int CMissileBam::DirectionToSequence(int direction, int directionCount, bool mirrored) {
    const int d = direction & 15;
    switch (directionCount) {
    case 16: return mirrored && d > 8 ? 16 - d : d;
    // Direction 12 gives sequence 6, or 8 - 6 = 2 when mirrored. Direction 9 gives 4 either way.
    case 8: return mirrored && d >= 10 ? 8 - d / 2 : d / 2;
    case 5: {
        // A quarter turn of five sequences, the rest drawn mirrored and flipped.
        const int folded = d > 8 ? 16 - d : d;
        // Direction 11 folds to 5 and then to 8 - 5 = 3, drawn mirrored and flipped; direction 6
        // goes straight to 2 and is flipped without mirroring.
        return folded > 4 ? 8 - folded : folded;
    }
    // With 4 sequences, direction 10 gives 10 * 4 / 16 = 2.
    default: return directionCount > 1 ? d * directionCount / 16 : 0;
    }
}

bool CMissileBam::IsShownMirrored() const {
    if (m_nShownDirection <= 8) return false;
    // A five-direction image always folds its east half; the others only when they mirror.
    return m_nDirectionCount == 5 || (m_nDirectionCount > 1 && GetMirrorDirections() != 0);
}

bool CMissileBam::IsShownFlipped() const {
    // Directions 5 to 11 are exactly those whose fold in DirectionToSequence passes 4.
    return m_nDirectionCount == 5 && m_nShownDirection >= 5 && m_nShownDirection <= 11;
}

void CMissileBam::SetSequenceForDirection(CCellImage* image) {
    if (image == nullptr) image = m_pImage.get();
    if (image == nullptr) return;
    image->SetSequence(DirectionToSequence(m_nDirection, m_nDirectionCount, GetMirrorDirections() != 0));
    // The shown direction records what the projectile's own image holds. Changing it for another
    // image would make UpdateShownDirection skip an update that the own image still needs.
    if (image == m_pImage.get()) m_nShownDirection = m_nDirection;
}

void CMissileBam::UpdateShownDirection(CCellImage* image) {
    if (image == nullptr) image = m_pImage.get();
    if (image == m_pImage.get() && m_nShownDirection == m_nDirection) return;
    SetSequenceForDirection(image);
}

// Returns false when there is nothing to draw; the layout may then be partly filled and must not
// be used.
bool CMissileBam::ComputeDrawLayout(CGameArea& area, SBamDrawLayout& out, int32_t maxTextureHeight) {
    if (!m_bDrawImage || !m_pImage) return false;
    const CSightMap& sight = area.m_cSightMap;
    if (!sight.IsCellVisible(sight.GetCellIndex(m_pos))) return false;
    const CPosition cell = CPathGrid::CellOfPoint(m_pos);
    if (area.m_cSearchMap.IsFootprintBlocked(cell, m_aTerrainTable, 1, false) == CPathGrid::kImpassable) return false;

    uint32_t flags = GetDrawFlags();
    if (m_bGlowTint) flags |= kFlagOwnTint;
    if (m_bHasShadow) flags |= kFlagShadow;
    // This comes before the mirror and flip questions below, since they read the shown direction
    // and not the wanted one.
    if (m_nDirectionCount > 1) UpdateShownDirection();

    // A rectangle that would reach the largest texture's height loses raise until it fits.
    const int32_t height = m_posZ;
    GetDrawRect(out.m_rect, out.m_origin, height);
    int32_t raise = height;
    if (out.m_rect.bottom >= maxTextureHeight) {
        // With a limit of 1024, a bottom of 1030 and a height of 50, the excess is 7 and the raise
        // becomes 43. A height of 5 would give 0, as the raise is not cut below the ground.
        raise = height - std::min(out.m_rect.bottom - maxTextureHeight + 1, height);
        GetDrawRect(out.m_rect, out.m_origin, raise);
    }

    const bool spotOrShadow = m_bLightSpot || m_bHasShadow;
    // With a light spot or shadow the anchor stays at the ground point and the raise travels
    // separately, so the image can be lifted without its shadow. Otherwise the anchor itself moves
    // up.
    out.m_anchor = spotOrShadow ? m_pos : CPosition{m_pos.x, m_pos.y - raise};
    out.m_nRaise = spotOrShadow ? raise : 0;
    if (m_bFollowGround) out.m_anchor.y += area.GetHeightOffset(m_pos, m_nDrawLayer);

    out.m_bMirrored = IsShownMirrored();
    out.m_bFlipped = IsShownFlipped();
    const int32_t w = out.m_rect.right - out.m_rect.left, h = out.m_rect.bottom - out.m_rect.top;
    // With the anchor at 100, an origin of 10 and a width of 40, the image spans 90 to 130, or 70
    // to 110 when mirrored.
    const int32_t left = out.m_bMirrored ? out.m_anchor.x + out.m_origin.x - w : out.m_anchor.x - out.m_origin.x;
    int32_t top = out.m_anchor.y - out.m_origin.y;
    if (out.m_bFlipped) {
        // Flipping reverses the raise too. With a spot or shadow, anchor 200, height 60, origin 50
        // and raise 20 give an origin of 10, a raise of -20 and a top of 200 - 10 + 20 = 210.
        out.m_nRaise = -out.m_nRaise;
        if (spotOrShadow) {
            out.m_origin.y = h - out.m_origin.y;
            top = out.m_anchor.y - out.m_origin.y - out.m_nRaise;
        } else {
            top = out.m_anchor.y + out.m_origin.y - h;
        }
    }
    out.m_screen = CRectangle{left, top, left + w, top + h};
    CRectangle visible;
    if (!visible.IntersectRect(out.m_screen, area.m_cViewport.GetVisibleWorldRect()) || visible.IsEmpty()) return false;

    out.m_bTinted = m_bGlowTint || m_bLightSpot;
    out.m_nTint = out.m_bTinted ? area.GetLightColor(out.m_anchor, 0) : 0xFFFFFF;
    if (out.m_bMirrored) flags |= kFlagMirrorX;
    if (out.m_bFlipped) flags |= kFlagMirrorY;
    out.m_nFlags = flags;
    return true;
}

void CMissileBam::Render(CGameArea* area, CDisplayMode* surface) { RenderWith(area, surface, SBamDrawOptions()); }

void CMissileBam::RenderWith(CGameArea* area, CDisplayMode* surface, const SBamDrawOptions& options) {
    if (area == nullptr) return;
    CVelmora& view = area->m_cViewport;
    SBamDrawLayout layout;
    // Visibility and light colour are settled at the projectile's real place, so centring does not
    // show one that lies out of view.
    if (!ComputeDrawLayout(*area, layout, MaxTextureHeight(surface))) return;
    const int32_t w = layout.m_rect.right - layout.m_rect.left, h = layout.m_rect.bottom - layout.m_rect.top;

    if (options.m_bCentreInView) {
        const CRectangle world = view.GetVisibleWorldRect();
        const CPosition shift{world.left + (world.right - world.left - w) / 2 - layout.m_screen.left,
                              world.top + (world.bottom - world.top - h) / 2 - layout.m_screen.top};
        layout.m_anchor.x += shift.x;
        layout.m_anchor.y += shift.y;
        layout.m_screen = CRectangle{layout.m_screen.left + shift.x, layout.m_screen.top + shift.y,
                                     layout.m_screen.right + shift.x, layout.m_screen.bottom + shift.y};
        // The strips left and right of the centred image are filled over the view's full height;
        // an image as wide as the view leaves no strips.
        if (w < world.right - world.left && view.m_pSurface != nullptr) {
            const CPosition from = view.WorldToDrawPoint(layout.m_screen.left, layout.m_screen.top);
            const CRectangle& r = view.m_rView;
            view.m_pSurface->FillRectOpaque(0, CRectangle{r.left, r.top, from.x, r.bottom});
            view.m_pSurface->FillRectOpaque(0, CRectangle{from.x + w, r.top, r.right, r.bottom});
        }
    }

    uint32_t flags = layout.m_nFlags;
    uint32_t tint = layout.m_nTint;
    if (options.m_bOverrideTint) tint = options.m_nOverrideTint;
    bool opened;
    // The intensity's low byte is copied into three colour bytes, so 128 becomes 0x808080.
    if (m_bLightSpot) {
        opened = view.DrawCellTinted(layout.m_rect, layout.m_anchor, layout.m_origin,
                                     CPosition{m_nSpotWidth, m_nSpotHeight}, uint32_t(m_nSpotIntensity & 0xFF) * 0x010101u,
                                     tint, flags);
    } else {
        flags |= kFlagWorldPoint;
        opened = view.BeginCellDraw(layout.m_rect, flags, layout.m_anchor, layout.m_origin) &&
                 view.SetDrawClip(layout.m_rect, flags);
    }
    if (!opened) return;

    uint32_t cellFlags = flags | options.m_nCellFlags;
    if (m_bGlowTint || options.m_bOverrideTint) m_pImage->SetTintColor(tint);
    if (options.m_bOverrideTint) cellFlags |= kFlagImageTint;
    // The shadow goes down first, at the unraised origin and with 0 in place of the caller's
    // transparency, so the image covers it.
    if (m_pShadowImage) view.DrawCell(*m_pShadowImage, layout.m_origin.x, layout.m_origin.y, cellFlags, 0);
    // The palette bitmap stands in for the image's palette for this draw only.
    bool borrowed = false;
    if (m_bUsePaletteBitmap) {
        CResource* resource = m_paletteBitmap.GetResource();
        if (auto* bitmap = dynamic_cast<CResourceBitmap*>(resource); bitmap != nullptr && resource->Demand()) {
            m_pImage->SetPaletteColors(bitmap->GetPalette(), bitmap->GetColorCount(), kPaletteBorrowed);
            borrowed = true;
        }
    }
    view.DrawCell(*m_pImage, layout.m_origin.x, layout.m_origin.y - layout.m_nRaise, cellFlags, options.m_nTransparency);
    // Handing back a null palette keeps the image from holding on to colours that belong to the
    // bitmap.
    if (borrowed) m_pImage->SetPaletteColors(nullptr, 0, kPaletteBorrowed);

    const bool clipped = options.m_bChooseClippedPass ? options.m_bClippedPass : m_nDrawLayer != 2;
    if (clipped)
        view.DrawCellClipped(layout.m_anchor.x, layout.m_anchor.y, -layout.m_nRaise, layout.m_origin, layout.m_screen,
                             options.m_nClipMode, flags);
    // Once the draw is open no path returns early, so this closing call and the final copy to the
    // screen are reached.
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImage(layout.m_screen.left, layout.m_screen.top, w, h, flags);
}
