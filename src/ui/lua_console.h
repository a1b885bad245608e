#pragma once

// The debug console's start-up: makes the console object `C` and runs luaAuto.cfg from the
// installation folder. A missing or failing file is ignored silently.
void RunConsoleAutoScript();
// Runs the second auto-run file, luaAutoS.cfg, the same way.
void RunConsoleAutoScriptS();
