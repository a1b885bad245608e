#pragma once

#include <cstdint>

#include "media/image/cell_image_shared_palette.h"

// A shared-palette cell drawn with luminance alpha or luminance blending; its table comes from the
// resource's palette and is rebuilt whenever the shared palette's mixes are.
class CCellImageSharedLuminance : public CCellImageSharedPalette {
public:
    explicit CCellImageSharedLuminance(const CResourceName& name);

    // Refreshes the palette and draws the locked frame with luminance alpha, its top-left at point
    // (the other arguments as CCellImage::BlitFrame).
    bool BlitFrame(uint8_t* pixels, int pitch, const CPosition& point, const CRectangle& clip, uint32_t flags,
                   const CPosition& sourceOffset, bool maskMode) override;
    // Also re-reads the shared palette while the image is dirty, and rebuilds the table after the mixes.
    void RefreshPalette(uint32_t flags) override;
    virtual bool BuildLuminanceTable(bool alreadyDemanded);
    // The same with the frame's centre at (x, y), clipped to the clip rectangle.
    virtual bool BlitLuminanceAt(uint8_t* pixels, int pitch, int x, int y, const CRectangle& clip);
    // Refreshes the palette and blends the whole frame with its centre at (x, y); pixels left of or
    // above the buffer's first pixel are not written, the rest must fit the caller's buffer.
    virtual bool BlendLuminanceAt(uint8_t* pixels, int pitch, int x, int y);

    uint32_t m_luminance[256] = {};

private:
    bool DrawLuminance(uint8_t* pixels, int pitch, const CPosition& topLeft, const CRectangle& clip, uint32_t flags,
                       const CPosition& sourceOffset, bool blend);
};
