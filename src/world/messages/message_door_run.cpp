#include "messages/world/message_door.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/display/message_display.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

namespace {

bool s_bApplyingFlashTimer = false;

}  // namespace

void CMessageOpenDoor::Run() {
    CGameDoor* door = FindDoorById(m_targetId);
    if (door == nullptr || (door->m_dwFlags & CGameDoor::kFlagOpen) == m_nWantedOpen) return;
    CGameEntity* actor = FindObjectById(m_sourceId);
    if (actor == nullptr) return;
    const CObjectSpecifier opener = actor->GetObjectSpecifier();
    door->SetOpen(opener, false);
}

void CMessageDoorState::Run() {
    if (CGameDoor* door = FindDoorById(m_targetId)) door->ApplyState(m_bOpen != 0, uint32_t(m_dwFlags), m_nTrapped, m_nTrapDetected);
}

// ---- CMessageSetFlashTimer ----

bool CMessageSetFlashTimer::IsApplying() { return s_bApplyingFlashTimer; }

void CMessageSetFlashTimer::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr) return;
    s_bApplyingFlashTimer = true;
    switch (object->GetObjectType()) {
    case ObjectKind::kDoor: static_cast<CGameDoor*>(object)->SetFlashTimer(m_nCountdown); break;
    case ObjectKind::kTrigger: static_cast<CGameTrigger*>(object)->SetFlashTimer(m_nCountdown); break;
    case ObjectKind::kContainer: static_cast<CGameContainer*>(object)->SetFlashTimer(m_nCountdown); break;
    default: break;
    }
    s_bApplyingFlashTimer = false;
}

void CMessageSetItemCharges::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || m_nSlot < 0 || !creature->m_inventory.IsSlot(m_nSlot) || m_nUsage < 0 || m_nUsage > 2)
        return;
    std::unique_ptr<CItemInstance>& item = creature->m_inventory[m_nSlot];
    if (!item) return;
    const int left = std::max(0, item->GetUsageCount(m_nUsage) - m_nAmount);
    item->SetUsageCount(m_nUsage, left);
    // A used-up item leaves the slot.
    if (left == 0) item.reset();
}

void CMessageDisplayStringRefSound::Run() {
    CMessageDisplayStringRef line(m_nSpeaker, m_nText, m_nNameColour, m_nTextColour, m_nDisplayValue, m_sourceId,
                                  m_targetId);
    line.Run();
}
