// The sixteen facings of a creature and its turning order.
#include "creature/movement/direction.h"
#include "creature/game_sprite.h"

int16_t CGameSprite::GetDirectionTo(const CPosition& point) const {
    if (point.x == m_pos.x && point.y == m_pos.y) return m_nWantedFacing;
    // The ground is seen at an angle: heights count four thirds.
    return GetDirection(CPosition{m_pos.x, int32_t(int64_t(m_pos.y) * 4 / 3)},
                        CPosition{point.x, int32_t(int64_t(point.y) * 4 / 3)});
}

int16_t CGameSprite::FaceAction(CGameEntity*) {
    TurnToward(int16_t(m_currentAction.m_parameter1));
    // The other machines learn the new facing from the creature's next update.
    if (m_pArea != nullptr && IsOwnedLocally()) m_bUpdatePending = 1;
    return -1;
}
