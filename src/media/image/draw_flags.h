#pragma once

#include <cstdint>

// The draw-flags word handed through every image and polygon draw call. Palette resolution acts on
// the colour bits; the others act where the frame, bitmap or polygon is drawn.
constexpr uint32_t kDrawTransparentKey = 0x1;        // entry 0 fully transparent; bitmaps and mosaics: blend with source alpha
constexpr uint32_t kDrawCallerAlpha = 0x2;           // every entry takes the caller's alpha
constexpr uint32_t kDrawHalfShadow = 0x4;            // shadow entry half transparent; polygon fill: mirror horizontally
constexpr uint32_t kDrawScreenBlend = 0x8;           // screen blending; polygon fill: flip vertically
constexpr uint32_t kDrawTranslucentFill = 0x10;      // polygon fill: translucent colour
constexpr uint32_t kDrawIntoScratch = 0x40;          // frames written straight into the scratch texture
constexpr uint32_t kDrawClearTransparent = 0x100;    // frame decoding writes 0 for transparent pixels
constexpr uint32_t kDrawBrightenBlend = 0x200;       // destination-brightening blending
constexpr uint32_t kDrawBorder = 0x4000;             // one-pixel border around a decoded frame
constexpr uint32_t kDrawStretch = 0x8000;            // stretch into the destination rectangle
constexpr uint32_t kDrawGlobalTint = 0x10000;        // multiply by the display's global tint
constexpr uint32_t kDrawTint = 0x20000;              // multiply by the image's tint
constexpr uint32_t kDrawLighten = 0x40000;           // lighten by the image's lighten colour
constexpr uint32_t kDrawGreyscale = 0x80000;
constexpr uint32_t kDrawBrighten = 0x200000;         // brighten by the image's brightness
constexpr uint32_t kDrawTilePalette = 0x400000;      // entry 0 passed through only when it is the key
constexpr uint32_t kDrawBitmapPalette = 0x800000;    // no entry passed through unprocessed
constexpr uint32_t kDrawKeepColor = 0x1000000;       // keep the caller's drawing colour
constexpr uint32_t kDrawSepia = 0x2000000;
constexpr uint32_t kDrawTileKeepAlpha = 0x4000000;   // area tiles: alpha not forced to opaque
constexpr uint32_t kDrawNearest = 0x8000000;         // nearest-neighbour filtering
constexpr uint32_t kDrawMultiplyBlend = 0x20000000;  // multiply blending of the drawn quad
constexpr uint32_t kDrawPageMultiply = 0x40000000;   // multiply blending of frames from texture pages

// Any colour-stage flag: range palettes then rebuild their mixes from the processed colours.
constexpr uint32_t kDrawColorStages = 0xFFF0000;
