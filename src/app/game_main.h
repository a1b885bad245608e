#pragma once

#include <string>
#include <vector>

class CVastelHollin;

// The program's start-up sequence, from the process entry to the main loop.
int GameMain(int argc, char** argv);

// What keeps an initialised application from showing its first screen, one line each naming the
// file and what is wrong with it: the start menu missing from the menu file (with why, when the
// menu file or the archive index is damaged), a UI script the menus run that cannot be read or
// compiled, a rule table the rules need that cannot be read or is empty. Empty when it can show.
std::vector<std::string> FindStartupFaults(const CVastelHollin& app);
// Ends a start-up that cannot show its first screen: an error box naming the faults (the log only
// without a display), then status 1. The settings file is left as it was.
[[noreturn]] void EndFailedStartup(const std::vector<std::string>& faults);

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
