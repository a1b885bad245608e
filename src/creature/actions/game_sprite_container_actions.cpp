// The open-container action: at the container's use point the container panel opens, a locked
// container only for a party carrying its key.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/world/message_door.h"
#include "messages/world/message_script_state.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"

namespace {

// The line a locked container shows to a party without its key.
constexpr int32_t kTextLocked = CGameDoor::kTextLockedNoKey;

// The reach of a use point, weighted as the isometric view foreshortens the vertical.
constexpr int64_t kContainerReach = 4096;

int64_t ContainerUseReach(const CPosition& a, const CPosition& b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + (16 * dy * dy) / 9;
}

}  // namespace

int16_t CGameSprite::OpenContainerAction(CGameEntity*) {
    // One attempt per order.
    if (m_actionTicks != 0) return 1;
    CVelGame* game = Game();
    if (game == nullptr || game->GetPortraitSlotOfId(m_id) == -1 || !CanReceiveOrders(false) || m_bSelected == 0 ||
        game->m_nInterfaceState == kInterfaceCutscene)
        return -1;
    CGameEntity* object = FindObjectById(m_currentAction.m_parameter1);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return -2;
    auto* container = static_cast<CGameContainer*>(object);
    SendToRouter(new CMessageForceScriptPass(1, m_id, container->m_id));
    if (container->m_pArea != m_pArea || ContainerUseReach(m_pos, container->m_ptUse) > kContainerReach) return -1;
    DropInvisibility();
    // A locked container opens for a party that carries its key; without one it stays shut.
    if ((container->m_dwFlags & CGameContainer::kFlagLocked) != 0 &&
        !(container->m_key.IsSet() && game->PartyHasItem(container->m_key))) {
        SendToRouter(new CMessageDisplayStringRefSound(-1, kTextLocked, 0, CGameDoor::kTextColour, container->m_id, m_id));
        return -1;
    }
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr) return -1;
    // Opening is what springs a trap (or, untrapped, tells the container's script it was opened).
    container->SpringTrapOnOpen(GetObjectSpecifier());
    game->m_nOpenContainerId = container->m_id;
    game->m_nContainerUserId = m_id;
    world->StartContainer();
    return -1;
}
