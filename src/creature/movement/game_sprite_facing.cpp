// The sixteen facings of a creature and its turning order.
#include "creature/movement/direction.h"
#include "creature/game_sprite.h"

int16_t CGameSprite::GetDirectionTo(const CPosition& point) const {
    if (point.x == m_pos.x && point.y == m_pos.y) return m_nWantedFacing;
    // The ground is seen at an angle: heights count four thirds.
    return GetDirection(CPosition{m_pos.x, int32_t(int64_t(m_pos.y) * 4 / 3)},
                        CPosition{point.x, int32_t(int64_t(point.y) * 4 / 3)});
}
