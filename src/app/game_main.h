#pragma once

// The program's start-up sequence, from the process entry to the main loop.
int GameMain(int argc, char** argv);

// Runs install:/engine.lua and takes `engine_name` (the title, which names the user folder) and
// `engine_mode` from it; false (defaults kept) when it is missing or fails.
bool LoadEngineSettings();

// Starts the automated UI test harness: the package library with the LPeg, socket-core and
// MIME-core openers preloaded, stand-ins for io and os, `contentPath`, and cucumber.lua from
// CUCUMBER_TEST_ROOT or the home folder's tests/.
void StartTestHarness();
// The harness's own functions (screenshot, visible area, party positions, a click on the world).
void RegisterTestHarnessFunctions(struct lua_State* L);

// "Fatal Error" / "Out of memory - aborting"; returns 0.
int ShowOutOfMemoryBox();
