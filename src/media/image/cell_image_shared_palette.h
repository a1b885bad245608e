#pragma once

#include <cstdint>

#include "media/image/cell_image.h"

class CColorRangePalette;

// A cell image that draws through a creature animation's range palette, shared by the cells of one
// creature: the palette's mixes are rebuilt before its colours are used.
class CCellImageSharedPalette : public CCellImage {
public:
    explicit CCellImageSharedPalette(const CResourceName& name);

    // A range palette becomes the shared one; any other palette is borrowed as by CCellImage.
    void SetPalette(CColorPalette& palette) override;
    // Attaches the palette (null detaches it and goes back to the resource's palette).
    virtual void SetSharedPalette(CColorRangePalette* palette);
    bool RenderAt(uint8_t* pixels, int pitch, int x, int y, const CRectangle& clip, uint32_t flags,
                  const CPosition& sourceOffset) override;
    bool Render(int x, int y, const CRectangle& destination, CPolygon* polygons, int polygonCount, uint32_t flags,
                int alpha) override;
    // Rebuilds the shared palette's mixes when they are out of date and takes its colours again
    // (the resource's palette without a custom one), then resolves into g_resolvedPalette.
    virtual void RefreshPalette(uint32_t flags);

    CColorRangePalette* m_pSharedPalette = nullptr;
    int32_t m_bDirty = 1;

protected:
    // Takes the shared palette's colours as the image's table.
    void TakeSharedColors();
};
