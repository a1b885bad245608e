/*
 * Halts a scripted object by emptying its queue and making a blank action current, and holds a
 * helper that sets a creature's wait signal by id.
 */
#include "messages/creature/message_creature_stop.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"

void CMessageClearActions::Stop(CGameEntity* target) {
    if (target == nullptr || !target->IsScripted()) return;
    auto* scripted = static_cast<CGameScriptedObject*>(target);
    scripted->ClearActionQueue();
    scripted->SetCurrentAction(CScriptAction());
    // Other scripted objects are done here; the path, sequence and order destination below belong
    // to creatures, and the cast needs this test.
    if (target->GetObjectType() != ObjectKind::kCreature) return;
    auto* creature = static_cast<CGameSprite*>(target);
    creature->ClearPath();
    creature->SetSequence(kSequenceReady);
    creature->m_orderDestination[0] = creature->m_orderDestination[1] = -1;
}

void CMessageClearActions::Run() { Stop(FindObjectById(m_targetId)); }

void SetCreatureWaitSignal(int32_t creatureId, int32_t value) {
    if (CGameSprite* creature = FindCreatureById(creatureId)) creature->m_bWaitSignal = value;
}
