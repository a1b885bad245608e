/*
 * Runs the messages that add, clear or stop what a scripted object is doing. Each finds its target
 * by id when it runs, so one whose target is gone does nothing. New actions also raise the
 * target's interrupt mark.
 */
#include "messages/creature/message_action_queue.h"

#include <algorithm>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "world/objects/scripted/game_scripted_object.h"

void CMessageInsertAction::Run() {
    CGameScriptedObject* target = FindScriptedObjectById(m_targetId);
    if (target == nullptr) return;
    target->InsertAction(m_action);
    target->m_interruptPending = 1;
}

void CMessageQueueAction::Run() {
    CGameScriptedObject* target = FindScriptedObjectById(m_targetId);
    if (target == nullptr) return;
    // Bit 0 of the action's internal flags empties the queue first; clearing after the add would
    // take the new action with it.
    if (m_action.m_internalFlags & 1) target->ClearActionQueue(true);
    target->AddAction(m_action);
    target->m_interruptPending = 1;
}

void CMessageClearActionQueue::Run() {
    if (CGameScriptedObject* target = FindScriptedObjectById(m_targetId)) target->ClearActionQueue(false);
}

// Linear search of a fixed list, so the ids need no order: 137 is found, 138 gives false.
bool CMessageInterruptAction::IsInterruptible(int16_t actionId) {
    static constexpr int16_t kIds[] = {8, 137, 139, 198, 265, 266, 267, 293, 294, 334};
    return std::find(std::begin(kIds), std::end(kIds), actionId) != std::end(kIds);
}

void CMessageInterruptAction::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->EndDialogAction();
}

void CMessageClearTriggers::Run() {
    if (CGameScriptedObject* target = FindScriptedObjectById(m_targetId)) target->ClearTriggers();
}

void CMessageStopAction::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->ClearPath();
    creature->CancelPathSearch();
    // Only a walk turns into standing; any other sequence goes on.
    if (creature->m_sequence == kSequenceWalk) creature->SetSequence(kSequenceStand);
    if (creature->IsOwnedLocally()) creature->m_bStateChanged = 1;
}
