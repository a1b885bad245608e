/*
 * Draws a mosaic background in one of two ways, chosen by the version of its layout. Version 1 is
 * a single blit of the texture its resource holds; otherwise Render walks the layout's pieces and
 * DrawTexturePagePiece fetches, binds and draws from the page of each. Render sets the texture and
 * blend state once, before either path, and GetMosaic demands the resource before its layout is
 * read.
 */
#include "media/image/mosaic_image.h"

#include "core/types/rectangle.h"
#include "media/image/draw_flags.h"
#include "media/video/draw_primitives.h"
#include "media/video/render.h"
#include "media/image/resource_mosaic.h"
#include "media/image/resource_texture_page.h"

void DrawTexturePagePiece(const STexturePiece& piece, int x, int y, bool stretch, float scaleX, float scaleY,
                          const CRectangle& clip) {
    CResourceTexturePage* page = GetMosaicPage(piece.m_nPage);
    // DemandTexture can return data although no texture could be made, so the slot is tested
    // separately and after it. A failing page loses only its own pieces.
    if (!page || !page->DemandTexture() || !page->m_nTexture) return;
    RenderBindTexture(page->m_nTexture);
    const CRectangle texels{piece.m_nSourceX, piece.m_nSourceY, piece.m_nSourceX + piece.m_nWidth,
                            piece.m_nSourceY + piece.m_nHeight};
    if (stretch) {
        // Edges stay in floating point so that scaled neighbours meet: at x 10 and scale 1.5, a
        // piece at offset 64 and 64 wide ends at 202, where the piece at offset 128 begins.
        const float x0 = float(x) + float(piece.m_nTargetX) * scaleX;
        const float y0 = float(y) + float(piece.m_nTargetY) * scaleY;
        DrawTexturedQuadFloatClipped(x0, y0, x0 + float(piece.m_nWidth) * scaleX, y0 + float(piece.m_nHeight) * scaleY,
                                     texels, clip);
    } else {
        const int x0 = x + piece.m_nTargetX, y0 = y + piece.m_nTargetY;
        DrawTexturedQuadClipped(CRectangle{x0, y0, x0 + piece.m_nWidth, y0 + piece.m_nHeight}, texels, clip);
    }
}

CMosaicImage::CMosaicImage() = default;
CMosaicImage::~CMosaicImage() = default;

void CMosaicImage::SetResourceName(const CResourceName& name) { m_mosaic.SetNameCreating(name, CResourceMosaic::kType); }

void CMosaicImage::Release() {
    m_mosaic.Release();
    m_palette.SetKind(kPaletteBorrowed);
}

CResourceMosaic* CMosaicImage::GetMosaic() {
    CResource* resource = m_mosaic.GetResource();
    if (!resource || !resource->Demand()) return nullptr;
    // Gives null when the resource found is of another class.
    return dynamic_cast<CResourceMosaic*>(resource);
}

bool CMosaicImage::GetSize(int& width, int& height) {
    width = height = 0;
    const CResourceMosaic* mosaic = GetMosaic();
    if (!mosaic) return false;
    width = mosaic->GetWidth();
    height = mosaic->GetHeight();
    return true;
}

bool CMosaicImage::Render(int x, int y, const CRectangle& destination, const CRectangle& clip, uint32_t flags) {
    if (!m_mosaic.GetResource()) return false;
    // Tested before GetMosaic, so a draw with this clip does not demand the resource. Only four
    // zeros count; other empty rectangles go on to the clipped drawing.
    if (clip.left == 0 && clip.top == 0 && clip.right == 0 && clip.bottom == 0) return true;
    CResourceMosaic* mosaic = GetMosaic();
    if (!mosaic) return false;
    RenderEnable(kRenderTexture2D);
    if (!(flags & kDrawKeepColor)) RenderSetColor(0xFFFFFFFFu);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    const int width = mosaic->GetWidth(), height = mosaic->GetHeight();
    const CMosaicLayout& layout = mosaic->Layout();
    // This path draws at natural size: destination and the stretch flag are not used.
    if (layout.Version() == 1) {
        if (!mosaic->m_nTexture) return true;
        RenderBindTexture(mosaic->m_nTexture);
        BlitTexturedRectFlags(x, y, width, height, clip, CPosition{0, 0}, 0, 0, 0);
        return true;
    }
    // Keeps the divisions below from dividing by zero. A destination 800 wide over a mosaic 640
    // wide gives a scale of 1.25, which is used only when stretching.
    if (width <= 0 || height <= 0) return true;
    const float scaleX = float(destination.right - destination.left) / float(width);
    const float scaleY = float(destination.bottom - destination.top) / float(height);
    for (uint32_t i = 0; i < layout.PieceCount(); ++i) {
        STexturePiece piece;
        if (!layout.GetPiece(i, piece)) continue;
        DrawTexturePagePiece(piece, x, y, (flags & kDrawStretch) != 0, scaleX, scaleY, clip);
    }
    return true;
}
