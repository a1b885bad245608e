/*
 * Answers questions about the running program from the application, network and game objects,
 * looking them up afresh on each call and storing nothing. The answers build on one another:
 * Weather goes through WorldScreen, SetCursorKind through Cursor, and the option readers through
 * Options, which goes through Game. Each link is tested for null before it is followed, so callers
 * of the functions that return pointers must test the result as well.
 */
#include "world/velmora_game.h"

#include <SDL_timer.h>

#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "net/multiplayer_network.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"

namespace velmora {

CScreenWorld* WorldScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The pointer leads into the world screen object itself, so it must not outlive that screen.
CWeather* Weather() {
    CScreenWorld* world = WorldScreen();
    return world != nullptr ? &world->m_weather : nullptr;
}

CVelCursor* Cursor() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetCursor() : nullptr; }

void SetCursorKind(int kind) {
    if (CVelCursor* cursor = Cursor()) cursor->SetCursor(kind, false, -1);
}

CSoundMixer* Mixer() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr; }

CDisplayMode* Display() { return g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr; }

bool TouchUI() { return g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI(); }

bool SessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

int FrameCounter() { return g_pHollin != nullptr ? g_pHollin->m_nFrameCounter : 0; }

const CGameOptions* Options() {
    const CVelGame* game = Game();
    return game != nullptr ? &game->m_options : nullptr;
}

// A game's own options win over the stored setting, which is read only while there is no game and
// counts as off when absent.
bool ZoomLock() {
    const CGameOptions* options = Options();
    return options != nullptr ? options->m_bZoomLock != 0 : GetOptionInt("Graphics", "Zoom Lock", 0) != 0;
}

bool ShowBlackSpace() {
    const CGameOptions* options = Options();
    return options != nullptr ? options->m_bShowBlackSpace != 0 : GetOptionInt("Graphics", "Show Black Space", 0) != 0;
}

float UIScaleFactor() {
    const CGameOptions* options = Options();
    return options != nullptr ? options->GetUIScaleFactor() : 1.0f;
}

// The world screen zooms the area out for the area-map screen: while that screen is in front and
// while the zoom runs there and back.
bool ZoomedOutMapMode() {
    const CScreenWorld* world = WorldScreen();
    return world != nullptr && (world->IsAutoZooming() || AreaMapScreenActive());
}

bool AreaMapScreenActive() {
    if (g_pVastelHollin == nullptr) return false;
    const CWarp* active = g_pVastelHollin->GetActiveEngine();
    // Both sides are compared as CWarp pointers, the active screen's type. The null test matters:
    // without it, no active screen and no map screen would compare as equal.
    return active != nullptr && active == static_cast<const CWarp*>(g_pVastelHollin->GetEngineMap());
}

bool WorldMapScreenActive() {
    if (g_pVastelHollin == nullptr) return false;
    const CWarp* active = g_pVastelHollin->GetActiveEngine();
    return active != nullptr && active == static_cast<const CWarp*>(g_pVastelHollin->GetEngineWorldMap());
}

bool ScrollLocked() {
    const CScreenWorld* world = WorldScreen();
    return world != nullptr && world->GetScrollLocked();
}

bool WorldFrozen() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_bWorldStop != 0;
}

// Reads the timer's own flag alone and, unlike GameTime, does not look at m_bWorldStop.
bool WorldTimerRunning() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_worldTimer.m_bActive != 0;
}

uint32_t GameTime() {
    const CVelGame* game = Game();
    // 0 can mean no game, a frozen world or a timer at its start, so it cannot serve to tell these
    // apart.
    return game != nullptr && game->m_bWorldStop == 0 ? game->m_worldTimer.m_gameTime : 0;
}

bool GreyscaleState() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_nGreyscaleCounter > 0;
}

bool SepiaState() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_nTintCounter > 0;
}

// The 32-bit count wraps after about 49 days, so compare times by unsigned difference.
uint32_t Ticks() { return SDL_GetTicks(); }

}  // namespace velmora
