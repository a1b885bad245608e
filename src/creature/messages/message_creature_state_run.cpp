#include "messages/creature/message_creature_state.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/message_elements.h"
#include "net/multiplayer_network.h"

void CMessageSetCurrentActionId::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_nActionId);
    payload = writer.Take();
}

bool CMessageSetCurrentActionId::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "reported action message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && reader.I16(m_nActionId);
}

void CMessageSetCurrentActionId::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_nReportedActionId = m_nActionId;
}

void CMessageSetSequence::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->SetSequence(int16_t(m_nSequence));
    const CMultiplayerNetwork* network = GetApplicationNetwork();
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

void CMessageSetCreatureAreaName::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_globalAreaName = m_areaName;
}
