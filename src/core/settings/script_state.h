#pragma once

struct lua_State;

// The program's one script state, shared by the UI, the consoles and the test harness.
extern lua_State* g_pScriptState;

// Creates the script state with the base, table, string, bit32, math and debug libraries only, the
// engine's print and panic handler, and the bootstrap definitions the UI scripts rely on (options,
// SetPrivateProfileString, getOptionsSection, languages, setLanguageVisible). Sets g_pScriptState.
lua_State* CreateScriptState();

// The script function print: one "LPRINT: %s" log line per argument.
int ScriptPrintCallback(lua_State* L);
// The interpreter's panic handler: logs "LUA ERROR: %s".
int ScriptPanicCallback(lua_State* L);

// A script number as an int: truncated toward zero, kept inside the int range (NaN gives 0).
int ScriptNumberToInt(double value);
