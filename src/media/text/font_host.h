#pragma once

#include <cstdint>

struct STextRect;

// The only way the font code reaches the render interface: textures for the glyph sheets, the
// glyph quads and the selection cells. Coordinates are those of the projection in use (the text
// operations draw in window pixels).

// Binds a sheet texture; 0 turns texturing off.
void FontHostBindTexture(int id);
// Returns the previous colour.
uint32_t FontHostSetColor(uint32_t colour);
void FontHostPushState();
void FontHostPopState();
// Blending with source alpha and the glyph program.
void FontHostSetBlend();
// A texture of the size with nearest filtering, clamped, one channel when asked, filled with zeros
// and bound; 0 when none could be made.
int FontHostCreateTexture(int width, int height, bool oneChannel);
// Into the bound texture.
void FontHostUpdateTexture(int x, int y, int width, int height, const uint8_t* pixels);
// The width x height texels at (sheetX, sheetY) of the bound sheet at (x, y), cut by the clip (or
// by the quad itself without one), moved by the sub-pixel offsets (fx, fy).
void FontHostDrawQuad(int x, int y, int sheetX, int sheetY, int width, int height, int sheetWidth, int sheetHeight,
                      const STextRect* clip, float fx, float fy);
// The overlap of the two rectangles in the current colour.
void FontHostFillRect(const STextRect& rect, const STextRect& clip);
void FontHostDeleteTexture(int id);
// False while the device cannot take textures (a Direct3D device that is lost).
bool FontHostDeviceReady();
