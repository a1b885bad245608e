/*
 * Writes a carried value into a creature found by id: a portrait name, talk count, interaction
 * flag or dialog name.
 */
#include "messages/creature/message_creature_fields.h"

#include "creature/game_sprite.h"

// One method serves two messages: the small portrait's subtype picks the small field, any other
// subtype the large one.
void CMessageSetPortraitName::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    CCreatureBaseStats& stored = creature->m_storedStats;
    (GetSubType() == CMessageSetSmallPortrait::kSubType ? stored.m_resSmallPortrait : stored.m_resLargePortrait) = m_name;
}

void CMessageSetTalkCount::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_talkCount = m_nValue;
}

void CMessageSetInteractionFlag::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_byte179 = m_nValue;
}

void CMessageSetDialogName::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->SetDialogName(m_name);
}
