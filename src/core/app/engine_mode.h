#pragma once

// The game behaviour the engine serves (1, 2 or 3), set once at start-up from engine.lua and tested
// across the engine. This product runs in mode 3, which is also the built-in value.
extern int g_nEngineMode;
