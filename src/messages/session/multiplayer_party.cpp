// The party list that follows the party to the other players, and the end of the host's
// pick-party panel.
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_entity.h"

namespace {

constexpr size_t kPairSize = 8;
constexpr size_t kPartyPairs = CVelGame::kPortraitPlaces;

void WritePartyPair(CByteWriter& writer, int32_t id) {
    const CGameEntity* object = id != -1 ? FindObjectById(id) : nullptr;
    writer.U32(uint32_t(object != nullptr ? object->m_ownerPlayerId : 0));
    writer.I32(object != nullptr ? object->m_ownerObjectId : -1);
}

CMultiplayerNetwork* SessionNetwork() {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() ? network : nullptr;
}

// A pair to the local id, -1 when it is not mapped. A member received whole ("Pd") came without
// its id on the sender's machine: the first list naming its player for its party slot gives it.
int32_t MapPartyPair(CVelGame& game, uint32_t owner, int32_t remoteId, int partySlot) {
    int32_t local = -1;
    if (game.m_remoteIds.Lookup(int32_t(owner), remoteId, local)) return local;
    if (remoteId == -1 || partySlot < 0) return -1;
    CGameEntity* member = FindObjectById(game.GetCharacterIdBySlot(partySlot));
    if (member == nullptr || member->m_ownerObjectId != -1 || member->m_ownerPlayerId != int32_t(owner)) return -1;
    if (game.m_remoteIds.Add(int32_t(owner), remoteId, member->m_id, false) == 0) return -1;
    member->m_ownerObjectId = remoteId;
    return member->m_id;
}

}  // namespace

std::vector<uint8_t> CMultiplayerMessages::WritePartyList(const CVelGame& game) {
    CByteWriter writer;
    for (size_t slot = 0; slot < kPartyPairs; ++slot) WritePartyPair(writer, game.GetPartyMemberId(int(slot)));
    int count = game.m_nOverflowCount < game.m_aOverflowIds.GetSize() ? game.m_nOverflowCount : game.m_aOverflowIds.GetSize();
    count = count < 0 ? 0 : count > 255 ? 255 : count;
    writer.U8(uint8_t(count));
    for (int i = 0; i < count; ++i) WritePartyPair(writer, EntryToId(game.m_aOverflowIds[i]));
    return writer.Take();
}

bool CMultiplayerMessages::ReadPartyList(std::span<const uint8_t> packet, int slot, SPartyList& out) {
    out = SPartyList();
    const char* code = packet.size() >= kEnvelopeSize && packet[2] == 'R' ? "pR" : "pA";
    constexpr size_t kCountAt = kEnvelopeSize + kPartyPairs * kPairSize;
    // The count is checked against the length before any pair is read.
    if (packet.size() <= kCountAt || packet.size() != kCountAt + 1 + kPairSize * packet[kCountAt]) {
        EngineLog("%s from slot %d: %zu bytes do not hold the six pairs, the count and its pairs; dropped at byte "
                  "offset %zu",
                  code, slot, packet.size(), packet.size() <= kCountAt ? packet.size() : kCountAt);
        return false;
    }
    CByteReader reader(packet, code);
    reader.Seek(kEnvelopeSize);
    for (SPartyList::SPair& pair : out.m_party) reader.U32(pair.m_nOwner), reader.I32(pair.m_nRemoteId);
    uint8_t count = 0;
    reader.U8(count);
    out.m_overflow.resize(count);
    for (SPartyList::SPair& pair : out.m_overflow) reader.U32(pair.m_nOwner), reader.I32(pair.m_nRemoteId);
    return !reader.Failed();
}

bool CMultiplayerMessages::SendPartyList() {
    const CMultiplayerNetwork* network = SessionNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || !network->IsHost() || game == nullptr) return false;
    return SendToAll('p', 'A', WritePartyList(*game));
}

bool CMultiplayerMessages::SendPacketpR() {
    const CMultiplayerNetwork* network = SessionNetwork();
    const CVelGame* game = Game();
    if (network == nullptr || game == nullptr) return false;
    if (!network->IsHost()) return SendToHost('p', 'R', WritePartyList(*game));
    SendMultiplayerSettings(CTextString());
    return SendPartyList();
}

bool CMultiplayerMessages::ApplyPartyList(int slot, std::span<const uint8_t> packet) {
    CVelGame* game = Game();
    SPartyList list;
    if (game == nullptr || !ReadPartyList(packet, slot, list)) return false;
    int32_t party[kPartyPairs];
    for (size_t i = 0; i < kPartyPairs; ++i)
        party[i] = MapPartyPair(*game, list.m_party[i].m_nOwner, list.m_party[i].m_nRemoteId, int(i));
    std::vector<int32_t> overflow;
    for (const SPartyList::SPair& pair : list.m_overflow) overflow.push_back(MapPartyPair(*game, pair.m_nOwner, pair.m_nRemoteId, -1));
    return game->ApplyMultiplayerPartyList(party, overflow);
}

bool CMultiplayerMessages::OnPartyList(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = SessionNetwork();
    if (network == nullptr || network->IsHost()) return false;
    if (!IsFromHost(slot)) {
        EngineLog("pA from slot %d: not from the host's slot; ignored", slot);
        return false;
    }
    const bool applied = ApplyPartyList(slot, packet);
    CVelGame* game = Game();
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (game != nullptr && world != nullptr && g_pVastelHollin->GetActiveEngine() == world && world->m_bPickPartyOpen) {
        game->m_nOverflowCount = int16_t(game->m_aOverflowIds.GetSize());
        world->m_nPickPartyCount = -1;
        world->BuildPickPartyList();
    }
    return applied;
}

bool CMultiplayerMessages::OnPartyListRequest(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = SessionNetwork();
    if (network == nullptr || !network->IsHost()) return false;
    if (slot < 0 || slot >= CMultiplayerNetwork::kPlayerSlots || slot == network->m_nOwnSlot ||
        network->m_playerConnected[slot] == 0) {
        EngineLog("pR from slot %d: not a connected player; ignored", slot);
        return false;
    }
    return ApplyPartyList(slot, packet);
}

bool CMultiplayerMessages::SendPickPartyClosed(uint8_t keepTimeStopped) {
    const CMultiplayerNetwork* network = SessionNetwork();
    if (network == nullptr || !network->IsHost()) return false;
    const uint8_t payload[] = {keepTimeStopped};
    return SendToAll('p', 'P', payload);
}

bool CMultiplayerMessages::OnPickPartyClosed(int slot, std::span<const uint8_t> packet) {
    const CMultiplayerNetwork* network = SessionNetwork();
    CVelGame* game = Game();
    if (network == nullptr || network->IsHost() || game == nullptr) return false;
    if (!IsFromHost(slot)) {
        EngineLog("pP from slot %d: not from the host's slot; ignored", slot);
        return false;
    }
    if (packet.size() != kEnvelopeSize + 1) {
        EngineLog("pP from slot %d: %zu bytes, not 4; dropped at byte offset %zu", slot, packet.size(),
                  packet.size() < kEnvelopeSize + 1 ? packet.size() : kEnvelopeSize + 1);
        return false;
    }
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr && g_pVastelHollin->GetActiveEngine() == world && world->m_bPickPartyOpen) world->StopPickParty();
    if (packet[kEnvelopeSize] == 0) {
        game->m_worldTimer.StartTime();
        game->m_bPaused = 0;
    }
    return true;
}
