/*
 * Draws the menus' textured boxes, places and draws tooltips, and fills plain rectangles. A frame
 * style gives its piece rectangles in its own units; UIDrawFrame scales them to the loaded page's
 * texels and sends them down a stretching or a tiling path, both ending in a clipped textured
 * quad. For a tooltip, UIDrawTooltip measures the text, UIPlaceTooltip picks the box, with
 * UIPlaceBesideAnchor as its fallback, and UIDrawTooltipBox draws frame and text. The last tooltip
 * text is kept between calls to decide when the sound plays.
 */
#include "ui/menu_frames.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "media/text/font.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "media/image/resource_texture_page.h"
#include "ui/menu_system.h"
#include "ui/menus/ui_menu.h"

namespace {

using P = SFrameStyle::SPiece;

// Pieces in the order top-left, top, top-right, right, bottom-right, bottom, bottom-left, left,
// centre, inner.
constexpr SFrameStyle kFrameStyles[kFrameStyleCount] = {
    {"BOX1", 64, 64, 0,
     {P{0, 0, 32, 32}, P{16, 0, 32, 32}, P{32, 0, 32, 32}, P{32, 16, 32, 32}, P{32, 32, 32, 32}, P{16, 32, 32, 32},
      P{0, 32, 32, 32}, P{0, 16, 32, 32}, P{16, 16, 32, 32}, P{0, 0, 0, 0}}},
    {"BOX2", 64, 64, 0,
     {P{0, 0, 8, 8}, P{28, 0, 8, 8}, P{56, 0, 8, 8}, P{56, 28, 8, 8}, P{56, 56, 8, 8}, P{28, 56, 8, 8}, P{0, 56, 8, 8},
      P{0, 28, 8, 8}, P{28, 28, 8, 8}, P{0, 0, 0, 0}}},
    {"BOX3", 256, 256, SFrameStyle::kStretched,
     {P{0, 0, 64, 64}, P{64, 0, 128, 64}, P{192, 0, 64, 64}, P{192, 64, 64, 128}, P{192, 192, 64, 64},
      P{64, 192, 128, 64}, P{0, 192, 64, 64}, P{0, 64, 64, 128}, P{128, 128, 2, 2}, P{0, 0, 0, 0}}},
    {"BOX4", 256, 256, SFrameStyle::kStretched,
     {P{0, 0, 64, 64}, P{64, 0, 128, 21}, P{192, 0, 64, 64}, P{236, 64, 20, 128}, P{192, 192, 64, 64},
      P{64, 240, 128, 16}, P{0, 192, 64, 64}, P{0, 64, 19, 128}, P{128, 128, 2, 2}, P{0, 0, 0, 0}}},
    {"BOX5", 256, 256, SFrameStyle::kStretched,
     {P{0, 0, 32, 32}, P{32, 0, 192, 16}, P{224, 0, 32, 32}, P{240, 32, 16, 192}, P{224, 224, 32, 32},
      P{32, 240, 192, 16}, P{0, 224, 32, 32}, P{0, 32, 16, 192}, P{128, 128, 2, 2}, P{0, 0, 0, 0}}},
    {"BOX6", 256, 256, SFrameStyle::kStretched | SFrameStyle::kInnerCentre,
     {P{0, 0, 64, 64}, P{64, 0, 128, 64}, P{192, 0, 64, 64}, P{192, 64, 64, 128}, P{192, 192, 64, 64},
      P{64, 192, 128, 64}, P{0, 192, 64, 64}, P{0, 64, 64, 128}, P{128, 128, 1, 1}, P{5, 5, 246, 247}}},
    {"BOX8", 128, 128, SFrameStyle::kStretched | SFrameStyle::kInsetCentre,
     {P{0, 0, 32, 32}, P{32, 0, 64, 32}, P{96, 0, 32, 32}, P{96, 32, 32, 64}, P{96, 96, 32, 32}, P{32, 96, 64, 32},
      P{0, 96, 32, 32}, P{0, 32, 32, 64}, P{64, 64, 1, 1}, P{0, 0, 0, 0}}},
};

CRectangle Box(int x, int y, int width, int height) { return CRectangle{x, y, x + width, y + height}; }

// Turns a piece's position and size into edges: {56, 28, 8, 8} becomes left 56, top 28, right 64,
// bottom 36.
CRectangle SourceOf(const P& piece) { return Box(piece.x, piece.y, piece.width, piece.height); }

// The overlap; empty (right <= left or bottom <= top) when there is none.
CRectangle Overlap(const CRectangle& a, const CRectangle& b) {
    return CRectangle{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                      std::min(a.bottom, b.bottom)};
}

// Scales position and size separately, each cut to whole texels, so a piece's texel size does not
// depend on where it lies. At scale 0.7 a source from 28 to 36 starts at 19 and is 5 wide, ending
// at 24; scaling the right edge itself would give 25.
CRectangle ScaledTexels(const CRectangle& source, float scaleX, float scaleY) {
    CRectangle t;
    t.left = int32_t(float(source.left) * scaleX);
    t.top = int32_t(float(source.top) * scaleY);
    t.right = t.left + int32_t(float(source.right - source.left) * scaleX);
    t.bottom = t.top + int32_t(float(source.bottom - source.top) * scaleY);
    return t;
}

// The horizontal flag matters only to a tiled piece; a stretched one fills its destination both
// ways.
void DrawPiece(const CRectangle& destination, const CRectangle& source, const CRectangle& clip, float scaleX,
               float scaleY, bool stretched, bool horizontal) {
    if (stretched) UIDrawTexturePiece(destination, source, clip, scaleX, scaleY);
    else UITileTexturePiece(destination, source, clip, scaleX, scaleY, horizontal);
}

// A centre of a tiled style repeats in both directions: rows of tiles, one source height each.
void TileArea(const CRectangle& destination, const CRectangle& source, const CRectangle& clip, float scaleX,
              float scaleY) {
    // The scaled height in whole texels, then turned back into style units. A height of 32 at
    // scale 1.5 gives 48 and a step of 32; a height of 8 at scale 0.3 gives 2 and a step of 6.
    const int scaled = int(float(source.bottom - source.top) * scaleY);
    const int step = scaleY > 0.0f ? int(float(scaled) / scaleY) : 0;
    // A zero step would keep the loop below from ever advancing.
    if (step <= 0) return;
    // The last row may run past the destination's bottom, so the clip is narrowed to the
    // destination first.
    const CRectangle inside = Overlap(destination, clip);
    for (int top = destination.top; top < destination.bottom; top += step)
        UITileTexturePiece(CRectangle{destination.left, top, destination.right, top + step}, source, inside, scaleX,
                           scaleY, true);
}

// The tooltip's font: "BOOKMANI" at 19 points in engine mode 3, else "TOOLTIP" at the font zoom
// times the size for that mode.
void LoadTooltipFont(CFont& font, int zoomedSize) {
    if (g_nEngineMode == 3) {
        font.Load("BOOKMANI");
        font.m_nPointSize = 19;
        return;
    }
    font.Load("TOOLTIP");
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Without a game the zoom is read from the options store instead.
    const int zoom = game != nullptr ? game->m_options.m_nZoom : GetOptionInt("Fonts", "Zoom", 114);
    // An integer percentage, rounded down: zoom 114 and size 14 give 1596 / 100 = 15.
    font.m_nPointSize = zoom * zoomedSize / 100;
}

// The text the tooltip drew last: a different one rustles the paper.
std::string& LastTooltipText() {
    static std::string text;
    return text;
}

}  // namespace

