#pragma once

// What the fuzz targets that run a game share: a folder of the run's own as HOME and as the working
// (install) folder, and an application with its world screen and game object over it.
#include <SDL_log.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"

namespace fuzz {

inline void Quiet(void*, int, SDL_LogPriority, const char*) {}

// A fresh "/tmp/<stem>_XXXXXX", made HOME and the working folder, with the log silenced; its path.
inline std::string MakeRunFolder(const char* stem) {
    SDL_LogSetOutputFunction(Quiet, nullptr);
    std::string pattern = std::string("/tmp/") + stem + "_XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (mkdtemp(path.data()) == nullptr || setenv("HOME", path.data(), 1) != 0 || chdir(path.data()) != 0)
        std::abort();
    return path.data();
}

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
