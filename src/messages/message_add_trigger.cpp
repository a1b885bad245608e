/*
 * Run finds the target by id at the moment it runs and hands it the trigger, which the message
 * holds as its own copy.
 */
#include "messages/message_add_trigger.h"

#include "game/object_id_table.h"
#include "world/game_scripted_object.h"

CMessageAddTrigger::CMessageAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_trigger(trigger) {}

CMessageAddTrigger::~CMessageAddTrigger() = default;

void CMessageAddTrigger::Run() {
    CGameEntity* target = FindObjectById(m_targetId);
    // IsScripted must be asked before the cast, since static_cast checks nothing at run time.
    if (target == nullptr || !target->IsScripted()) return;
    static_cast<CGameScriptedObject*>(target)->AddTrigger(m_trigger);
}
