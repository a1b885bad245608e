#pragma once

// What the fuzz targets that run a game share: a folder of the run's own as HOME and as the working
// (install) folder, and an application with its world screen and game object over it.
#include <memory>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"
#include "fuzz_run_folder.h"

namespace fuzz {

// The script state and the catalog over the run folder, then the application, its world screen
// and its game object.
inline CVastelHollin* MakeApplication() {
    g_pScriptState = CreateScriptState();
    dimmInitRoots();
    dimmInit();
    static char name[] = "velmora";
    static char* argv[] = {name, nullptr};
    auto* app = new CVastelHollin(1, argv);
    app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    app->m_pGame = std::make_unique<CVelGame>();
    return app;
}

}  // namespace fuzz
