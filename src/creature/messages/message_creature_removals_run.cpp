#include "messages/creature/message_creature_removals.h"

#include "creature/game_sprite.h"

void CMessageRemoveSlotItem::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->DeleteItemInSlot(m_nSlot);
}

void CMessageExpireEffects::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->m_equippedEffects.RemoveExpiring(creature, m_nTicks);
    creature->m_timedEffects.RemoveExpiring(creature, m_nTicks);
    creature->m_storedStats.m_nMorale = kSettledMorale;
    creature->m_bEffectsChanged = 1;
}
