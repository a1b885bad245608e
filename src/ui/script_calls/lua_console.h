#pragma once

// The debug console's command set. It holds no data: every command acts on the one application
// and game object. Scripts make it with CLUAConsole:new(); it lives until the process ends.
class CLUAConsole {};

// The cheat console's command set, made the same way with CLUACheats:new().
class CLUACheats {};

// The debug console's start-up: opens the binding package, makes the console object `C` and runs
// luaAuto.cfg from the installation folder. A missing or failing file is ignored silently.
void RunConsoleAutoScript();
// Runs the second auto-run file, luaAutoS.cfg, the same way.
void RunConsoleAutoScriptS();
