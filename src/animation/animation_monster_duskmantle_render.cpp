// Drawing the game-specific type: its frame geometry, the one-piece render through the area view's
// cell composition and the tiled render of frames larger than a composition.
#include "animation/animation_monster_duskmantle.h"

#include "core/app/engine_mode.h"
#include "media/image/cell_image.h"
#include "media/video/render.h"
#include "rules/duskmantle.h"
#include "world/view/velmora.h"

namespace {

// The largest composition, in either direction.
constexpr int32_t kMaxPiece = CCellImage::kMaxFrameSize;

constexpr uint32_t kDrawLuminance = 0x40;
constexpr uint32_t kDrawWorldPoint = 0x80;
constexpr uint32_t kDrawNoTint = 0x10000;
constexpr uint32_t kDrawOwnTint = 0x20000;

}  // namespace

// Fills rect and centre from the current image and keeps the unwidened size and centre for
// GetCachedFrameExtent. The copies are taken before WidenForOutline receives rect and centre, so
// they describe the image's own frame. With no image the outputs are zeroed, but the kept values
// stay as the last drawn frame left them.
int32_t CAnimationMonsterDuskmantle::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    if (m_pCurrentImage == nullptr) {
        rect = CRectangle{};
        centre = CPosition{};
        return 0;
    }
    int width = 0, height = 0, x = 0, y = 0;
    m_pCurrentImage->GetFrameSize(width, height);
    m_pCurrentImage->GetFrameCenter(x, y);
    m_frameSize = CPosition{width, height};
    m_frameCentre = CPosition{x, y};
    rect = CRectangle{0, 0, width, height};
    centre = CPosition{x, y};
    return WidenForOutline(rect, centre);
}

// Answers from the last GetFrameExtent call that had an image, so it is only as fresh as that
// call; the result is 1 whatever the values hold.
int32_t CAnimationMonsterDuskmantle::GetCachedFrameExtent(CPosition& size, CPosition& centre) {
    size = m_frameSize;
    centre = m_frameCentre;
    return 1;
}

