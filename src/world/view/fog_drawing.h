#pragma once

#include <cstdint>

struct CRectangle;

// The fog's shading of one tile of the area's view, quarter by quarter, from the four fog codes
// of its visibility cells (low nibble: corners not explored; high nibble: corners nobody sees).

// The three process-wide fog colours (0xAABBGGRR): opaque, half and clear black.
extern uint32_t g_rgbFogOpaque;
extern uint32_t g_rgbFogHalf;
extern uint32_t g_rgbFogClear;

// Shades the tile at (x, y) of width x height, quarters outside clip left out: first the half
// fog over unseen corners (with halfFog, where unseen and unexplored differ), then the opaque
// fog over unexplored ones. Nothing while the game's fog flag is clear.
void DrawFogQuad(int32_t x, int32_t y, const CRectangle& clip, const uint8_t (&codes)[4], int32_t width,
                 int32_t height, bool halfFog);
// One quarter: the fog colour at the corners of the mask (bit 0 top left, 1 bottom left, 2 bottom
// right, 3 top right), clear elsewhere, blended linearly between them.
void DrawFogQuarter(const CRectangle& rect, uint32_t fog, uint32_t clear, uint8_t mask);