const SFrameStyle& UIGetFrameStyle(int style) {
    return kFrameStyles[style >= 0 && style < kFrameStyleCount ? style : 0];
}

void UIDrawTexturePiece(const CRectangle& destination, const CRectangle& source, const CRectangle& clip, float scaleX,
                        float scaleY) {
    DrawTexturedQuadClipped(destination, ScaledTexels(source, scaleX, scaleY), clip);
}

void UITileTexturePiece(const CRectangle& destination, const CRectangle& source, const CRectangle& clip, float scaleX,
                        float scaleY, bool horizontal) {
    const float scale = horizontal ? scaleX : scaleY;
    const int extent = horizontal ? source.right - source.left : source.bottom - source.top;
    // One copy covers just the whole texels that ScaledTexels cuts out, turned back into style
    // units, so copies sit slightly closer together when a part texel is dropped.
    const int step = scale > 0.0f ? int(float(int(float(extent) * scale)) / scale) : 0;
    // A piece narrower than a texel has nothing to repeat.
    if (step <= 0) return;
    const CRectangle texels = ScaledTexels(source, scaleX, scaleY);
    const CRectangle inside = Overlap(destination, clip);
    const int length = horizontal ? destination.right - destination.left : destination.bottom - destination.top;
    // Rounds up so that a part copy counts: a length of 100 with a step of 32 gives 131 / 32 = 4
    // copies, the last running from 96 to 128 and cut at 100.
    const int count = length > 0 ? (length + step - 1) / step : 0;
    for (int i = 0; i < count; ++i) {
        // Starting from the whole destination keeps the copy's full extent across the direction of
        // repetition.
        CRectangle piece = destination;
        if (horizontal) {
            piece.left = destination.left + i * step;
            piece.right = piece.left + step;
        } else {
            piece.top = destination.top + i * step;
            piece.bottom = piece.top + step;
        }
        // The copy that reaches past the end is cut there, its texels in proportion.
        DrawTexturedQuadClipped(piece, texels, inside);
    }
}

