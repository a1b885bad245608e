#include "messages/message_insert_action.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"

namespace {

CGameScriptedObject* Scripted(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->IsScripted() ? static_cast<CGameScriptedObject*>(object) : nullptr;
}

CGameSprite* Creature(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == ObjectKind::kCreature ? static_cast<CGameSprite*>(object)
                                                                                  : nullptr;
}

}  // namespace

CMessageInsertAction::CMessageInsertAction(const CScriptAction& action, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_action(action) {}

CMessageInsertAction::~CMessageInsertAction() = default;

void CMessageInsertAction::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    WriteActionRecord(writer, m_action);
    payload = writer.Take();
}

bool CMessageInsertAction::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "insert-action message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && ReadActionRecord(reader, m_action);
}

void CMessageInsertAction::Run() {
    CGameScriptedObject* target = Scripted(m_targetId);
    if (target == nullptr) return;
    target->InsertAction(m_action);
    target->m_interruptPending = 1;
}

CMessageClearActions::CMessageClearActions(int32_t sourceId, int32_t targetId, CGameSprite* creature)
    : CEngineMessage(sourceId, targetId) {
    if (creature != nullptr) Stop(creature);
}

CMessageClearActions::~CMessageClearActions() = default;

void CMessageClearActions::Stop(CGameEntity* target) {
    if (target == nullptr || !target->IsScripted()) return;
    auto* scripted = static_cast<CGameScriptedObject*>(target);
    scripted->ClearActionQueue();
    scripted->SetCurrentAction(CScriptAction());
    if (target->GetObjectType() != ObjectKind::kCreature) return;
    auto* creature = static_cast<CGameSprite*>(target);
    creature->ClearPath();
    creature->SetSequence(kSequenceReady);
    creature->m_orderDestination[0] = creature->m_orderDestination[1] = -1;
}

void CMessageClearActions::Run() { Stop(FindObjectById(m_targetId)); }

void SetCreatureWaitSignal(int32_t creatureId, int32_t value) {
    if (CGameSprite* creature = Creature(creatureId)) creature->m_bWaitSignal = value;
}
