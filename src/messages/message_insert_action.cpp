/*
 * The target is looked up by id when the message runs, not when it is made, and IsScripted must
 * hold before the static_cast, which checks nothing itself.
 */
#include "messages/message_insert_action.h"

#include "game/object_id_table.h"
#include "world/game_scripted_object.h"

CMessageInsertAction::CMessageInsertAction(const CScriptAction& action, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_action(action) {}

CMessageInsertAction::~CMessageInsertAction() = default;

void CMessageInsertAction::Run() {
    CGameEntity* target = FindObjectById(m_targetId);
    if (target == nullptr || !target->IsScripted()) return;
    static_cast<CGameScriptedObject*>(target)->InsertAction(m_action);
}