void UIDrawFrame(int kind, int x, int y, int width, int height, int alpha, int clipX, int clipY, int clipWidth,
                 int clipHeight) {
    const SFrameStyle& style = UIGetFrameStyle(kind);
    auto* page = dynamic_cast<CResourceTexturePage*>(
        dimmFindResource(CResourceName(style.m_pszTexture), CResourceTexturePage::kType, false));
    // Both a resource that is not found and one of another type end up as null, and no frame is
    // drawn.
    if (page == nullptr) return;
    page->m_nFilter = CResourceTexturePage::kFilterNearest;
    // Returns before any render state is pushed, which keeps the push and pop below paired.
    if (page->DemandTexture() == nullptr || page->m_nTexture == 0) return;

    // Texels per style unit: a page 512 wide for a style measured at 256 gives 2, so larger art
    // still covers the same area on screen.
    const float scaleX = float(page->m_nWidth) / float(style.m_nWidth);
    const float scaleY = float(page->m_nHeight) / float(style.m_nHeight);
    const CRectangle clip = Box(clipX, clipY, clipWidth, clipHeight);
    const bool stretched = (style.m_nFlags & SFrameStyle::kStretched) != 0;
    const P* p = style.m_pieces;
    const P& tl = p[SFrameStyle::kTopLeft];
    const P& tr = p[SFrameStyle::kTopRight];
    const P& br = p[SFrameStyle::kBottomRight];
    const P& bl = p[SFrameStyle::kBottomLeft];
    const P& top = p[SFrameStyle::kTop];
    const P& right = p[SFrameStyle::kRight];
    const P& bottom = p[SFrameStyle::kBottom];
    const P& left = p[SFrameStyle::kLeft];
    const P& inner = p[SFrameStyle::kInner];
    // How far a stretched edge reaches under the corners, taken from the top-left corner for all
    // four edges. With corners 32 wide it is 16: in a frame 200 wide the top edge runs from 16 to
    // 184, while the corners cover 0 to 32 and 168 to 200.
    const int b = stretched ? tl.width / 2 : 0;

    RenderPushState();
    RenderEnable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderBindTexture(page->m_nTexture);
    // The alpha sits in the top byte and only its low 8 bits are used. The earlier value is kept
    // so that it can be put back before the state is popped.
    const uint32_t previousAlpha = RenderSetAlpha(uint32_t(alpha & 0xFF) << 24);

    CRectangle centre;
    // The inset flag is tested first and wins over the inner one. With edges 32 thick the inset
    // centre starts 8 in and is 16 smaller than the frame, so it reaches under the edges. The
    // inner rectangle grows with the frame instead: BOX6 at a width of 300 gets 246 + 300 - 256 =
    // 290, which leaves 5 on each side.
    if (style.m_nFlags & SFrameStyle::kInsetCentre)
        centre = Box(x + left.width / 4, y + top.height / 4, width - (left.width + right.width) / 4,
                     height - (top.height + bottom.height) / 4);
    else if (style.m_nFlags & SFrameStyle::kInnerCentre)
        centre = Box(x + inner.x, y + inner.y, inner.width + width - style.m_nWidth,
                     inner.height + height - style.m_nHeight);
    else
        centre = Box(x + left.width, y + top.height, width - left.width - right.width,
                     height - top.height - bottom.height);
    const CRectangle centreSource = SourceOf(p[SFrameStyle::kCentre]);
    if (stretched) UIDrawTexturePiece(centre, centreSource, clip, scaleX, scaleY);
    else TileArea(centre, centreSource, clip, scaleX, scaleY);

    // The edges go over the centre but before the corners, so that the corners lie on top of the
    // overlapping edge ends.
    DrawPiece(Box(x + tl.width - b, y, width - tl.width - tr.width + 2 * b, top.height), SourceOf(top), clip, scaleX,
              scaleY, stretched, true);
    DrawPiece(Box(x + width - right.width, y + tl.height - b, right.width, height - br.height - tr.height + 2 * b),
              SourceOf(right), clip, scaleX, scaleY, stretched, false);
    DrawPiece(Box(x + bl.width - b, y + height - bottom.height, width - tr.width - tl.width + 2 * b, bottom.height),
              SourceOf(bottom), clip, scaleX, scaleY, stretched, true);
    DrawPiece(Box(x, y + tl.height - b, left.width, height - br.height - tr.height + 2 * b), SourceOf(left), clip,
              scaleX, scaleY, stretched, false);

    // Corners keep their style size whatever the frame's size, so they need no tiling in either
    // kind of style.
    UIDrawTexturePiece(Box(x, y, tl.width, tl.height), SourceOf(tl), clip, scaleX, scaleY);
    UIDrawTexturePiece(Box(x + width - tr.width, y, tr.width, tr.height), SourceOf(tr), clip, scaleX, scaleY);
    UIDrawTexturePiece(Box(x + width - br.width, y + height - br.height, br.width, br.height), SourceOf(br), clip,
                       scaleX, scaleY);
    UIDrawTexturePiece(Box(x, y + height - bl.height, bl.width, bl.height), SourceOf(bl), clip, scaleX, scaleY);

    RenderSetAlpha(previousAlpha);
    RenderPopState();
}

