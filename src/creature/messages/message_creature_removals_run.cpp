/*
 * Takes an item out of a creature's slot, or takes expiring effects off it and settles its morale.
 */
#include "messages/creature/message_creature_removals.h"

#include "creature/game_sprite.h"

void CMessageRemoveSlotItem::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    // Read before the deletion, in case that changes the selection.
    const bool selected = m_nSlot == creature->m_inventory.m_selectedWeaponSlot;
    // Off, queued for deletion, its weapon button emptied and, in a session, the slots announced.
    if (creature->DeleteItemInSlot(m_nSlot) && selected) creature->ComputeWeaponDamageRanges();
}

void CMessageExpireEffects::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->m_equippedEffects.RemoveExpiring(creature, m_nTicks);
    creature->m_timedEffects.RemoveExpiring(creature, m_nTicks);
    creature->m_storedStats.m_nMorale = kSettledMorale;
    // Raised on each run, even when neither list had an effect to lose.
    creature->m_bEffectsChanged = 1;
}
