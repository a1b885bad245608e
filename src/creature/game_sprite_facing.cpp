// The sixteen facings of a creature and its turning order.
#include "creature/direction.h"
#include "creature/game_sprite.h"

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
    // A half turn is hurried: the turning step jumps two facings on its second tick.
    m_nTurnBoost = int16_t(steps == 8 ? 4 : 0);
}