CRectangle UIPlaceTooltip(int kind, int x, int y, const CRectangle& anchor, const CRectangle& bounds, int width,
                          int height) {
    CRectangle box;
    switch (kind) {
    case 1:
        box = Box((anchor.left + anchor.right) / 2 - width / 2, anchor.bottom, width, height);
        break;
    case 2:
        box = Box(anchor.left, anchor.bottom, width, height);
        break;
    case 3: {
        int boxLeft = x - width / 2, boxTop = y - height;
        // The right side is tested after the left and so wins when the two conflict. With bounds
        // from 0 to 800, a width of 200 and x at 750, the left edge goes from 650 to 600.
        if (boxLeft < bounds.left) boxLeft = bounds.left;
        if (boxLeft + width > bounds.right) boxLeft = bounds.right - width;
        if (boxTop < bounds.top) boxTop = bounds.top;
        box = Box(boxLeft, boxTop, width, height);
        break;
    }
    default: {
        // Flips to the left of the point when the right side would come within 8 of the bound:
        // with x 700, width 100 and a right bound of 800, 800 is above 792, so the box spans 600
        // to 700.
        const int boxLeft = x + width > bounds.right - 8 ? x - width : x;
        box = Box(boxLeft, y - height, width, height);
        if (box.top < bounds.top + 8) {
            box.top = 8;
            box.bottom = height + 8;
        }
        break;
    }
    }
    // Kinds 1 and 2 do no clamping of their own, so a box near an edge is caught here. The
    // fallback replaces the whole box, and its result is not tested again.
    const bool fits = box.left >= bounds.left && box.top >= bounds.top && box.right <= bounds.right &&
                      box.bottom <= bounds.bottom;
    if (!fits)
        UIPlaceBesideAnchor(box, anchor.left, anchor.top, anchor.right, anchor.bottom, bounds.left, bounds.top,
                            bounds.right, bounds.bottom, width, height);
    return box;
}

