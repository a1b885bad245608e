#include "projectiles/missile.h"

#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "world/game_area.h"

CMissile::~CMissile() = default;

void CMissile::Launch(CGameArea& area, int32_t targetId, int32_t sourceId, const CPosition& source,
                      int32_t targetRadius, int32_t) {
    m_nTargetId = targetId;
    m_nSourceId = sourceId;
    m_source = source;
    m_nTargetRadius = targetRadius;
    area.AddMissile(this);
}

int32_t CMissile::GetTargetRadius(const CGameEntity* target) {
    if (!target || target->GetObjectType() != CGameEntity::kTypeCreature) return 0;
    CCreatureAnimation* animation = static_cast<const CGameSprite*>(target)->m_animation.m_pAnimation.get();
    return animation ? animation->GetTargetRadius() : 0;
}
