#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

struct UIRect;

// The menus' nine-part frame styles and the tooltip box drawn with them. UIDrawFrame and
// UIDrawTooltip, which the text and the cursor call, are declared with the menu system.

// One frame style: its texture page, the size its rectangles are measured in, and the rectangles
// (x, y, width, height) of the pieces.
struct SFrameStyle {
    // Edges stretched and reaching half a corner width under the corners; else edges and centre tiled.
    static constexpr uint32_t kStretched = 1;
    // The centre inset by a quarter of the edge sizes only.
    static constexpr uint32_t kInsetCentre = 2;
    // The centre placed by the inner rectangle.
    static constexpr uint32_t kInnerCentre = 4;
    enum {
        kTopLeft,
        kTop,
        kTopRight,
        kRight,
        kBottomRight,
        kBottom,
        kBottomLeft,
        kLeft,
        kCentre,
        kInner,
        kPieces
    };
    struct SPiece {
        int16_t x, y, width, height;
    };

    const char* m_pszTexture;
    int16_t m_nWidth;
    int16_t m_nHeight;
    uint32_t m_nFlags;
    SPiece m_pieces[kPieces];
};

constexpr int kFrameStyleCount = 7;
// Style s, with any number outside 0..6 meaning style 0.
const SFrameStyle& UIGetFrameStyle(int style);

// One piece (source in the style's units) of the bound texture stretched into the destination,
// the source scaled into the texture's texels and the destination cut by the clip.
void UIDrawTexturePiece(const CRectangle& destination, const CRectangle& source, const CRectangle& clip, float scaleX,
                        float scaleY);
// The piece repeated along the destination (horizontally or vertically), stretched across it;
// the last copy is cut at the destination's end.
void UITileTexturePiece(const CRectangle& destination, const CRectangle& source, const CRectangle& clip, float scaleX,
                        float scaleY, bool horizontal);

// Where a width x height tooltip box goes for a placement kind: 1 centred below the anchor
// rectangle, 2 below it from its left edge, 3 above the anchor point centred on it and kept inside
// the bounds, anything else above the anchor point from its left (or right) edge, kept 8 from the
// bounds' top and right. A box that leaves the bounds even so goes beside the anchor rectangle.
CRectangle UIPlaceTooltip(int kind, int x, int y, const CRectangle& anchor, const CRectangle& bounds, int width,
                          int height);
// A width x height box beside the anchor (left, top, right, bottom) within the bounds, 8 clear of
// their sides: left of the anchor, else right of it, both from its top; else centred below it.
void UIPlaceBesideAnchor(CRectangle& out, int left, int top, int right, int bottom, int boundsLeft, int boundsTop,
                         int boundsRight, int boundsBottom, int width, int height);
// The box around the text rectangle (left, top, right, bottom) and the text in it, with the
// alpha and the colour (0x00BBGGRR).
void UIDrawTooltipBox(const char* text, int left, int top, int right, int bottom, int alpha, uint32_t colour);

// The part of the rectangle inside the clip (both x, y, width, height) filled untextured in the
// colour (0xAABBGGRR), blended by its alpha. Blending and texturing stay as set here.
void UIFillRect(const UIRect& rect, uint32_t colour, const UIRect& clip);
