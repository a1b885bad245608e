/*
 * Records the carried attacker on the target creature, if it is found.
 */
#include "messages/creature/message_attack.h"

#include "creature/game_sprite.h"

void CMessageSetLastAttacker::Run() {
    if (CGameSprite* target = FindCreatureById(m_targetId)) target->m_lastAttacker = m_attacker;
}
