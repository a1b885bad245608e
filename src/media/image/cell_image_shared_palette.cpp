/*
 * Lets several cells draw through one range palette without copying it. Attaching a palette
 * borrows its colour table, and both render calls first refresh: stale mixes are rebuilt, the
 * colours are taken again and the result is resolved into g_resolvedPalette. RefreshPalette is
 * virtual, so a derived image's own refresh runs from the same render calls.
 */
#include "media/image/cell_image_shared_palette.h"

#include "media/image/color_range_palette.h"
#include "resources/image/cell_animation.h"

CCellImageSharedPalette::CCellImageSharedPalette(const CResourceName& name) : CCellImage(name) {}

void CCellImageSharedPalette::SetPalette(CColorPalette& palette) {
    if (auto* ranges = dynamic_cast<CColorRangePalette*>(&palette)) SetSharedPalette(ranges);
    else CCellImage::SetPalette(palette);
}

// Needs an attached palette. Passing the borrowed kind makes Resolve treat the entries alike
// instead of assuming the fixed range layout. The reference count goes up on each take, so it
// counts takes rather than images.
void CCellImageSharedPalette::TakeSharedColors() {
    m_palette.SetTable(m_pSharedPalette->m_pColors, kPaletteSize, kPaletteBorrowed);
    ++m_pSharedPalette->m_nSharedReferences;
}

// Only the pointer is kept, so the palette must stay alive while it is attached.
void CCellImageSharedPalette::SetSharedPalette(CColorRangePalette* palette) {
    m_pSharedPalette = palette;
    if (!palette) {
        SetPaletteColors(nullptr, 0, kPaletteBorrowed);
        return;
    }
    TakeSharedColors();
    m_bCustomPalette = 1;
    m_bDirty = 1;
}

void CCellImageSharedPalette::RefreshPalette(uint32_t flags) {
    if (m_bCustomPalette) {
        if (m_pSharedPalette && !m_pSharedPalette->m_bMixesValid) {
            m_pSharedPalette->BuildMixes();
            TakeSharedColors();
            m_bDirty = 0;
        }
    } else if (!UseResourcePalette(GetAnimation())) {
        // Without a resource palette, g_resolvedPalette keeps whatever was last resolved into it.
        return;
    }
    m_palette.Resolve(g_resolvedPalette, flags, *this, 255);
}

bool CCellImageSharedPalette::RenderAt(uint8_t* pixels, int pitch, int x, int y, const CRectangle& clip,
                                       uint32_t flags, const CPosition& sourceOffset) {
    RefreshPalette(flags);
    return CCellImage::RenderAt(pixels, pitch, x, y, clip, flags, sourceOffset);
}

bool CCellImageSharedPalette::Render(int x, int y, const CRectangle& destination, CPolygon* polygons,
                                     int polygonCount, uint32_t flags, int alpha) {
    RefreshPalette(flags);
    return CCellImage::Render(x, y, destination, polygons, polygonCount, flags, alpha);
}
