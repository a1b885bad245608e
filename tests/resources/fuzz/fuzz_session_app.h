#pragma once

// The application the session-packet fuzz targets share: quiet logs, a home of its own under
// /tmp, a game and a world screen, and a three-player session this machine hosts or joins.
#include <SDL_log.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"

namespace fuzz_session {

inline void Quiet(void*, int, SDL_LogPriority, const char*) {}

// The application, with its game in progress; further screens are the caller's.
inline CVastelHollin* MakeApplication(const char* name) {
    SDL_LogSetOutputFunction(Quiet, nullptr);
    std::string home = std::string("/tmp/") + name + "_XXXXXX";
    if (mkdtemp(home.data()) == nullptr || setenv("HOME", home.c_str(), 1) != 0 || chdir(home.c_str()) != 0) std::abort();
    g_pScriptState = CreateScriptState();
    dimmInitRoots();
    dimmInit();
    static char program[] = "velmora";
    static char* argv[] = {program, nullptr};
    auto* app = new CVastelHollin(1, argv);
    app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    app->m_pGame = std::make_unique<CVelGame>();
    g_nEngineMode = 0;
    app->GetGame()->m_bGameInProgress = 1;
    return app;
}

// Players 1 (the host, slot 0), 2 and 3, all connected; this machine is player 1 or 2.
inline void OpenSession(CVastelHollin& app, bool host) {
    CMultiplayerNetwork& network = app.GetNetwork();
    network.m_bSessionActive = 1;
    network.m_bHosting = host ? 1 : 0;
    network.m_nOwnPlayerId = host ? 1 : 2;
    network.m_nOwnSlot = host ? 0 : 1;
    network.m_nHostSlot = 0;
    CVelGame& game = *app.GetGame();
    for (int slot = 0; slot < 3; ++slot) {
        network.m_playerIds[slot] = slot + 1;
        network.m_playerConnected[slot] = 1;
        game.m_multiplayerSettings.m_playerList[slot] = slot + 1;
    }
}

}  // namespace fuzz_session
