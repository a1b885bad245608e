#include "messages/multiplayer_messages.h"

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/remote_id_map.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "screens/screen_world.h"
#include "world/game_entity.h"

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

void CMultiplayerMessages::AnnounceObjectRemoval(int32_t id) {
    CVelGame* game = CObjectIdTable::GetAttachedGame();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (game == nullptr || network == nullptr || !network->IsSessionActive() || game->m_bTearingDown) return;
    const CGameEntity* object = FindObjectById(id);
    if (object == nullptr || object->m_ownerPlayerId != network->m_nOwnPlayerId) return;
    // A client's request to the host travels with the session transport, which is not there yet.
    if (network->IsHost()) game->m_remoteIds.QueueRemovalNotice(object->m_ownerPlayerId, object->m_ownerObjectId);
}

namespace {

constexpr uint32_t kTimeTolerance = 5;

CTimerWorld* WorldTimer() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? &game->GetWorldTimer() : nullptr;
}

}  // namespace

void CMultiplayerMessages::SendPacketTc(uint32_t ticks) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return;
    CByteWriter writer;
    writer.U8('T');
    writer.U8('c');
    writer.U32(ticks);
    m_outgoing.push_back({true, writer.Take()});
}

bool CMultiplayerMessages::SendPacketTt(uint32_t time, uint8_t jump) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    CByteWriter writer;
    writer.U8('T');
    writer.U8('t');
    writer.U32(time);
    writer.U8(jump);
    m_outgoing.push_back({false, writer.Take()});
    return true;
}

void CMultiplayerMessages::OnPacketTc(uint32_t ticks) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CTimerWorld* timer = WorldTimer();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost() || timer == nullptr) return;
    timer->AddTime(ticks);
}

void CMultiplayerMessages::OnPacketTt(uint32_t time, uint8_t jump) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CTimerWorld* timer = WorldTimer();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || timer == nullptr) return;
    const uint32_t before = timer->m_gameTime;
    const int64_t drift = int64_t(before) - int64_t(time);
    if (jump != 1 && drift >= -int64_t(kTimeTolerance) && drift <= int64_t(kTimeTolerance)) return;
    timer->m_gameTime = time;
    timer->UpdateDayNight();
    if (jump == 1 && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->m_nPendingTimeStep = time - before;
}
