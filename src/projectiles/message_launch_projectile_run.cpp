#include "messages/world/message_launch_projectile.h"

#include "game/object_id_table.h"
#include "projectiles/missile.h"
#include "world/objects/game_entity.h"

void CMessageLaunchProjectile::Run() {
    CGameEntity* launcher = FindObjectById(m_targetId);
    // Owned here (or no session): the owner launched the real projectile already.
    if (launcher == nullptr || launcher->IsOwnedLocally() || launcher->m_pArea == nullptr) return;
    CMissile* missile = CMissile::Create(m_nProjectile, launcher->IsScripted() ? launcher : nullptr, 1);
    missile->Launch(launcher->m_pArea, launcher->m_id, m_nProjectileTargetId, m_nTargetX, m_nTargetY, m_nExtra, 0);
}
