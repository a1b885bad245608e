/*
 * Draws item highlights and progress bars as untextured, blended triangle strips. Each drawing
 * function works out nested rectangles or an eight-point outline, pushes the render state, sets
 * its blend, gives the corners their colours and pops the state again. The focus frame's fade-in
 * level lives in a global that each call raises, so its speed follows how often the frame is
 * drawn.
 */
#include "ui/menus/item_effects.h"

#include <SDL_timer.h>

#include <algorithm>
#include <cmath>

#include "media/video/render.h"

// The focus frame's fade-in level, shared by everything the frame is drawn around. From 0 it
// climbs by 15 a call and stops at 105, the first step not below 100.
int32_t g_nUiFocusGlow = 0;

namespace {

struct SEdges {
    int left, top, right, bottom;
    SEdges Inset(int d) const { return SEdges{left + d, top + d, right - d, bottom - d}; }
};

void Vertex(int x, int y, uint32_t colour) {
    // The colour applies to the vertices that follow it, so it has to be set first.
    RenderSetColor(colour);
    RenderVertex(x, y);
}

// A strip around the ring between the inner edges (in one colour) and the outer (in the other).
void Ring(const SEdges& inner, uint32_t innerColour, const SEdges& outer, uint32_t outerColour) {
    RenderBegin(kRenderTriangleStrip);
    // Five corner pairs, because the first corner comes again at the end to close the ring.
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
    // The sine swings the value between 0 and 256 about every 2.5 seconds; 256 would not fit the
    // alpha byte, hence the cap.
    if (pulsing) alpha = std::min(255, int(std::sin(double(SDL_GetTicks()) / 400.0) * 128.0 + 128.0));
    // The inner rectangle is inset by 10 on every side, so a smaller size would turn it inside
    // out.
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
    // Colour 0 leaves the background unchanged under this blend, so the glow fades out towards the
    // outer edge.
    Ring(inner, colour, outer, 0);
    RenderPopState();
}

void UIDrawFocusFrame(int x, int y, int width, int height) {
    // Level 0 is raised to the minimum of 15, level 15 gives 30 and level 105 gives 214.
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

uint32_t UIProgressBarColour(double fraction, uint32_t colour, uint32_t full, bool greyscale) {
    // Only a fraction of exactly 1.0 takes the full colour; 0.999 does not.
    uint32_t c = fraction == 1.0 ? full : colour;
    if (greyscale) {
        const uint32_t grey =
            uint32_t((double(c & 0xFF) + double((c >> 8) & 0xFF) + double((c >> 16) & 0xFF)) * 0.33);
        // The factor 0.33 keeps the grey within one byte: white gives 765 * 0.33, cut to 252. The
        // alpha byte is kept.
        c = (c & 0xFF000000u) | grey | grey << 8 | grey << 16;
    }
    return c;
}

void UIDrawProgressBar(int left, int top, int right, int bottom, double fraction, uint32_t colour) {
    const uint32_t c = colour | 0xFF000000u;
    uint32_t d = 0xFF000000u;
    // Darkens each colour byte by 60 and stops at 0: 0x50 becomes 0x14 and 0x20 becomes 0.
    for (int shift = 0; shift < 24; shift += 8) d |= uint32_t(std::max(int((c >> shift) & 0xFF) - 60, 0)) << shift;
    const int q = (bottom - top) / 4;
    // Top and bottom points in pairs from left to right, with the corners cut by a quarter of the
    // height: 5 for a bar 20 high.
    const int xs[8] = {left, left, left + q, left + q, right - q, right - q, right, right};
    const int ys[8] = {top + q, bottom - q, top, bottom, top, bottom, top + q, bottom - q};
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    // Outwards from the centre; a point on a centre line stays on it.
    auto out = [](int v, double centre) { return v < centre ? v - 2 : v > centre ? v + 2 : v; };
    const double end = left + (right - left) * fraction;

    RenderPushState();
    Untextured(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderBegin(kRenderTriangleStrip);
    for (int i = 0; i < 8; ++i) Vertex(out(xs[i], cx), out(ys[i], cy), 0xFF323232u);
    RenderEnd();
    RenderBegin(kRenderTriangleStrip);
    for (int i = 0; i < 8; ++i) Vertex(xs[i], ys[i], 0xFF646464u);
    RenderEnd();
    RenderBegin(kRenderTriangleStrip);
    for (int i = 0; i < 8; ++i) {
        RenderSetColor(ys[i] > cy ? d : c);
        // Points past the fill's end are pulled back to it: at fraction 0.5 on a bar from 0 to 100
        // and 20 high, those at 95 and 100 both move to 50, which gives the fill a straight end.
        RenderVertexF(float(std::min(double(xs[i]), end)), float(ys[i]));
    }
    RenderEnd();
    RenderPopState();
}
