#include "creature/game_sprite.h"

#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "rules/creature_stats.h"

CGameSprite::CGameSprite()
    : CGameScriptedObject(kTypeCreature),
      m_pWorkingStats(std::make_unique<CCreatureStats>()),
      m_pSecondStats(std::make_unique<CCreatureStats>()),
      m_pBonusStats(std::make_unique<CCreatureStats>()) {}
CGameSprite::~CGameSprite() = default;

void CGameSprite::AddEffect(CActiveEffect* effect, int list, int, int) {
    (list == kEquippedEffects ? m_equippedEffects : m_timedEffects).AddTail(effect);
}

CGameSprite* FindCreatureById(int32_t id) {
    CGameEntity* object = nullptr;
    if (GetObjectIdTable().Lookup(id, object) != CObjectIdTable::kFound) return nullptr;
    if (object->GetObjectType() != CGameEntity::kTypeCreature) return nullptr;
    return static_cast<CGameSprite*>(object);
}

