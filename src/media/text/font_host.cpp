/*
 * Puts a thin layer of free functions between the font code and the renderer. Sheet textures are
 * created and filled here, and glyph quads and selection cells are cut to a clip in whole pixels
 * before they are drawn. Updates and quads act on whichever texture is bound at that moment, so
 * the sheet has to be bound first, and callers bracket the blend setup with the push and pop pair.
 */
#include "media/text/font_host.h"

#include <algorithm>
#include <vector>

#include "core/types/rectangle.h"
#include "media/video/draw_primitives.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "media/text/text_rect.h"

namespace {

// The render interface's draw mode of the glyph program.
constexpr int kDrawModeFont = 6;

// Right and bottom are exclusive: x 10 with width 5 gives edges 10 and 15.
CRectangle Edges(const STextRect& r) {
    CRectangle out;
    out.left = r.x;
    out.top = r.y;
    out.right = r.x + r.width;
    out.bottom = r.y + r.height;
    return out;
}

}  // namespace

void FontHostBindTexture(int id) {
    if (id == 0) RenderDisable(kRenderTexture2D);
    else RenderBindTexture(id);
}

uint32_t FontHostSetColor(uint32_t colour) { return RenderSetColor(colour); }

void FontHostPushState() { RenderPushState(); }

void FontHostPopState() { RenderPopState(); }

void FontHostSetBlend() {
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetDrawMode(kDrawModeFont);
}

int FontHostCreateTexture(int width, int height, bool oneChannel) {
    // Rejecting zero and negative sizes here also keeps the size_t product below from turning a
    // negative number into a huge one.
    if (width <= 0 || height <= 0) return 0;
    const int id = RenderCreateTexture(kRenderNearest, oneChannel, kRenderClamp, false);
    if (id == 0) return 0;
    RenderBindTexture(id);
    const std::vector<uint8_t> zeros(size_t(width) * size_t(height) * (oneChannel ? 1 : 4), 0);
    RenderTextureImage(width, height, zeros.data(), false);
    return id;
}

void FontHostUpdateTexture(int x, int y, int width, int height, const uint8_t* pixels) {
    RenderTextureSubImage(x, y, width, height, pixels, false);
}

void FontHostDrawQuad(int x, int y, int sheetX, int sheetY, int width, int height, int, int, const STextRect* clip,
                      float fx, float fy) {
    // Without a clip the quad is its own bounds, so the cut below changes nothing.
    const CRectangle bounds = clip != nullptr ? Edges(*clip) : Edges(STextRect{x, y, width, height});
    CRectangle d;
    d.left = std::max(x, bounds.left);
    d.top = std::max(y, bounds.top);
    d.right = std::min(x + width, bounds.right);
    d.bottom = std::min(y + height, bounds.bottom);
    if (d.right <= d.left || d.bottom <= d.top) return;
    // Texels follow the cut edges: a quad at x 10, 8 wide, from sheetX 100, clipped at left 13,
    // reads texels 103 up to 108.
    const CRectangle texels{sheetX + d.left - x, sheetY + d.top - y, sheetX + d.right - x, sheetY + d.bottom - y};
    DrawTexturedQuadFloat(float(d.left) + fx, float(d.top) + fy, float(d.right) + fx, float(d.bottom) + fy, texels);
}

void FontHostFillRect(const STextRect& rect, const STextRect& clip) {
    const CRectangle a = Edges(rect), b = Edges(clip);
    CRectangle overlap;
    overlap.left = std::max(a.left, b.left);
    overlap.top = std::max(a.top, b.top);
    overlap.right = std::min(a.right, b.right);
    overlap.bottom = std::min(a.bottom, b.bottom);
    if (overlap.right <= overlap.left || overlap.bottom <= overlap.top) return;
    DrawFilledRectangle(overlap, overlap);
}

void FontHostDeleteTexture(int id) {
    if (id > 0) RenderDeleteTexture(id);
}

bool FontHostDeviceReady() {
    // Only a Direct3D device can be lost; this build draws through OpenGL alone.
    return RenderGetBackend() != kRenderBackendDirect3D || RenderActiveBackend().IsStarted();
}
