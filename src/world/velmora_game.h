#pragma once

#include <cstdint>

class CDisplayMode;
class CGameArea;
struct CGameOptions;
class CScreenWorld;
class CSoundMixer;
class CVelCursor;
class CVelGame;
class CWeather;

// What the viewport, the area and its objects read of the running program. Each answer has a
// sensible value when there is no application, game or world screen (a viewport of its own in a
// test or a tool).
namespace velmora {

CScreenWorld* WorldScreen();
// The world screen's weather controller, or null without a world screen.
CWeather* Weather();
CVelCursor* Cursor();
// Sets the cursor's kind, when there is a cursor.
void SetCursorKind(int kind);
CSoundMixer* Mixer();
CDisplayMode* Display();
bool TouchUI();
// A multiplayer session runs.
bool SessionActive();
// The application's frame counter (0 without one).
int FrameCounter();
// The game's options, or null without a game.
const CGameOptions* Options();
bool ZoomLock();
bool ShowBlackSpace();
// The zoom while the player's zoom is off or locked (1 without a game).
float UIScaleFactor();
// The world screen shows the area zoomed out for the area map.
bool ZoomedOutMapMode();
// The screen the application keeps for the area map is the active one.
bool AreaMapScreenActive();
// The world map's screen is the active one.
bool WorldMapScreenActive();
// The world screen follows a creature.
bool ScrollLocked();
// The game's frozen-world state: game time and weather timers stand still.
bool WorldFrozen();
bool WorldTimerRunning();
// The world timer in ticks, 0 while the world is frozen.
uint32_t GameTime();
// The game's first (grey) and second (sepia) colour states.
bool GreyscaleState();
bool SepiaState();
// The milliseconds of the program's tick count.
uint32_t Ticks();

}  // namespace velmora
