#include "creature/game_sprite.h"

#include "effects/active_effect.h"

CGameSprite::CGameSprite() = default;
CGameSprite::~CGameSprite() = default;

void CGameSprite::AddEffect(CActiveEffect* effect, int list, int, int) {
    (list == kEquippedEffects ? m_equippedEffects : m_timedEffects).AddTail(effect);
}
