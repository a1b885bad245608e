// Where an order's target may lie, and who sees for the visibility map.
#include <algorithm>
#include <cstdlib>

#include "world/game_area.h"

// Keeps one entry for each id: a known viewer is moved and given the new range, not added again.
void CSightMap::AddViewer(int32_t id, const CPosition& point, int32_t range) {
    for (SViewer& viewer : m_viewers)
        if (viewer.m_id == id) {
            viewer.m_point = point;
            viewer.m_nRange = range;
            return;
        }
    m_viewers.push_back(SViewer{id, point, range});
}

// Without freeSlot the entry stays with range 0, so FindViewer still finds it. The return after
// the first match also keeps the loop from using an erased iterator.
void CSightMap::RemoveViewer(const CPosition& point, int32_t, int32_t id, bool freeSlot) {
    for (auto it = m_viewers.begin(); it != m_viewers.end(); ++it) {
        if (it->m_id != id) continue;
        if (freeSlot) {
            m_viewers.erase(it);
        } else {
            it->m_point = point;
            it->m_nRange = 0;
        }
        return;
    }
}

const CSightMap::SViewer* CSightMap::FindViewer(int32_t id) const {
    for (const SViewer& viewer : m_viewers)
        if (viewer.m_id == id) return &viewer;
    return nullptr;
}

// Looks for the nearest open cell in growing square rings, in cell coordinates. The cell is
// changed only when another one is found; on false it keeps its value. Radius 0 tries just the
// cell itself.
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
                // Keeps only the ring's border, as the inside was tried before: ring 1 has 8
                // cells, ring 2 has 16. Within a ring the lowest y wins, then the lowest x.
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const CPosition candidate{cell.x + dx, cell.y + dy};
                if (!open(candidate)) continue;
                cell = candidate;
                return true;
            }
    return false;
}
