#include "ui/menus/item_effects.h"

#include <SDL_timer.h>

#include <algorithm>
#include <cmath>

#include "media/video/render.h"

int32_t g_nUiFocusGlow = 0;

namespace {

struct SEdges {
    int left, top, right, bottom;
    SEdges Inset(int d) const { return SEdges{left + d, top + d, right - d, bottom - d}; }
};

void Vertex(int x, int y, uint32_t colour) {
    RenderSetColor(colour);
    RenderVertex(x, y);
}

// A strip around the ring between the inner edges (in one colour) and the outer (in the other).
void Ring(const SEdges& inner, uint32_t innerColour, const SEdges& outer, uint32_t outerColour) {
    RenderBegin(kRenderTriangleStrip);
    const int ix[5] = {inner.left, inner.right, inner.right, inner.left, inner.left};
    const int iy[5] = {inner.top, inner.top, inner.bottom, inner.bottom, inner.top};
    const int ox[5] = {outer.left, outer.right, outer.right, outer.left, outer.left};
    const int oy[5] = {outer.top, outer.top, outer.bottom, outer.bottom, outer.top};
    for (int i = 0; i < 5; ++i) {
        Vertex(ix[i], iy[i], innerColour);
        Vertex(ox[i], oy[i], outerColour);
    }
    RenderEnd();
}

void Untextured(int source, int destination) {
    RenderDisable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(source, destination);
}

}  // namespace

void UIDrawGlow(int x, int y, int width, int height, bool pulsing) {
    int alpha = 64;
    if (pulsing) alpha = std::min(255, int(std::sin(double(SDL_GetTicks()) / 400.0) * 128.0 + 128.0));
    if (width < 20 || height < 20) return;
    const uint32_t colour = 0x00FFFFFFu | uint32_t(alpha) << 24;
    const SEdges outer{x, y, x + width, y + height}, inner = outer.Inset(10);
    RenderPushState();
    Untextured(kBlendDstColor, kBlendOneMinusSrcAlpha);
    RenderBegin(kRenderTriangleStrip);
    Vertex(inner.left, inner.top, colour);
    Vertex(inner.right, inner.top, colour);
    Vertex(inner.left, inner.bottom, colour);
    Vertex(inner.right, inner.bottom, colour);
    RenderEnd();
    Ring(inner, colour, outer, 0);
    RenderPopState();
}

void UIDrawFocusFrame(int x, int y, int width, int height) {
    const int alpha = std::max(15, int(double(g_nUiFocusGlow) / 100.0 * 204.0));
    if (g_nUiFocusGlow < 100) g_nUiFocusGlow += 15;
    const SEdges outer{x, y, x + width, y + height}, band = outer.Inset(2), fade = outer.Inset(4);
    if (fade.left >= fade.right || fade.top >= fade.bottom) return;
    const uint32_t colour = 0x964896u | uint32_t(std::min(alpha, 255)) << 24;
    RenderPushState();
    Untextured(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    Ring(band, colour, fade, 0);
    Ring(outer, colour, band, colour);
    RenderPopState();
}
