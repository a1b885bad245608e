#pragma once

// The application the session-packet fuzz targets share: the run folder and application of
// fuzz_game.h with its game in progress, and a three-player session this machine hosts or joins.
#include "core/app/engine_mode.h"
#include "net/multiplayer_network.h"
#include "resources/fuzz/fuzz_game.h"

namespace fuzz_session {

// The application, with its game in progress; further screens are the caller's.
inline CVastelHollin* MakeApplication(const char* name) {
    fuzz::MakeRunFolder(name);
    CVastelHollin* app = fuzz::MakeApplication();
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
