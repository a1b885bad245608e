#pragma once

#include <cstdint>

// The glow and the navigation-focus frame that items draw over themselves.

// Strength of the navigation-focus frame: 20 whenever the focus moves, raised by 15 per drawn
// frame while below 100 (main thread only).
extern int32_t g_nUiFocusGlow;

// A white glow over the rectangle (x, y, width, height) that fades out towards its edge: alpha 64,
// or pulsing with the clock; nothing under 20 pixels either way. Render state kept.
void UIDrawGlow(int x, int y, int width, int height, bool pulsing);

// The navigation-focus frame: a 2-pixel band at the rectangle's edge, fading inwards over two more
// pixels, its alpha from g_nUiFocusGlow, which this raises. Nothing when the rectangle inset by 4
// is empty. Render state kept.
void UIDrawFocusFrame(int x, int y, int width, int height);
