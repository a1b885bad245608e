/*
 * Hands the carried effect to a scripted target. The release leaves the message empty, so a second
 * run returns early.
 */
#include "messages/creature/message_add_effect.h"

#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "world/objects/scripted/game_scripted_object.h"

void CMessageAddEffect::Run() {
    CGameEntity* target = FindObjectById(m_targetId);
    if (target == nullptr || !target->IsScripted() || !m_effect) return;
    static_cast<CGameScriptedObject*>(target)->AddEffect(m_effect.release(), 1, m_bAddEffectFlag, 1);
}
