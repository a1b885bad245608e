#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/types/rectangle.h"
#include "world/area_file/area_record.h"

// The entries of a run of the area file's vertex table; empty when first + count (in 64 bits)
// reaches past the table, so that a bad run is dropped whole rather than clamped.
std::span<const CAreaVertex> AreaVertexRun(std::span<const CAreaVertex> table, uint32_t first, uint32_t count);

// The outline of a door, container or region as kept: every vertex from the third on is compared
// with the last two kept (A, then B), and B is replaced by the new vertex P when A, B and P share
// x or share y, or when both x steps are non-zero and the x 1000 integer slopes agree. The edge
// from the last vertex back to the first is never examined.
std::vector<CPosition> SimplifyOutline(std::span<const CAreaVertex> vertices);
// Cells and outlines as the record's 4-byte entries.
std::vector<CAreaVertex> ToAreaVertices(const std::vector<CPosition>& points);
std::vector<CPosition> ToPositions(std::span<const CAreaVertex> vertices);
