// Received packets over any bytes, through the router's intake into every message class a receiver
// can build: the host of a two-player session, with both players listed and one creature of each
// player and a container of the other mapped, takes each input as a packet from the other player and runs its frame start
// twice (the second runs what the first one's messages queued). Every packet must be taken.
#include <SDL_log.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/fuzz/fuzz_game.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_container.h"

namespace {

CVastelHollin* g_pApp = nullptr;

void MapCreature(CVelGame& game, int32_t owner, int32_t remoteId) {
    auto* creature = new CGameSprite();
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, creature) != CObjectIdTable::kDone) std::abort();
    creature->m_ownerPlayerId = owner;
    creature->m_ownerObjectId = remoteId;
    game.m_remoteIds.Add(owner, remoteId, id, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakeRunFolder("fuzz_messages");
    g_pApp = fuzz::MakeApplication();

    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    network.m_bSessionActive = 1;
    network.m_bHosting = 1;
    network.m_nOwnPlayerId = 1;
    network.m_nOwnSlot = 0;
    network.m_nHostSlot = 0;
    const char* names[] = {"Ashen", "Brisk"};
    CVelGame& game = *g_pApp->GetGame();
    for (int slot = 0; slot < 2; ++slot) {
        network.m_playerIds[slot] = slot + 1;
        network.m_playerNames[slot] = names[slot];
        network.m_playerConnected[slot] = 1;
        game.m_multiplayerSettings.m_playerList[slot] = slot + 1;
    }
    // References (1, 1) and (2, 7) name objects here; the seeds use them.
    MapCreature(game, 1, 1);
    MapCreature(game, 2, 7);
    // The other player's creature is the party's first member, which its refreshes rebuild.
    int32_t member = -1;
    game.m_remoteIds.Lookup(2, 7, member);
    game.m_aPartyIds[0] = member;
    game.m_multiplayerSettings.m_characterOwners[0] = 2;
    // (2, 8): a container of the other player, which the container messages' seeds name.
    auto* container = new CGameContainer();
    int32_t containerId = -1;
    if (GetObjectIdTable().Add(containerId, container) != CObjectIdTable::kDone) std::abort();
    container->m_ownerPlayerId = 2;
    container->m_ownerObjectId = 8;
    game.m_remoteIds.Add(2, 8, containerId, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    if (!network.ReceivePacket(2, std::span<const uint8_t>(data, size))) std::abort();
    CMessageRouter& router = g_pApp->GetMessageRouter();
    router.ProcessMessages();
    if (network.HasAnyMessage()) std::abort();
    router.ProcessMessages();
    // What the runs sent goes nowhere.
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
