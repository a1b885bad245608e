// The straight walking line: whether a creature may walk from one point to another without a
// path search.
#include <cmath>
#include <cstdint>

#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

// 448 pixels: fourteen visibility cells.
constexpr int64_t kMaxWalkLine = 448;
constexpr int32_t kStepPixels = 12;

}  // namespace

// Vertical distance counts 4/3 as much as horizontal, since dy squared is scaled by 16/9. Straight
// down, 336 pixels is the longest line accepted: 16 * 336 * 336 / 9 is exactly 448 squared, while
// 337 is refused.
bool CGameArea::HasClearWalkLine(const CPosition& from, const CPosition& to, const uint8_t* terrain,
                                 uint8_t personalSpace, uint8_t checkVisibility) {
    if (from.x == to.x && from.y == to.y) return true;
    const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    const int64_t distance2 = dx * dx + 16 * dy * dy / 9;
    if (distance2 > kMaxWalkLine * kMaxWalkLine) return false;
    const CPosition fromCell = CPathGrid::CellOfPoint(from), toCell = CPathGrid::CellOfPoint(to);
    if (!m_cSearchMap.ContainsCell(fromCell) || !m_cSearchMap.ContainsCell(toCell)) return false;
    // Two points in one search cell pass here, before either the sight or the terrain test is
    // made.
    if (fromCell.x == toCell.x && fromCell.y == toCell.y) return true;
    if (checkVisibility && (!m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(from)) ||
                            !m_cSightMap.IsCellVisible(m_cSightMap.GetCellIndex(to))))
        return false;
    const int64_t length = std::llround(std::sqrt(double(distance2)));
    // Rounds up, so no step is longer than about 12 pixels: a length of 25 gives 36 / 12 = 3
    // steps.
    const int64_t steps = (length - 1 + kStepPixels) / kStepPixels;
    if (steps <= 0) return true;
    // Ten fractional bits keep the division's remainder: 100 pixels over 9 steps adds 11377 /
    // 1024, about 11.11, each time.
    const int64_t stepX = (dx << 10) / steps, stepY = (dy << 10) / steps;
    int64_t x = int64_t(from.x) << 10, y = int64_t(from.y) << 10;
    for (int64_t i = 0; i < steps; ++i) {
        x += stepX;
        y += stepY;
        const CPosition pixel{int32_t(x >> 10), int32_t(y >> 10)};
        if (checkVisibility && !m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(pixel))) return false;
        int16_t usedClass = 0;
        if (m_cSearchMap.GetWeightedCellCost(CPathGrid::CellOfPoint(pixel), terrain, personalSpace, true,
                                             usedClass) == CPathGrid::kImpassable)
            return false;
    }
    return true;
}
