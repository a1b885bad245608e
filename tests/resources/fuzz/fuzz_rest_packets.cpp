// The session's rest packets over any bytes: a machine of a three-player session, the host or a
// client (input bit), takes each input's "Rr" and "RA" through the router into their readers.
// Input: a role byte (bit 0: this machine hosts), then records of a selector byte (bit 0: "RA"
// instead of "Rr"; bit 1: from the third player instead of the other side), a length byte and that
// many payload bytes. Afterwards the clock has moved by whole rests only, and no more of them than
// the session's count can give for a party that is not hurt: one per accepted packet.
#include <SDL_log.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"

namespace {

void Quiet(void*, int, SDL_LogPriority, const char*) {}

CVastelHollin* g_pApp = nullptr;

void OpenSession(bool host) {
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    network.m_bSessionActive = 1;
    network.m_bHosting = host ? 1 : 0;
    network.m_nOwnPlayerId = host ? 1 : 2;
    network.m_nOwnSlot = host ? 0 : 1;
    network.m_nHostSlot = 0;
    CVelGame& game = *g_pApp->GetGame();
    for (int slot = 0; slot < 3; ++slot) {
        network.m_playerIds[slot] = slot + 1;
        network.m_playerConnected[slot] = 1;
        game.m_multiplayerSettings.m_playerList[slot] = slot + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SDL_LogSetOutputFunction(Quiet, nullptr);
    char home[] = "/tmp/fuzz_rest_packets_XXXXXX";
    if (mkdtemp(home) == nullptr || setenv("HOME", home, 1) != 0 || chdir(home) != 0) std::abort();
    g_pScriptState = CreateScriptState();
    dimmInitRoots();
    dimmInit();
    static char name[] = "velmora";
    static char* argv[] = {name, nullptr};
    g_pApp = new CVastelHollin(1, argv);
    g_pApp->m_pEngineWorld = std::make_unique<CScreenWorld>();
    g_pApp->m_pGame = std::make_unique<CVelGame>();
    g_nEngineMode = 0;
    g_pApp->GetGame()->m_bGameInProgress = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool host = (data[0] & 1) != 0;
    OpenSession(host);
    CVelGame& game = *g_pApp->GetGame();
    CScreenWorld& world = *g_pApp->GetEngineWorld();
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    CMessageRouter& router = g_pApp->GetMessageRouter();
    const uint32_t start = game.m_worldTimer.m_gameTime;
    uint32_t packets = 0;
    size_t at = 1;
    while (at + 2 <= size && network.IsSessionActive()) {
        const bool notice = (data[at] & 1) != 0;
        const int32_t sender = (data[at] & 2) ? 3 : host ? 2 : 1;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        std::vector<uint8_t> packet{0xFF, 'R', uint8_t(notice ? 'A' : 'r')};
        packet.insert(packet.end(), data + at, data + at + length);
        at += length;
        if (!network.ReceivePacket(sender, packet)) std::abort();
        router.ProcessMessages();
        router.DeleteQueuedMessages();
        // Each rest stops the world; the next packet finds it going again.
        world.m_bHardPaused = 0;
        game.m_bPaused = 0;
        ++packets;
    }
    const uint32_t passed = game.m_worldTimer.m_gameTime - start;
    if (passed % 36000 != 0 || passed / 36000 > packets) std::abort();
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
