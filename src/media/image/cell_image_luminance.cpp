/*
 * Builds a 256-entry table from the brightness of a palette, high for dark colours and low for
 * bright ones, and decodes or blends cell frames through it. The constructor builds the table when
 * its frame can be locked, and it can be rebuilt later with limits supplied by the caller. The
 * drawing methods share one path: lock, check the frame's size, read its source, decode with
 * g_resolvedPalette and the table, then clear the lock. Only BlendResolvedAt resolves the palette
 * itself; the others need it resolved beforehand.
 */
#include "media/image/cell_image_luminance.h"

#include <algorithm>
#include <climits>

#include "core/types/rectangle.h"
#include "media/image/cell_frame_decoder.h"
#include "resources/image/cell_animation.h"

// Maps the range from darkest to brightest onto 255 down to 0. With limits 55 and 200, a luminance
// of 100 lies 45/145 of the way up, scales to 79 and gets 176. With given set, brightest and
// darkest are inputs; otherwise they receive the limits found.
void ComputeLuminanceTable(const uint8_t* palette, int (&table)[256], int& brightest, int& darkest, bool given) {
    int luminance[256];
    int bright = -1, dark = 9999;
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = palette + 4 * i;  // blue, green, red, alpha
        // The weights add up to 256, so the shift keeps the result within 0..255.
        luminance[i] = (154 * e[1] + 77 * e[2] + 25 * e[0]) >> 8;
        const bool key = e[0] == 0 && e[1] == 255 && e[2] == 0;
        // Pure green and zero-luminance entries do not widen the range, but they still get a table
        // value below.
        if (key || luminance[i] == 0) continue;
        bright = std::max(bright, luminance[i]);
        dark = std::min(dark, luminance[i]);
    }
    if (given) {
        bright = brightest;
        dark = darkest;
    } else {
        brightest = bright;
        darkest = dark;
    }
    // A single brightness would make step zero and the division below invalid.
    if (bright == dark) {
        std::fill(std::begin(table), std::end(table), 0);
        return;
    }
    const float step = float(bright - dark) / 255.0f;
    for (int i = 0; i < 256; ++i) {
        const float scaled = float(luminance[i] - dark) / step;
        // Far outside the range (colours beyond a given brightest or darkest) saturates.
        const int t = scaled >= 4096.0f ? 4096 : scaled <= -4096.0f ? -4096 : int(scaled);
        table[i] = std::clamp(255 - t, 0, 255);
    }
}

namespace {

bool InLuminanceRange(const SCellFrame& frame) {
    return frame.m_nWidth <= CCellImageLuminance::kMaxLuminanceFrame &&
           frame.m_nHeight <= CCellImageLuminance::kMaxLuminanceFrame;
}

}  // namespace

CCellImageLuminance::CCellImageLuminance() = default;

CCellImageLuminance::CCellImageLuminance(const CResourceName& name) : CCellImage(name) {
    if (LockFrame()) {
        // LockFrame has just demanded the resource, so checking that it is parsed is enough.
        UseResourcePalette(GetAnimation(true));
        BuildLuminanceTable(true);
    }
    ClearLock();
}

bool CCellImageLuminance::BuildLuminanceTable(bool alreadyDemanded, const int* brightest, const int* darkest) {
    const CCellAnimation* animation = GetAnimation(alreadyDemanded);
    if (!animation || !animation->GetPalette()) return false;
    // One limit without the other is ignored, and both are then measured from the palette.
    const bool given = brightest && darkest;
    int bright = given ? *brightest : -1, dark = given ? *darkest : 9999;
    int table[256];
    ComputeLuminanceTable(animation->GetPalette(), table, bright, dark, given);
    for (int i = 0; i < 256; ++i) m_luminance[i] = uint8_t(table[i]);
    m_nBrightest = bright;
    m_nDarkest = dark;
    return true;
}

bool CCellImageLuminance::BlitFrame(uint8_t* pixels, int pitch, const CPosition& point, const CRectangle& clip,
                                    uint32_t flags, const CPosition& sourceOffset, bool /*maskMode*/) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation) return false;
    SCellFrameSource source;
    // The size test comes first, so an oversized frame returns false without being decoded.
    const bool ok = InLuminanceRange(*m_pLockedFrame) && LockedSource(*animation, source) &&
                    DecodeLuminanceAlpha(source, {pixels, pitch, point.x, point.y, clip, sourceOffset}, flags,
                                         g_resolvedPalette, m_luminance, false);
    ClearLock();
    return ok;
}

bool CCellImageLuminance::BlendLuminanceAt(uint8_t* pixels, int pitch, int, int, const CRectangle& visible) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation) return false;
    SCellFrameSource source;
    // pixels stands for the top-left of visible, so the frame's origin moves by the negated
    // corner: a visible.left of 5 skips five columns.
    const CRectangle clip{0, 0, visible.right - visible.left, visible.bottom - visible.top};
    const bool ok = InLuminanceRange(*m_pLockedFrame) && LockedSource(*animation, source) &&
                    BlendLuminance(source, {pixels, pitch, -visible.left, -visible.top, clip, CPosition{}},
                                   g_resolvedPalette, m_luminance);
    ClearLock();
    return ok;
}

bool CCellImageLuminance::BlendResolvedAt(uint8_t* pixels, int pitch, int x, int y, uint32_t flags) {
    const CCellAnimation* animation = EnsureLocked();
    if (!animation) return false;
    if (UseResourcePalette(animation)) m_palette.Resolve(g_resolvedPalette, flags, *this, 255);
    // Pure green is the colour the table's limits leave out, used here where RenderWithFlags
    // writes zero.
    if (!m_bShadow) g_resolvedPalette[kShadowIndex] = g_imageDisplay.Pack(0, 255, 0);
    SCellFrameSource source;
    const CPosition topLeft{x - m_pLockedFrame->m_nCenterX, y - m_pLockedFrame->m_nCenterY};
    // The clip cuts only at the left and top, so the caller's buffer must reach the frame's right
    // and bottom edges.
    const bool ok = InLuminanceRange(*m_pLockedFrame) && LockedSource(*animation, source) &&
                    BlendLuminance(source, {pixels, pitch, topLeft.x, topLeft.y, CRectangle{0, 0, INT_MAX, INT_MAX},
                                            CPosition{}},
                                   g_resolvedPalette, m_luminance);
    ClearLock();
    return ok;
}
