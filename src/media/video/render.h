#pragma once

#include <cstdint>

#include "resources/image/dxt_decode.h"  // the compressed kinds of RenderSetTextureImage

struct CRectangle;
struct SDL_Window;

// The drawing interface of the whole program: immediate-mode primitives collected into batches for
// the frame and drawn at flush points (present, pixel read-back, a full scratch texture). Free
// functions with no object behind them; each goes to the back end chosen at window creation.
// Capabilities, blend factors and filters carry OpenGL's numbers whatever the back end.

constexpr int kRenderBackendOpenGL = 0;
constexpr int kRenderBackendDirect3D = 1;

// Capabilities of RenderEnable and RenderDisable.
constexpr int kRenderBlend = 3042;
constexpr int kRenderScissorTest = 3089;
constexpr int kRenderTexture2D = 3553;

// Primitives of RenderBegin.
constexpr int kRenderPoints = 0;
constexpr int kRenderLines = 1;
constexpr int kRenderTriangles = 2;
constexpr int kRenderTriangleStrip = 3;

// Blend factor codes of RenderBlendFunc.
constexpr int kBlendZero = 0;
constexpr int kBlendOne = 1;
constexpr int kBlendDstColor = 2;
constexpr int kBlendSrcColor = 3;
constexpr int kBlendOneMinusDstColor = 4;
constexpr int kBlendOneMinusSrcColor = 5;
constexpr int kBlendSrcAlpha = 6;
constexpr int kBlendOneMinusSrcAlpha = 7;
constexpr int kBlendDstAlpha = 8;
constexpr int kBlendOneMinusDstAlpha = 9;

// Texture filters and wrap modes.
constexpr int kRenderNearest = 0x2600;
constexpr int kRenderLinear = 0x2601;
constexpr int kRenderClamp = 0;
constexpr int kRenderRepeat = 1;

constexpr int kRenderSlotCount = 512;

// The viewport record of the area view.
struct SRenderViewport {
    int screenX, screenY, screenWidth, screenHeight;
    int worldX, worldY, worldWidth, worldHeight;
    int post[4];  // read by post-processing only
};

// Device and frame.
void RenderSelectBackend(int id);
int RenderGetBackend();
// Starts the active back end over a window whose drawing context (for OpenGL) is current.
bool RenderInit(SDL_Window* window);
void RenderResize(int width, int height, bool fullScreen);
void RenderClear();
void RenderPresent();
// While quiet, batches reach the device as state only: nothing is cleared or drawn. A test
// harness draws only the frames whose picture it takes.
void RenderSetQuiet(bool quiet);
bool RenderIsQuiet();
// Rows of RGBA bytes from the bottom up into out (width x height x 4 bytes); false when nothing
// could be read (no back end, an empty rectangle, a device error).
bool RenderReadPixels(int x, int y, int width, int height, uint8_t* out);
// At the end: frees every texture slot and device object of the back end; a later RenderInit
// starts afresh.
void RenderReleaseDeviceTextures();
bool RenderSupportsBgra();
bool RenderHasShaders();
bool RenderHasFramebuffer();
int RenderGetScratchPitch();
int RenderGetDisplayTextureCount();

// The application's byte order of 32-bit pixels (its "Graphics"/"BGRA" setting), passed by the video
// mode before the back end starts; on until then.
void RenderSetBgra(bool bgra);
bool RenderGetBgra();

// The screen geometry and colour correction the video mode owns; it passes them on when they change.
void RenderSetScreenSize(int drawableWidth, int drawableHeight, int logicalWidth, int logicalHeight);
void RenderSetColorCorrection(int brightnessCorrection, float gamma);

// Primitives and vertex attributes.
void RenderBegin(int primitive);
void RenderVertex(int x, int y);
void RenderVertexF(float x, float y);
void RenderEnd();
// Colours are 0xAABBGGRR. Returns the previous colour.
uint32_t RenderSetColor(uint32_t color);
// The top byte of color becomes the current alpha; returns the previous alpha bits.
uint32_t RenderSetAlpha(uint32_t color);
// Texel units of the bound texture (relative to the last scratch area when a scratch texture is bound).
void RenderSetTexCoord(int u, int v);

// State.
void RenderEnable(int capability);
void RenderDisable(int capability);
void RenderEnableScissor();
void RenderDisableScissor();
void RenderBlendFunc(int source, int destination);
void RenderSetDrawMode(int mode);
void RenderSetFilterOverride(int filter);
void RenderSetSelectionColor(int index);
void RenderSetSpriteBlur(float amount);
void RenderBindTexture(int slot);
void RenderPushState();
void RenderPopState();

// Projection, viewport and scissor.
void RenderSetOrtho(float left, float right, float bottom, float top, int slot);
void RenderSetScreenProjection();
void RenderResetProjection();
float RenderGetScaleX(float value);
float RenderGetScaleY(float value);
void RenderSetViewport(const SRenderViewport& viewport);
void RenderComposeFrame();
void RenderSetViewportRect(int x, int y, int width, int height);
// Window pixels, y counted from the bottom.
void RenderSetScissorRect(int x, int y, int width, int height);

// Batch ordering: the batches added after the mark are sorted by state word.
void RenderMarkBatches();
void RenderSortBatches();

// Textures. Slots 1..511; 0 is none.
int RenderCreateTexture(int filter, bool oneChannel, int wrap, bool withAlphaTexture);
void RenderDeleteTexture(int slot);
void RenderTextureImage(int width, int height, const void* pixels, bool toAlphaTexture);
void RenderTextureSubImage(int x, int y, int width, int height, const void* pixels, bool toAlphaTexture);
void RenderSetTextureImage(int width, int height, int kind, int byteSize, const void* data);
// An area of the scratch texture of that filter, bound as the texture; rows RenderGetScratchPitch
// bytes apart. Null for an area larger than the scratch texture.
uint8_t* RenderAllocScratch(int width, int height, int filter);

// Scale-only conversions between window pixels and logical units.
float WindowToLogicalX(float x);
float WindowToLogicalY(float y);
float LogicalToWindowX(float x);
float LogicalToWindowY(float y);
CRectangle LogicalToWindowRect(const CRectangle& rect);
