// Received pause states over any bytes: a client of a two-player session (the host in slot 0)
// takes each input's packets through the router into the pause-state receiver and the pause
// arbiter. Input: a state byte (bit 0 paused, bit 1 hard-paused, bit 2 host-locked, bit 3 in a
// conversation), then records of a sender byte (bit 0: the other client instead of the host; bit 1:
// the host's rest "RA" instead of "QA"; bit 2: the game-option flags "MN" instead of both), a length
// byte and that many payload bytes behind the letters. Afterwards every flag is 0 or 1, the
// game-option flags too, and the clock runs exactly when the game is not paused.
#include <SDL_log.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/fuzz/fuzz_game.h"
#include "screens/world/screen_world.h"

namespace {

CVastelHollin* g_pApp = nullptr;
uint32_t g_nClock = 0;
uint32_t FuzzClock() { return g_nClock; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakeRunFolder("fuzz_pause_state");
    g_pApp = fuzz::MakeApplication();
    g_nEngineMode = 0;
    CScreenWorld::s_pfnPauseClock = &FuzzClock;

    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    network.m_bSessionActive = 1;
    network.m_bHosting = 0;
    network.m_nOwnPlayerId = 2;
    network.m_nOwnSlot = 1;
    network.m_nHostSlot = 0;
    const char* names[] = {"Ashen", "Brisk", "Cinder"};
    CVelGame& game = *g_pApp->GetGame();
    for (int slot = 0; slot < 3; ++slot) {
        network.m_playerIds[slot] = slot + 1;
        network.m_playerNames[slot] = names[slot];
        network.m_playerConnected[slot] = 1;
        game.m_multiplayerSettings.m_playerList[slot] = slot + 1;
    }
    game.m_bGameInProgress = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    CVelGame& game = *g_pApp->GetGame();
    CScreenWorld& world = *g_pApp->GetEngineWorld();
    const uint8_t state = data[0];
    game.m_bPaused = state & 1;
    if (game.m_bPaused) game.m_worldTimer.StopTime(); else game.m_worldTimer.StartTime();
    world.m_bHardPaused = (state >> 1) & 1;
    world.m_bHostLock = (state >> 2) & 1;
    world.m_bConversationShown = (state >> 3) & 1;
    CMultiplayerNetwork& network = g_pApp->GetNetwork();
    CMessageRouter& router = g_pApp->GetMessageRouter();
    size_t at = 1;
    while (at + 2 <= size) {
        const int32_t sender = (data[at] & 1) ? 3 : 1;
        const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
        at += 2;
        const bool rest = (data[at - 2] & 2) != 0;
        const bool flags = (data[at - 2] & 4) != 0;
        std::vector<uint8_t> packet{0xFF, uint8_t(flags ? 'M' : rest ? 'R' : 'Q'), uint8_t(flags ? 'N' : 'A')};
        packet.insert(packet.end(), data + at, data + at + length);
        at += length;
        if (!network.ReceivePacket(sender, packet)) std::abort();
        router.ProcessMessages();
        g_nClock += 700;
    }
    for (uint8_t flag : {game.m_bPaused, world.m_bHardPaused, world.m_bPauseRequestedHere, game.m_bUIPause})
        if (flag > 1) std::abort();
    const CGameOptions& o = game.m_options;
    for (int32_t flag : {o.m_bStoryMode, o.m_bNightmareMode, o.m_bNightmareBonusGold, o.m_bNightmareBonusXP})
        if (flag != 0 && flag != 1) std::abort();
    // A conversation keeps the world stopped whatever arrives; otherwise the clock follows the pause.
    if (!world.m_bConversationShown && (game.m_worldTimer.m_bActive != 0) == (game.m_bPaused != 0)) std::abort();
    if (network.HasAnyMessage()) std::abort();
    for (CPlayerMessageQueue& queue : network.m_queues) queue.m_outgoing.clear();
    g_pApp->GetMultiplayerMessages().m_outgoing.clear();
    return 0;
}
