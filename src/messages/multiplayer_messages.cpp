/*
 * Holds the session work behind single packets and events: player slot states, departed players,
 * notices of removed objects, the shared world clock and resources served to clients. Most entry
 * points first check for an active session and for the right role, host or client, and otherwise
 * do nothing. The clock runs both ways: a client's Tc carries ticks that the host adds, and the
 * host's Tt carries the time that clients adopt. Both are collected in m_outgoing, while a
 * resource answer goes straight to the network.
 */
#include "messages/multiplayer_messages.h"

#include <SDL_log.h>

#include <string>

#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/remote_id_map.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource.h"
#include "resources/resource_name.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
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
    // Compared before m_nLocalSlot is overwritten, so the values above land in the old slot. With
    // local slot 2, a call for slot 2 with localWord 3 fills slot 2 and then makes 3 the local
    // slot.
    if (slot == states.m_nLocalSlot) {
        app.m_nLocalPlayerByte = localByte;
        states.m_nLocalSlot = localWord;
    }
    return true;
}

bool CMultiplayerMessages::AddDepartedPlayer(int32_t playerId) {
    // Zero marks a free entry, so a player id must not be 0. An id already present is not looked
    // for and would take a second entry; with no entry free the answer is false and nothing
    // changes.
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

// Must be called while the object can still be found by its id, since its owner's ids go into the
// notice. Only the machine that owns the object gets past the checks, so copies removed elsewhere
// announce nothing.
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

// Answers true only when a packet was queued, which takes an active session with this machine as
// host.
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
    // The ticks are an amount to add, unlike the time in Tt, which replaces the clock.
    timer->AddTime(ticks);
}

void CMultiplayerMessages::OnPacketTt(uint32_t time, uint8_t jump) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    CTimerWorld* timer = WorldTimer();
    if (network == nullptr || !network->IsSessionActive() || network->IsHost() || timer == nullptr) return;
    const uint32_t before = timer->m_gameTime;
    // Widened to 64 bits so that a clock behind the host gives a negative drift instead of
    // wrapping around.
    const int64_t drift = int64_t(before) - int64_t(time);
    // Small differences are left alone unless the host asks for a jump. At 1000, a time of 1005
    // changes nothing and 1006 is adopted; with jump 1 even an equal time goes through.
    if (jump != 1 && drift >= -int64_t(kTimeTolerance) && drift <= int64_t(kTimeTolerance)) return;
    timer->m_gameTime = time;
    timer->UpdateDayNight();
    // The step needs the time saved in before, as m_gameTime is already replaced: a jump from 1000
    // to 4600 leaves 3600. The application needs no null test, since WorldTimer found the timer
    // through it.
    if (jump == 1 && g_pVastelHollin->GetEngineWorld() != nullptr)
        g_pVastelHollin->GetEngineWorld()->m_nPendingTimeStep = time - before;
}

namespace {

constexpr int32_t kAreaType = 1010;
constexpr int32_t kOverrideStringsType = 1011;
constexpr int32_t kGameType = 1013;
constexpr int32_t kStoreType = 1014;
constexpr int32_t kWorldMapType = 1015;
// Bytes ahead of a packet's body: the mark and the two letters of its code.
constexpr size_t kEnvelope = 3;
constexpr size_t kMaxResourceName = 8;

}  // namespace

// Updates the network, then takes one matching packet from the lowest named slot that has one. A
// failed take ends the search without trying later slots, and slot is written only on success.
bool CMultiplayerMessages::TakePendingPacket(uint8_t major, uint8_t minor, std::vector<uint8_t>& packet, int& slot) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return false;
    network->Update();
    for (int s = 0; s < CMultiplayerNetwork::kPlayerSlots; ++s) {
        const CTextString name = network->GetPlayerName(s);
        if (name.IsEmpty() || !network->HasMessage(name, major, minor)) continue;
        if (!network->TakeMessage(name, major, minor, packet)) return false;
        slot = s;
        return true;
    }
    return false;
}

bool CMultiplayerMessages::OnResourceRequest(int slot, std::span<const uint8_t> packet) {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr || !network->IsSessionActive() || !network->IsHost()) return false;
    const CTextString player = network->GetPlayerName(slot);
    if (player.IsEmpty()) return false;
    // The name is a peer's: it only ever names a catalog entry, and is held to a resource name's
    // length.
    if (packet.size() < kEnvelope + 4 + 1 || packet.size() > kEnvelope + 4 + kMaxResourceName) {
        SDL_Log("resource request of %s: malformed (%zu bytes)", player.c_str(), packet.size());
        return false;
    }
    // The size test above admits 8 to 15 bytes, so these reads stay inside the packet. The lowest
    // byte comes first: F2 03 00 00 gives 1010.
    const int32_t type = int32_t(uint32_t(packet[3]) | uint32_t(packet[4]) << 8 | uint32_t(packet[5]) << 16 |
                                 uint32_t(packet[6]) << 24);
    // The name has no terminator and fills the rest of the packet: 12 bytes leave a name of 5.
    const std::string name(reinterpret_cast<const char*>(packet.data() + 7), packet.size() - 7);
    std::vector<uint8_t> bytes;
    if (type == kOverrideStringsType) {
        if (g_pVastelHollin == nullptr) return false;
        CStringOverrides& overrides = g_pVastelHollin->GetStringTable().GetOverrides();
        bytes.resize(size_t(overrides.GetSavedSize()));
        // The buffer is sized for the saved form first, then cut to the count CopySaved reports.
        // The requested name plays no part here beyond being echoed in the answer.
        bytes.resize(size_t(overrides.CopySaved(bytes.data(), int(bytes.size()))));
    } else if (type == kAreaType || type == kGameType || type == kStoreType || type == kWorldMapType) {
        CResource* resource = dimmFindResource(CResourceName(name.c_str()), type, false);
        // A resource that is not found and one that does not load both end as null data and share
        // the refusal below.
        const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
        if (data == nullptr) {
            SDL_Log("resource request of %s: no %s of type %d", player.c_str(), name.c_str(), int(type));
            return false;
        }
        bytes.assign(data, data + resource->m_nSize);
    } else {
        SDL_Log("resource request of %s: type %d is not served", player.c_str(), int(type));
        return false;
    }
    CByteWriter writer;
    // The answer repeats name and type so the client can match it to its request. The one-byte
    // length suffices because the name was held to 8 bytes.
    writer.U8(uint8_t(name.size()));
    writer.Bytes(name.data(), name.size());
    writer.U32(uint32_t(type));
    writer.U32(uint32_t(bytes.size()));
    writer.Bytes(bytes.data(), bytes.size());
    const std::vector<uint8_t> payload = writer.Take();
    return network->SendEngineMessage(player, 0, 'R', 'R', payload);
}
