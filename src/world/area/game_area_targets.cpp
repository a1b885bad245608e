// Where an order's target may lie.
#include <algorithm>
#include <cstdlib>

#include "world/area/game_area.h"

// Moves a blocked target cell to an open one, searching square rings outward up to radius, and
// returns whether a usable cell was found. On false the cell is left as it came.
bool CGameArea::AdjustTargetToVisibleCell(const CPosition&, CPosition& cell, int32_t, int32_t radius) {
    auto open = [this](const CPosition& c) {
        if (!m_cSearchMap.ContainsCell(c)) return false;
        int16_t usedClass = 0;
        return m_cSearchMap.GetCellCost(c, m_terrainWalk, usedClass, false) != CPathGrid::kImpassable;
    };
    // Without a search map there is no ground to keep to.
    if (m_cSearchMap.m_nGridWidth == 0 || m_cSearchMap.m_nGridHeight == 0) return true;
    if (open(cell)) return true;
    for (int32_t ring = 1; ring <= radius; ++ring)
        for (int32_t dy = -ring; dy <= ring; ++dy)
            for (int32_t dx = -ring; dx <= ring; ++dx) {
                // Only the ring's border is tested, as smaller rings covered the inside: ring 2
                // tries 16 of 25 cells.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const CPosition candidate{cell.x + dx, cell.y + dy};
                if (!open(candidate)) continue;
                cell = candidate;
                return true;
            }
    return false;
}
