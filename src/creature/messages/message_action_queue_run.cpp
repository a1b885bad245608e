#include "messages/creature/message_action_queue.h"

#include <algorithm>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"
#include "world/objects/game_scripted_object.h"

void CTargetOnlyMessage::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (WriteTargetReference(writer, m_targetId)) payload = writer.Take();
}

bool CTargetOnlyMessage::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "action queue message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId);
}

void CActionMessage::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteActionRecord(writer, m_action);
    payload = writer.Take();
}

bool CActionMessage::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "action message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
           ReadActionRecord(reader, m_action);
}

void CMessageInsertAction::Run() {
    CGameScriptedObject* target = FindScriptedObjectById(m_targetId);
    if (target == nullptr) return;
    target->InsertAction(m_action);
    target->m_interruptPending = 1;
}

void CMessageQueueAction::Run() {
    CGameScriptedObject* target = FindScriptedObjectById(m_targetId);
    if (target == nullptr) return;
    if (m_action.m_internalFlags & 1) target->ClearActionQueue(true);
    target->AddAction(m_action);
    target->m_interruptPending = 1;
}

void CMessageClearActionQueue::Run() {
    if (CGameScriptedObject* target = FindScriptedObjectById(m_targetId)) target->ClearActionQueue(false);
}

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
    if (creature->m_sequence == kSequenceWalk) creature->SetSequence(kSequenceStand);
    if (creature->IsOwnedLocally()) creature->m_bStateChanged = 1;
}
