/*
 * Hands the carried trigger to its target; the IsScripted test is what makes the downcast valid.
 */
#include "messages/world/message_add_trigger.h"

#include "game/object_id_table.h"
#include "world/objects/scripted/game_scripted_object.h"

void CMessageAddTrigger::Run() {
    CGameEntity* target = FindObjectById(m_targetId);
    if (target == nullptr || !target->IsScripted()) return;
    static_cast<CGameScriptedObject*>(target)->AddTrigger(m_trigger);
}
