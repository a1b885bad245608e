#include "creature/game_sprite.h"

#include "effects/active_effect.h"
#include "rules/creature_stats.h"

CGameSprite::CGameSprite()
    : m_pWorkingStats(std::make_unique<CCreatureStats>()),
      m_pSecondStats(std::make_unique<CCreatureStats>()),
      m_pBonusStats(std::make_unique<CCreatureStats>()) {}
CGameSprite::~CGameSprite() = default;

void CGameSprite::AddEffect(CActiveEffect* effect, int list, int, int) {
    (list == kEquippedEffects ? m_equippedEffects : m_timedEffects).AddTail(effect);
}
