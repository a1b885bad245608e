// The sixteen facings of a creature and its turning order.
#include <cstdlib>

#include "creature/game_sprite.h"

int16_t GetDirection(const CPosition& from, const CPosition& to) {
    if (from.x == to.x && from.y == to.y) return 0;
    // 64-bit: the comparisons multiply coordinates that may come from any point of an area.
    const int64_t dx = std::llabs(int64_t(to.x) - from.x);
    const int64_t dy = std::llabs(int64_t(to.y) - from.y);
    const bool right = to.x >= from.x;
    const bool below = to.y >= from.y;
    if (27 * dy <= 6 * dx) return right ? 12 : 4;
    if (27 * dy <= 16 * dx) return right ? (below ? 13 : 11) : (below ? 3 : 5);
    if (24 * dy <= 38 * dx) return right ? (below ? 14 : 10) : (below ? 2 : 6);
    if (7 * dy <= 38 * dx) return right ? (below ? 15 : 9) : (below ? 1 : 7);
    return below ? 0 : 8;
}

int16_t CGameSprite::GetDirectionTo(const CPosition& point) const {
    if (point.x == m_pos.x && point.y == m_pos.y) return m_nWantedFacing;
    // The ground is seen at an angle: heights count four thirds.
    return GetDirection(CPosition{m_pos.x, int32_t(int64_t(m_pos.y) * 4 / 3)},
                        CPosition{point.x, int32_t(int64_t(point.y) * 4 / 3)});
}

void CGameSprite::TurnToward(int16_t direction) {
    m_nWantedFacing = int16_t(direction & 15);
    const int steps = (m_nWantedFacing - m_nFacing + 16) % 16;
    // A half turn goes the way of the rising facings.
    m_nTurnDir = steps == 0 ? 0 : steps <= 8 ? 1 : -1;
}
