#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

void CMessageSetLockFlags::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr) return;
    if (object->GetObjectType() == ObjectKind::kDoor) {
        auto* door = static_cast<CGameDoor*>(object);
        // The open bit stays the door's own: only opening and closing move the door with its
        // cells, and a word sent before an opening must not shut it on paper.
        door->m_dwFlags = (m_dwFlags & ~CGameDoor::kFlagOpen) | (door->m_dwFlags & CGameDoor::kFlagOpen);
        SendToRouter(new CMessageDoorState(door, door->m_id, door->m_id));
    } else if (object->GetObjectType() == ObjectKind::kContainer) {
        auto* container = static_cast<CGameContainer*>(object);
        container->SetFlags(m_dwFlags);
        SendToRouter(new CMessageContainerTrapState(container->m_dwFlags, container->m_nTrapped,
                                                    container->m_nTrapDetected, container->m_id, container->m_id));
    }
}

void CMessageRegionState::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kTrigger) return;
    auto* region = static_cast<CGameTrigger*>(object);
    region->m_dwFlags = m_dwFlags;
    region->m_nTrapped = m_nTrapped;
    region->m_nTrapDetected = m_nTrapDetected;
}