void UIPlaceBesideAnchor(CRectangle& out, int left, int top, int right, int bottom, int boundsLeft, int /*boundsTop*/,
                         int boundsRight, int /*boundsBottom*/, int width, int height) {
    // Only horizontal room is tested, in 64 bits so that extreme coordinates cannot overflow. With
    // bounds 0 to 800, an anchor from 50 to 150 and a width of 100, the left side fails because
    // -50 is below 8, while the right side ends at 250, within 792, so the box spans 150 to 250.
    // The last branch is taken without a test.
    if (int64_t(left) - width >= int64_t(boundsLeft) + 8) {
        out = CRectangle{left - width, top, left, top + height};
    } else if (int64_t(right) + width <= int64_t(boundsRight) - 8) {
        out = CRectangle{right, top, right + width, top + height};
    } else {
        const int boxLeft = (left + right) / 2 - width / 2;
        out = CRectangle{boxLeft, bottom, boxLeft + width, bottom + height};
    }
}

void UIDrawTooltipBox(const char* text, int left, int top, int right, int bottom, int alpha, uint32_t colour) {
    // Style 5 is the BOX6 entry, since the table counts from 0. The frame reaches 30 past the text
    // rectangle on the left and 5 above it, and ends level with it on the right and at the bottom.
    if (g_nEngineMode != 3)
        UIDrawFrame(5, left - 30, top - 5, right - left + 30, bottom - top + 5, alpha, left - 30, top - 5,
                    right - left + 30, bottom - top + 5);
    CFont font;
    LoadTooltipFont(font, 14);
    // The top byte is cleared because the alpha goes to the draw call as its own argument.
    font.SetColor(colour & 0x00FFFFFFu);
    // Shifting by half of the extra 30 centres the text in the frame: for a rectangle from 100 to
    // 200 the frame spans 70 to 200 and the text 85 to 185, both centred on 135.
    const int textLeft = g_nEngineMode == 3 ? left : left - 15;
    const STextRect screen{0, 0, g_nLogicalWidth, g_nLogicalHeight};
    font.DrawTextInRect(text, textLeft, top - 2, right - left, bottom - top, screen, kTextAlignCentre, kTextAlignTop,
                        false, false, alpha, false, 0.0f, 0.0f, false);
}

void UIDrawTooltip(int x, int y, const char* text, int style, int boxX, int boxY, int boxWidth, int boxHeight,
                   int boundsX, int boundsY, int boundsWidth, int boundsHeight, int alpha) {
    // The string comparison and assignment below need a pointer that is not null.
    const char* shown = text != nullptr ? text : "";
    CFont font;
    LoadTooltipFont(font, 12);
    // Remembering the text makes a tooltip that is redrawn every frame sound once; the same text
    // shown for another item stays silent too.
    if (LastTooltipText() != shown) {
        LastTooltipText() = shown;
        PlayInterfaceSound("PAPER");
    }
    // The width is settled first because the height is measured for it. The minimum of 64 by 32 is
    // applied before placement, so the bounds are tested against the final size.
    const int width = std::max(font.GetTextWidth(shown, 4096, false), 64);
    const int height = std::max(font.GetTextHeight(shown, width, false), 32);
    const CRectangle box = UIPlaceTooltip(style, x, y, Box(boxX, boxY, boxWidth, boxHeight),
                                          Box(boundsX, boundsY, boundsWidth, boundsHeight), width, height);
    UIDrawTooltipBox(shown, box.left, box.top, box.right, box.bottom, alpha, font.GetColor());
}

void UIFillRect(const UIRect& rect, uint32_t colour, const UIRect& clip) {
    // 64-bit edges: a script may give sizes whose sum leaves the 32-bit range.
    const int64_t left = std::max<int64_t>(rect.x, clip.x), top = std::max<int64_t>(rect.y, clip.y);
    const int64_t right = std::min<int64_t>(int64_t(rect.x) + rect.width, int64_t(clip.x) + clip.width);
    const int64_t bottom = std::min<int64_t>(int64_t(rect.y) + rect.height, int64_t(clip.y) + clip.height);
    // An empty overlap returns with the render state untouched.
    if (left >= right || top >= bottom) return;
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(colour);
    const int l = int(left), t = int(top), r = int(right), b = int(bottom);
    // Two triangles that share the diagonal from top-left to bottom-right.
    const int xs[6] = {l, r, r, l, r, l}, ys[6] = {t, t, b, t, b, b};
    RenderBegin(kRenderTriangles);
    for (int i = 0; i < 6; ++i) RenderVertex(xs[i], ys[i]);
    RenderEnd();
}
