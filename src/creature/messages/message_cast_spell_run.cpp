#include "messages/creature/message_cast_spell.h"

#include "game/object_id_table.h"
#include "world/objects/scripted/game_scripted_object.h"

void CMessageCastSpellAtObject::Run() {
    if (m_targetId == -1 || m_nSpellTargetId == -1) return;
    CGameEntity* caster = FindObjectById(m_targetId);
    CGameEntity* target = FindObjectById(m_nSpellTargetId);
    if (caster == nullptr || target == nullptr || !caster->IsScripted() || !target->IsScripted()) return;
    // The cast is quiet and unchecked for range: a strike or an effect already reached the target.
    static_cast<CGameScriptedObject*>(caster)->CastSpellAtObject(m_spell, target, false, -1, nullptr, true, true);
}
