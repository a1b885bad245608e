#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Pictures made from nothing: palettes, gradients, shapes and numbers, for fixtures and the
// sample installation.

// 256 palette entries (blue, green, red, alpha 0): entry 0 the transparent key, 1 black shadow,
// then a ramp through the hues with rising brightness.
std::vector<uint8_t> MakeRampPalette();
// A 24-bit gradient picture (blue, green, red bytes, rows from the top): row r runs from dark to
// light in hue r x 360 / rows.
std::vector<uint8_t> MakeHueGradients(int width, int rows);
// Writes the decimal number into an index picture with a 3 x 5 digit font scaled by scale; pixels
// outside the picture are skipped.
void DrawNumber(std::span<uint8_t> pixels, int width, int height, int x, int y, int number, uint8_t index, int scale = 1);
// A filled circle of index into the picture.
void FillCircle(std::span<uint8_t> pixels, int width, int height, int cx, int cy, int radius, uint8_t index);
// A combat-round schedule for a number of attacks a round: width ticks (columns) by 11 variant
// rows of index pixels; each row marks that many ticks with index 1, spread evenly over the row and
// shifted by the row's variant, and leaves the rest 0.
std::vector<uint8_t> MakeCombatRoundSchedule(int attacks, int width);
// The sample's attack rhythm, 11 rows by width ticks: each of the n attacks owns width / n ticks
// and starts later the slower the row (v x (width / n - 5) / 10 ticks): its start code 10 + k,
// the wind-up 6, inside the strike 7, the strike 9, after it 8; 0 elsewhere.
std::vector<uint8_t> MakeAttackRoundSchedule(int attacks, int width);
// The mode-3 pick markers: six sequences of one frame each, an elliptic ring of radii rx and ry
// (frame 2 rx x 2 ry, its centre at the top-left so that it draws from the given corner), in the
// colours of the six marker states: 0 green 0x8000, 1 red, 2 yellow, 3 bright green, 4 white,
// 5 amber. The ring's palette index is sequence + 1.
std::vector<uint8_t> MakePickMarkerCell(int rx, int ry);
// The colour (0x00BBGGRR) of a pick-marker sequence.
uint32_t PickMarkerColour(int sequence);
