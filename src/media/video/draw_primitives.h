#pragma once

#include <cstdint>

struct CPosition;
struct CRectangle;

// Geometric drawing over the render interface. Coordinates are logical (projection slot 0) unless a
// function says it draws in window pixels; those switch to the window projection, scale their
// inputs, and restore projection and state afterwards. Colours are 0xAABBGGRR. Rectangles overlap
// inclusively in the tests of the untextured rectangles.

// Two triangles over the overlap of rect and clip, with the current colour and texture.
void DrawFilledRectangle(const CRectangle& rect, const CRectangle& clip);
// In window pixels: untextured, blended, in colour.
void DrawClippedRectangle(const CRectangle& rect, const CRectangle& clip, uint32_t colour);

// Textured rectangles; texel coordinates in texels of the bound texture.
void DrawTexturedQuad(const CRectangle& destination, const CRectangle& texels, int offsetX = 0, int offsetY = 0);
// Dest edges outside the clip move onto it and the texel edges follow in proportion.
void DrawTexturedQuadClipped(const CRectangle& destination, const CRectangle& texels, const CRectangle& clip);
// The whole w x h texture at (x, y), as far as the clip lets it.
void BlitTexturedRect(int x, int y, int width, int height, const CRectangle& clip);
// Flag 0x10 mirrors u, 0x20 mirrors v (within the w x h picture), 0x4000 adds 1 to every texel
// edge; the texel rectangle is then moved by the origin.
void BlitTexturedRectFlags(int x, int y, int width, int height, const CRectangle& clip, const CPosition& texelOrigin,
                           uint32_t flags, int offsetX, int offsetY);
void DrawTexturedQuadFloat(float x0, float y0, float x1, float y1, const CRectangle& texels);
void DrawTexturedQuadFloatClipped(float x0, float y0, float x1, float y1, const CRectangle& texels,
                                  const CRectangle& clip);

// Cohen-Sutherland clipping with inclusive edges and integer arithmetic; false when nothing is left.
bool ClipLineToRect(int& x0, int& y0, int& x1, int& y1, const CRectangle& clip);
// Every side of the closed outline, moved by -offset, clipped, as opaque lines.
void DrawPolygonEdges(const CPosition* points, int16_t count, const CRectangle& clip, uint32_t colour,
                      const CPosition& offset);
// Triangles of points[indices[i]] + (dx, dy), each vertex in colours[indices[i]] when colours is
// given (else the current colour).
void DrawIndexedTriangles(const uint32_t* colours, const CPosition* points, const uint16_t* indices, int count,
                          int dx, int dy);
// Four arcs around (x, y) that move in and out with time.
void DrawPulsingMarker(int x, int y, int rx, int ry, uint32_t colour);
