#pragma once

#include <cstdint>

#include "media/image/cell_image.h"

// For each palette index, 255 minus the colour's luminance normalised between the palette's
// brightest and darkest colours (the key and black left out): 0 for the brightest, 255 for the
// darkest, all 0 when the two are equal. Brightest and darkest come in when given is set and go
// out otherwise (-1 and 9999 when no colour counts).
void ComputeLuminanceTable(const uint8_t* palette, int (&table)[256], int& brightest, int& darkest, bool given);

// A cell whose pixels take their opacity from the brightness of their palette colour (or blend
// into what is under them by it). The luminance operations read frames no larger than 255 x 255.
class CCellImageLuminance : public CCellImage {
public:
    static constexpr int kMaxLuminanceFrame = 255;

    // No resource and no table.
    CCellImageLuminance();
    // Builds the table from the resource's palette at once when a frame can be locked.
    explicit CCellImageLuminance(const CResourceName& name);

    // Luminance-alpha drawing of the locked frame (arguments as CCellImage::BlitFrame).
    bool BlitFrame(uint8_t* pixels, int pitch, const CPosition& point, const CRectangle& clip, uint32_t flags,
                   const CPosition& sourceOffset, bool maskMode) override;
    // Blends the visible rectangle (frame coordinates) of the frame into the pixels, its top-left at
    // (0, 0), through g_resolvedPalette as it stands.
    virtual bool BlendLuminanceAt(uint8_t* pixels, int pitch, int unusedX, int unusedY, const CRectangle& visible);
    // Resolves the image's palette (shadow off: the shadow entry becomes the key and is skipped),
    // then blends the whole frame with its centre at (x, y); pixels left of or above the buffer's
    // first pixel are not written, the rest must fit the caller's buffer.
    virtual bool BlendResolvedAt(uint8_t* pixels, int pitch, int x, int y, uint32_t flags);
    // From the resource's palette; brightest and darkest come from the caller when both are given.
    virtual bool BuildLuminanceTable(bool alreadyDemanded, const int* brightest = nullptr,
                                     const int* darkest = nullptr);

    uint8_t m_luminance[256] = {};
    int32_t m_nBrightest = -1;
    int32_t m_nDarkest = 2147483647;
};
