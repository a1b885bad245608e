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

// The progress bar's colour (0xAABBGGRR) for a fraction already limited to 1: the full colour at
// exactly 1, then grey (each channel x 0.33 summed into all three) when greyscale.
uint32_t UIProgressBarColour(double fraction, uint32_t colour, uint32_t full, bool greyscale);
// The progress bar in the rectangle (left, top, right, bottom): an octagon with a shadow 2 pixels
// out, a frame, and the fill up to the fraction of the width, the colour above the middle and the
// colour darkened by 60 a channel below it. Render state kept.
void UIDrawProgressBar(int left, int top, int right, int bottom, double fraction, uint32_t colour);
