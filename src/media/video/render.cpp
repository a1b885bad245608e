/*
 * Forwards the program's free drawing functions to one back end object, looked up again on each
 * call. An installed back end takes precedence over the built-in one, and the selected id matters
 * just to RenderInit, which refuses Direct3D. RenderInit must succeed before drawing; it also
 * routes movies through this interface, and RenderReleaseDeviceTextures undoes that before
 * releasing the back end. The few functions with work of their own convert between window pixels
 * and logical units, using the sizes the back end holds.
 */
#include "media/video/render.h"

#include <SDL_log.h>

#include "core/types/rectangle.h"
#include "media/movie/movie_render_hooks.h"
#include "media/movie/render_movie_renderer.h"
#include "media/video/render_backend.h"

namespace {

// Read by RenderInit and RenderGetBackend; it does not decide which object B() returns.
int g_nBackendId = kRenderBackendOpenGL;
bool g_bBgra = true;
// Null means the built-in back end. The pointer is borrowed: nothing here deletes it.
CRenderBackend* g_pInstalledBackend = nullptr;

CRenderBackend& B() { return RenderActiveBackend(); }

}  // namespace

// Direct3D 9 is not part of this build: its id starts nothing, and OpenGL never stands in for it.
CRenderBackend& RenderActiveBackend() { return g_pInstalledBackend != nullptr ? *g_pInstalledBackend : BuiltInRenderBackend(); }

// Neither starts the new back end nor releases the old one, and later calls go straight to the new
// object. Null returns to the built-in one.
void RenderInstallBackend(CRenderBackend* backend) { g_pInstalledBackend = backend; }

// An unknown id selects OpenGL.
void RenderSelectBackend(int id) { g_nBackendId = id == kRenderBackendDirect3D ? kRenderBackendDirect3D : kRenderBackendOpenGL; }
int RenderGetBackend() { return g_nBackendId; }

bool RenderInit(SDL_Window* window) {
    if (g_nBackendId == kRenderBackendDirect3D) {
        SDL_Log("render: the Direct3D 9 back end is not part of this build");
        return false;
    }
    // On failure the movie renderer stays as it was, so movies are not sent to a back end that did
    // not start.
    if (!B().Init(window)) return false;
    // Movies draw through the interface from now on.
    SetMovieRenderer(RenderMovieRenderer());
    return true;
}

void RenderResize(int width, int height, bool fullScreen) { B().Resize(width, height, fullScreen); }
void RenderClear() { B().Clear(); }
void RenderPresent() { B().Present(); }
// The flag lives in the back end object, so installing another one does not carry it over.
void RenderSetQuiet(bool quiet) { B().m_bQuiet = quiet; }
bool RenderIsQuiet() { return B().m_bQuiet; }
bool RenderReadPixels(int x, int y, int width, int height, uint8_t* out) {
    return B().ReadPixels(x, y, width, height, out);
}
void RenderReleaseDeviceTextures() {
    // Detached before the release so that movies stop drawing through a released back end. A
    // renderer set by someone else is left in place.
    if (MovieRenderer() == RenderMovieRenderer()) SetMovieRenderer(nullptr);
    B().Release();
}
void RenderSetBgra(bool bgra) { g_bBgra = bgra; }
bool RenderGetBgra() { return g_bBgra; }
bool RenderSupportsBgra() { return true; }
// The started check comes first, so an unstarted back end answers false without being asked about
// the device.
bool RenderHasShaders() { return B().IsStarted() && B().HasShaders(); }
bool RenderHasFramebuffer() { return B().IsStarted() && B().HasFramebuffer(); }
int RenderGetScratchPitch() { return render::kScratchPitch; }
int RenderGetDisplayTextureCount() { return render::kDisplayTextureCount; }

void RenderSetScreenSize(int drawableWidth, int drawableHeight, int logicalWidth, int logicalHeight) {
    B().SetScreenSize(drawableWidth, drawableHeight, logicalWidth, logicalHeight);
}
void RenderSetColorCorrection(int brightnessCorrection, float gamma) { B().SetColorCorrection(brightnessCorrection, gamma); }

void RenderBegin(int primitive) { B().Begin(primitive); }
void RenderVertex(int x, int y) { B().AddVertex(float(x), float(y)); }
void RenderVertexF(float x, float y) { B().AddVertex(x, y); }
void RenderEnd() { B().End(); }
uint32_t RenderSetColor(uint32_t color) { return B().SetColor(color); }
uint32_t RenderSetAlpha(uint32_t color) { return B().SetAlpha(color); }
void RenderSetTexCoord(int u, int v) { B().SetTexCoord(u, v); }