// The hot spot lies centre.x from the left edge, or from the right edge when mirrored. With
// position.x 100, centre.x 30 and width 80, the rectangle spans 70 to 150 unmirrored and 50 to 130
// mirrored.
void CAnimationMonsterDuskmantle::GetBoundingRect(CRectangle& rect, const CPosition& position, const CPosition& centre,
                                                  int32_t heightOffset, int32_t width, int32_t height) {
    rect.left = DrawsMirrored() ? position.x + centre.x - width : position.x - centre.x;
    rect.top = position.y - centre.y + heightOffset;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

void CAnimationMonsterDuskmantle::MarkBestiaryEntry() const {
    // An entry of -1 means the creature has none to mark.
    if (g_nEngineMode == 3 && m_nBestiaryEntry != -1 && g_QRM != nullptr) g_QRM->SetBestiaryKnown(m_nBestiaryEntry);
}

void CAnimationMonsterDuskmantle::Render(CGameArea* area, CVelmora* view, const CRectangle& frame,
                                         const CPosition& point, const CPosition& centre, uint32_t flags,
                                         uint32_t tint, const CRectangle& clip, int32_t seeThrough,
                                         int32_t reportRect, int32_t height, int32_t translucency) {
    if (m_bInitializing) return;
    // A frame of exactly kMaxPiece still fits one composition; one pixel more in either direction
    // goes to tiles. The flags are passed on before the mirror bit is added, because RenderTiled
    // works mirroring out for itself.
    if (frame.right - frame.left > kMaxPiece || frame.bottom - frame.top > kMaxPiece) {
        RenderTiled(area, view, frame, point, centre, flags, tint, clip, seeThrough, reportRect, height,
                    translucency);
        return;
    }
    if (DrawsMirrored()) flags |= kDrawMirrored;
    flags |= kDrawWorldPoint;
    const CPosition at{point.x, point.y + height};
    if (m_pCurrentImage != nullptr && view != nullptr && view->BeginCellDraw(frame, flags, at, centre) &&
        view->SetDrawClip(frame, flags)) {
        // The tint has to be on the image before DrawCell composes it.
        if (flags & kDrawOwnTint) {
            m_pCurrentImage->SetTintColor(tint);
            flags |= kDrawNoTint;
        }
        if (translucency != 0) flags |= kDrawAlpha;
        if (UsesLuminanceImages(m_nAnimationId)) flags |= kDrawLuminance;
        view->DrawCell(*m_pCurrentImage, centre.x, centre.y, flags, translucency);
        // DrawCellClipped takes point.y and height apart, so the clip is brought back to the same
        // unraised level: with height -20, a top of 100 becomes 120.
        CRectangle walls = clip;
        walls.top -= height;
        walls.bottom -= height;
        view->DrawCellClipped(point.x, point.y, height, centre, walls, seeThrough, flags);
        CRectangle drawn = frame;
        if (reportRect) view->EndCellDraw(flags, &drawn, CPosition{centre.x + at.x, centre.y + at.y});
        else view->EndCellDraw(flags, nullptr, CPosition{});

        // A highlight outranks the plain outline, and an image drawn with luminance gets an
        // outline only while highlighted.
        int mode = kModeNormal;
        if (m_bOutline) {
            if (flags & kDrawHighlighted) mode = kModeHighlightedOutline;
            else if (!(flags & kDrawLuminance)) mode = kModeOutline;
        }
        RenderSetDrawMode(mode);
        // The inner rectangle leaves a wider border when there is an outline: a frame 64 wide
        // keeps 4 to 60 with it and 1 to 63 without.
        const int32_t inset = m_bOutline ? 4 : 1;
        CRectangle inner = frame;
        inner.Shrink(inset, inset, inset, inset);
        view->DrawImageMirrored(frame, at.x, at.y, centre.x, centre.y, flags, inner);
        // Back to normal, so that whatever is drawn next does not inherit the outline mode.
        RenderSetDrawMode(kModeNormal);
    }
    // Drawn or not, on screen or not: the creature has been seen.
    MarkBestiaryEntry();
}

// Cuts the frame into equal tiles and takes each one through the whole cycle of begin, draw, clip,
// end and blit before the next begins.
void CAnimationMonsterDuskmantle::RenderTiled(CGameArea*, CVelmora* view, const CRectangle& frame,
                                              const CPosition& point, const CPosition& centre, uint32_t flags,
                                              uint32_t tint, const CRectangle&, int32_t seeThrough,
                                              int32_t reportRect, int32_t height, int32_t translucency) {
    if (m_bInitializing) return;
    const int32_t width = frame.right - frame.left, tall = frame.bottom - frame.top;
    if (m_pCurrentImage != nullptr && view != nullptr && width > 0 && tall > 0) {
        // Rounds up: a width of kMaxPiece + 1 and one of 2 * kMaxPiece both give two columns.
        const int32_t columns = width > kMaxPiece ? (width - 1) / kMaxPiece + 1 : 1;
        const int32_t rows = tall > kMaxPiece ? (tall - 1) / kMaxPiece + 1 : 1;
        const int32_t tileWidth = width / columns, tileHeight = tall / rows;
        const bool mirrored = DrawsMirrored();
        // The per-tile calls take only this mirror bit, while flags carries the tint, alpha and
        // luminance choices.
        const uint32_t m = mirrored ? kDrawMirrored : 0;
        if (flags & kDrawOwnTint) {
            m_pCurrentImage->SetTintColor(tint);
            flags |= kDrawNoTint;
        }
        if (translucency != 0) flags |= kDrawAlpha;
        if (UsesLuminanceImages(m_nAnimationId)) flags |= kDrawLuminance;
        // Applied once, after the last change to flags, and shared by all tiles.
        m_pCurrentImage->ApplyPalette(flags);

        const CRectangle tile{0, 0, tileWidth, tileHeight};
        CPosition p{point.x, point.y + height};
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t rowStart = p.x;
            // Mirrored, each tile's centre moves two tile widths left: the hot spot is mirrored
            // inside the tile, so the tiles land right to left.
            CPosition c = centre;
            for (int32_t column = 0; column < columns; ++column) {
                view->BeginCellDraw(tile, m | kDrawWorldPoint, p, c);
                view->SetDrawClip(tile, m);
                // Decoded against the frame's own centre: the composition holds this tile's part.
                view->DrawCellPart(*m_pCurrentImage, centre.x, centre.y,
                                   CPosition{column * tileWidth, row * tileHeight}, flags);
                CRectangle destination;
                destination.left = mirrored ? c.x + p.x - tileWidth : p.x - c.x;
                destination.top = p.y - c.y;
                destination.right = destination.left + tileWidth;
                destination.bottom = destination.top + tileHeight;
                view->DrawCellClipped(p.x, p.y - height, height, c, destination, seeThrough, m);
                CRectangle drawn = tile;
                if (reportRect) view->EndCellDraw(flags, &drawn, CPosition{c.x + p.x, c.y + p.y});
                else view->EndCellDraw(flags, nullptr, CPosition{});
                view->DrawImage(destination.left, destination.top, tileWidth, tileHeight, m);
                p.x += tileWidth;
                // The net step of destination.left is one tile to the left. With tiles 100 wide,
                // p.x 500 and c.x 150, the first lands at 550; then p.x is 600 and c.x -50, which
                // gives 450.
                if (mirrored) c.x -= 2 * tileWidth;
            }
            // Each row starts again from the same x; c is also a new copy of centre for each row.
            p.x = rowStart;
            p.y += tileHeight;
        }
    }
    MarkBestiaryEntry();
}
