// The open-container action: at the container's use point the container panel opens, a locked
// container only for a party carrying its key; picking locks and disarming wait for thief work.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_container.h"

namespace {

// The reach of a use point, weighted as the isometric view foreshortens the vertical.
constexpr int64_t kContainerReach = 4096;

int64_t ContainerUseReach(const CPosition& a, const CPosition& b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + (16 * dy * dy) / 9;
}

}  // namespace

int16_t CGameSprite::OpenContainerAction(CGameEntity*) {
    CVelGame* game = Game();
    CGameEntity* object = FindObjectById(m_currentAction.m_parameter1);
    if (game == nullptr || object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return -2;
    auto* container = static_cast<CGameContainer*>(object);
    if (container->m_pArea != m_pArea || ContainerUseReach(m_pos, container->m_ptUse) > kContainerReach) return -1;
    // A locked container opens for a party that carries its key; without one it stays shut.
    if ((container->m_dwFlags & CGameContainer::kFlagLocked) != 0 &&
        !(container->m_key.IsSet() && game->PartyHasItem(container->m_key)))
        return -1;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr || game->GetPortraitSlotOfId(m_id) == -1) return -1;
    // Opening is what springs a trap (or, untrapped, tells the container's script it was opened).
    container->SpringTrapOnOpen(GetObjectSpecifier());
    game->m_nOpenContainerId = container->m_id;
    game->m_nContainerUserId = m_id;
    world->StartContainer();
    return -1;
}