void RenderEnable(int capability) { B().Enable(capability); }
void RenderDisable(int capability) { B().Disable(capability); }
void RenderEnableScissor() { B().Enable(kRenderScissorTest); }
void RenderDisableScissor() { B().Disable(kRenderScissorTest); }
void RenderBlendFunc(int source, int destination) { B().BlendFunc(source, destination); }
void RenderSetDrawMode(int mode) { B().SetDrawMode(mode); }
void RenderSetFilterOverride(int filter) { B().SetFilterOverride(filter); }
void RenderSetSelectionColor(int index) { B().SetSelectionColor(index); }
void RenderSetSpriteBlur(float amount) { B().SetSpriteBlur(amount); }
void RenderBindTexture(int slot) { B().BindTexture(slot); }
void RenderPushState() { B().PushState(); }
void RenderPopState() { B().PopState(); }

void RenderSetOrtho(float left, float right, float bottom, float top, int slot) {
    B().SetOrtho(left, right, bottom, top, slot);
}
void RenderSetScreenProjection() { B().SetScreenProjection(); }
void RenderResetProjection() { B().ResetProjection(); }
// The factor is 1 after RenderResetProjection and drawable size over logical size after
// RenderSetScreenProjection, times the viewport's zoom if one is set.
float RenderGetScaleX(float value) { return value * B().ScaleX(); }
float RenderGetScaleY(float value) { return value * B().ScaleY(); }
void RenderSetViewport(const SRenderViewport& viewport) { B().SetViewport(viewport); }
void RenderComposeFrame() { B().ComposeFrame(); }
void RenderSetViewportRect(int x, int y, int width, int height) { B().SetViewportRect(x, y, width, height); }
void RenderSetScissorRect(int x, int y, int width, int height) { B().SetScissorRect(x, y, width, height); }

void RenderMarkBatches() { B().MarkBatches(); }
void RenderSortBatches() { B().SortBatches(); }

// Returns 0, the number for no texture, before the back end has started or when no slot is free.
int RenderCreateTexture(int filter, bool oneChannel, int wrap, bool withAlphaTexture) {
    return B().CreateTexture(filter, oneChannel, wrap, withAlphaTexture);
}
void RenderDeleteTexture(int slot) { B().DeleteTexture(slot); }
void RenderTextureImage(int width, int height, const void* pixels, bool toAlphaTexture) {
    B().TextureImage(width, height, pixels, toAlphaTexture);
}
void RenderTextureSubImage(int x, int y, int width, int height, const void* pixels, bool toAlphaTexture) {
    B().TextureSubImage(x, y, width, height, pixels, toAlphaTexture);
}
void RenderSetTextureImage(int width, int height, int kind, int byteSize, const void* data) {
    B().SetTextureImage(width, height, kind, byteSize, data);
}
uint8_t* RenderAllocScratch(int width, int height, int filter) { return B().AllocScratch(width, height, filter); }

// With no screen size yet, a value passes unchanged.
float WindowToLogicalX(float x) {
    const CRenderBackend& b = B();
    // With 800 logical units across 1600 pixels, window x 400 becomes 200. LogicalToWindowX is the
    // inverse.
    return b.DrawableWidth() > 0 ? float(b.LogicalWidth()) * x / float(b.DrawableWidth()) : x;
}
float WindowToLogicalY(float y) {
    const CRenderBackend& b = B();
    return b.DrawableHeight() > 0 ? float(b.LogicalHeight()) * y / float(b.DrawableHeight()) : y;
}
float LogicalToWindowX(float x) {
    const CRenderBackend& b = B();
    return b.LogicalWidth() > 0 ? float(b.DrawableWidth()) * x / float(b.LogicalWidth()) : x;
}
float LogicalToWindowY(float y) {
    const CRenderBackend& b = B();
    return b.LogicalHeight() > 0 ? float(b.DrawableHeight()) * y / float(b.LogicalHeight()) : y;
}

CRectangle LogicalToWindowRect(const CRectangle& rect) {
    const CRenderBackend& b = B();
    // Both axes are tested together: if one logical size is missing, neither axis is scaled,
    // unlike in the single-value conversions above.
    if (b.LogicalWidth() <= 0 || b.LogicalHeight() <= 0) return rect;
    // 64 bits hold the products before the division; 3840 * 600000 would already overflow 32.
    const int64_t dw = b.DrawableWidth(), dh = b.DrawableHeight(), lw = b.LogicalWidth(), lh = b.LogicalHeight();
    CRectangle out;
    // Each edge is converted by itself and cut towards zero: 1000 pixels over 800 units takes 3 to
    // 3. Rectangles sharing an edge therefore still share it afterwards, which scaling a width
    // separately would not ensure.
    out.left = int32_t(dw * rect.left / lw);
    out.right = int32_t(dw * rect.right / lw);
    out.top = int32_t(dh * rect.top / lh);
    out.bottom = int32_t(dh * rect.bottom / lh);
    return out;
}
