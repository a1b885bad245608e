/*
 * Draws a PNG picture as one alpha-blended textured quad. GetPng demands the resource, then Render
 * sets the state, binds its texture and either stretches the whole picture over the destination or
 * blits it at natural size.
 */
#include "media/image/png_image.h"

#include "core/types/rectangle.h"
#include "media/image/draw_flags.h"
#include "media/video/draw_primitives.h"
#include "media/video/render.h"
#include "media/image/resource_png.h"

CPngImage::CPngImage() = default;
CPngImage::~CPngImage() = default;

void CPngImage::SetResourceName(const CResourceName& name) { m_png.SetNameCreating(name, CResourcePng::kType); }

CResourcePng* CPngImage::GetPng() {
    CResource* resource = m_png.GetResource();
    if (!resource || !resource->Demand()) return nullptr;
    return dynamic_cast<CResourcePng*>(resource);
}

bool CPngImage::Render(int x, int y, const CRectangle& destination, const CRectangle& clip, uint32_t flags) {
    if (!m_png.GetResource()) return false;
    // Comes before GetPng, so an all-zero clip does not demand the picture.
    if (clip.left == 0 && clip.top == 0 && clip.right == 0 && clip.bottom == 0) return true;
    const CResourcePng* png = GetPng();
    if (!png) return false;
    RenderEnable(kRenderTexture2D);
    if (!(flags & kDrawKeepColor)) RenderSetColor(0xFFFFFFFFu);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // A picture whose texture could not be made still counts as drawn; the render state has been
    // changed by then.
    if (!png->m_nTexture) return true;
    RenderBindTexture(png->m_nTexture);
    if (flags & kDrawStretch) DrawTexturedQuadClipped(destination, CRectangle{0, 0, png->m_nWidth, png->m_nHeight}, clip);
    else BlitTexturedRectFlags(x, y, png->m_nWidth, png->m_nHeight, clip, CPosition{0, 0}, flags, 0, 0);
    return true;
}
