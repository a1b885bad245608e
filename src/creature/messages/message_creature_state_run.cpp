/*
 * Sets small pieces of a creature's state: its reported action, sequence, facing, store and
 * leaving marks, area name and happiness. Each message looks the creature up afresh and leaves
 * everything alone if it is gone.
 */
#include "messages/creature/message_creature_state.h"

#include "creature/game_sprite.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"

void CMessageSetCurrentActionId::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_nReportedActionId = m_nActionId;
}

void CMessageSetSequence::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    uint8_t sequence = m_nSequence;
    // The byte is passed on its own copy and may be changed there, so the sequence set next can
    // differ from the one carried.
    creature->AdjustReadySequence(sequence);
    creature->SetSequence(int16_t(sequence));
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // Without a session the creature is marked each time; within one, only if it is owned here.
    if (network == nullptr || !network->IsSessionActive() || creature->IsOwnedLocally()) creature->m_bUpdatePending = 1;
}

void CMessageFacePoint::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->TurnToward(creature->GetDirectionTo(m_point));
}

void CMessageSetInStore::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_bInStore = m_nValue;
}

void CMessageClearLeavingFlag::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_bTransitionMark = 0;
}

void CMessageSetLeaving::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_bTransitionMark = 1;
}

void CMessageSetCreatureAreaName::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_globalAreaName = m_areaName;
}

void CMessageSetHappiness::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    // The old value must be saved before it is overwritten: going from 10 to 7 leaves 10 as
    // previous and 7 as current.
    creature->m_nPreviousHappiness = creature->m_savedFields.m_nHappiness;
    creature->m_savedFields.m_nHappiness = m_value;
    creature->m_bHappinessChanged = 1;
}
