#include "messages/multiplayer_messages.h"

#include "core/app/hollin.h"

CMultiplayerMessages::CMultiplayerMessages() = default;
CMultiplayerMessages::~CMultiplayerMessages() = default;

bool CMultiplayerMessages::OnPlayerSlotState(CHollin& app, int16_t slot, int32_t first, int32_t second,
                                             uint8_t flag, int32_t third, uint8_t localByte,
                                             int32_t localWord) {
    CPlayerSlotStates& states = app.m_playerSlots;
    if (!CPlayerSlotStates::IsValidSlot(slot)) return false;
    states.SetFirst(slot, first);
    states.SetSecond(slot, second);
    states.SetFlag(slot, flag);
    states.SetThird(slot, third);
    if (slot == states.m_nLocalSlot) {
        app.m_nLocalPlayerByte = localByte;
        states.m_nLocalSlot = localWord;
    }
    return true;
}

bool CMultiplayerMessages::AddDepartedPlayer(int32_t playerId) {
    for (int32_t& entry : m_departedPlayers) {
        if (entry != 0) continue;
        entry = playerId;
        m_bDepartedChanged = true;
        return true;
    }
    return false;
}

// The session's packets arrive with the network subsystem; nothing to service before.
void CMultiplayerMessages::Service() {}
