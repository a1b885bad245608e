// The party's door order (action 142), the key searches doors make, and the sight recast an
// opened door asks of the party.
#include <memory>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_door.h"
#include "messages/message_router.h"
#include "messages/world/message_script_state.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"

namespace {

int64_t WeightedReach(const CPosition& a, const CPosition& b) {
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + (16 * dy * dy) / 9;
}

bool MayUseDoor(const CGameSprite& creature, const CVelGame* game) {
    return game != nullptr && game->GetPortraitSlotOfId(creature.m_id) != -1 && creature.CanReceiveOrders(false) &&
           creature.m_bSelected != 0;
}

}  // namespace

void CGameSprite::RefreshSightIfAsked() {
    if (m_bRefreshSight == 0) return;
    m_bRefreshSight = 0;
    if (m_pArea == nullptr || !m_pArea->m_cSightMap.IsViewer(m_id)) return;
    m_pArea->m_cSightMap.MoveViewer(m_pos, m_pos, m_id, GetSightTerrainTable(), m_visualRangeFactor, true);
}

int16_t CGameSprite::OpenDoorAction(CGameEntity*) {
    // 1: one attempt per order.
    if (m_actionTicks != 0) return 1;
    CVelGame* game = Game();
    // 2
    if (!MayUseDoor(*this, game)) return -1;
    // 3
    CGameEntity* object = FindObjectById(m_currentAction.m_parameter1);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kDoor) return -2;
    auto* door = static_cast<CGameDoor*>(object);
    SendToRouter(new CMessageForceScriptPass(1, m_id, door->m_id));
    // 4
    if (WeightedReach(m_pos, door->GetNearestAccessPoint(m_pos)) > CGameDoor::kOrderReach) return -1;
    // 5
    if (door->IsOwnedLocally())
        door->SetOpen(GetObjectSpecifier(), false);
    else
        SendToRouter(new CMessageOpenDoor(door->IsOpen() ? 0 : 1, m_id, door->m_id));
    // 6
    if (g_nEngineMode == 3 && !MayUseDoor(*this, game)) return -1;
    // 7: the others of the selection stop, so that they do not crowd the doorway.
    if (game == nullptr) return -2;
    for (int32_t id : game->m_selectedGroup.CopyIds()) {
        if (id == m_id) continue;
        CGameSprite* other = FindCreatureById(id);
        if (other == nullptr) continue;
        other->ClearActionQueue(false);
        if (other->m_currentAction.m_actionID == CSelectedGroup::kActionMoveToPoint)
            other->m_currentAction.m_parameter2 = 5;
        else
            other->SetCurrentAction(CScriptAction());
    }
    return -1;
}
