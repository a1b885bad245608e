#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

// Distances of the status triggers are counted in search-map cells of 16 x 12 pixels and compared
// squared.

// The cell of a point; division truncates toward zero, so small negative coordinates share
// cell 0 with small positive ones.
CPosition CellOf(const CPosition& point);
// (x1 - x2)² + (y1 - y2)², wrapping in 32 bits.
int32_t SquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t SquaredCellDistance(const CPosition& a, const CPosition& b);
// Within r cells: the squared cell distance is at most r².
bool WithinCells(const CPosition& a, const CPosition& b, int32_t cells);
