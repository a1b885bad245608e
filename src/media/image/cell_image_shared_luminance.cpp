/*
 * Draws the cells of a shared palette so that each pixel's opacity, or its blend into what lies
 * under it, follows the brightness of its colour. The public drawing calls run one path: lock a
 * frame, refresh the palette into g_resolvedPalette, then decode through that palette and the
 * luminance table together. The order matters because g_resolvedPalette is one global table that
 * the next image to refresh overwrites.
 */
#include "media/image/cell_image_shared_luminance.h"

#include <climits>

#include "core/types/rectangle.h"
#include "media/image/cell_frame_decoder.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/color_range_palette.h"
#include "resources/image/cell_animation.h"

// The table starts as all zeros, the value of the brightest colour, until BuildLuminanceTable
// fills it.
CCellImageSharedLuminance::CCellImageSharedLuminance(const CResourceName& name) : CCellImageSharedPalette(name) {}

// Brightness is measured on the resource's own palette, not on the recoloured shared one, so a
// creature's chosen colours don't change which pixels are opaque. On failure the old table stays.
bool CCellImageSharedLuminance::BuildLuminanceTable(bool alreadyDemanded) {
    const CCellAnimation* animation = GetAnimation(alreadyDemanded);
    if (!animation || !animation->GetPalette()) return false;
    int table[256];
    int bright = -1, dark = 9999;
    ComputeLuminanceTable(animation->GetPalette(), table, bright, dark, false);
    for (int i = 0; i < 256; ++i) m_luminance[i] = uint32_t(table[i]);
    return true;
}

void CCellImageSharedLuminance::RefreshPalette(uint32_t flags) {
    if (m_bCustomPalette) {
        // An image attached to a palette whose mixes another cell has already built would find
        // them valid, so the dirty flag forces its first table build and colour take.
        if (m_pSharedPalette && (!m_pSharedPalette->m_bMixesValid || m_bDirty)) {
            m_pSharedPalette->BuildMixes();
            BuildLuminanceTable(false);
            TakeSharedColors();
            m_bDirty = 0;
        }
    } else if (!UseResourcePalette(GetAnimation())) {
        return;
    }
    m_palette.Resolve(g_resolvedPalette, flags, *this, 255);
}

// Expects a locked frame and a freshly resolved palette. The shadow entry is overwritten here
// because an earlier Resolve would otherwise put its colour back.
bool CCellImageSharedLuminance::DrawLuminance(uint8_t* pixels, int pitch, const CPosition& topLeft,
                                              const CRectangle& clip, uint32_t flags, const CPosition& sourceOffset,
                                              bool blend) {
    const CCellAnimation* animation = GetAnimation();
    SCellFrameSource source;
    const SCellFrame* frame = m_pLockedFrame;
    // The tests run left to right, so the frame is checked for null before its size is read. A
    // side of 255 passes and 256 is refused.
    bool ok = animation && frame && frame->m_nWidth <= CCellImageLuminance::kMaxLuminanceFrame &&
              frame->m_nHeight <= CCellImageLuminance::kMaxLuminanceFrame && LockedSource(*animation, source);
    if (ok) {
        // Shadow pixels resolve to the key and are skipped.
        if (!m_bShadow) g_resolvedPalette[kShadowIndex] = g_imageDisplay.Pack(0, 255, 0);
        const SCellBlitTarget target{pixels, pitch, topLeft.x, topLeft.y, clip, sourceOffset};
        ok = blend ? BlendLuminanceShared(source, target, g_resolvedPalette, m_luminance)
                   : DecodeLuminanceAlpha(source, target, flags, g_resolvedPalette, m_luminance, true);
    }
    // The lock is dropped on failure too, so a further draw has to go through EnsureLocked again.
    ClearLock();
    return ok;
}

bool CCellImageSharedLuminance::BlitFrame(uint8_t* pixels, int pitch, const CPosition& point, const CRectangle& clip,
                                          uint32_t flags, const CPosition& sourceOffset, bool /*maskMode*/) {
    if (!EnsureLocked()) return false;
    RefreshPalette(flags);
    return DrawLuminance(pixels, pitch, point, clip, flags, sourceOffset, false);
}

bool CCellImageSharedLuminance::BlitLuminanceAt(uint8_t* pixels, int pitch, int x, int y, const CRectangle& clip) {
    if (!EnsureLocked()) return false;
    RefreshPalette(0);
    // With the frame's centre at (10, 20), drawing at (100, 50) puts the top-left corner at (90,
    // 30).
    const CPosition topLeft{x - m_pLockedFrame->m_nCenterX, y - m_pLockedFrame->m_nCenterY};
    return DrawLuminance(pixels, pitch, topLeft, clip, 0, CPosition{}, false);
}

bool CCellImageSharedLuminance::BlendLuminanceAt(uint8_t* pixels, int pitch, int x, int y) {
    if (!EnsureLocked()) return false;
    RefreshPalette(0);
    const CPosition topLeft{x - m_pLockedFrame->m_nCenterX, y - m_pLockedFrame->m_nCenterY};
    return DrawLuminance(pixels, pitch, topLeft, CRectangle{0, 0, INT_MAX, INT_MAX}, 0, CPosition{}, true);
}
