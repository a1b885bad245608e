#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// How a chunk of outside text (the settings file, engine.lua) ran under RunBoundedChunk.
enum class EChunkRun {
    Ran,             // to its end
    DoesNotCompile,  // nothing ran
    Failed,          // a run error part-way: what ran before it stays done
    TooManySteps,    // stopped at the instruction bound
    TooMuchMemory,   // stopped at the memory bound
};

// Such a chunk only sets values, so it needs no more steps and memory than a fixed amount per byte
// of its text; past that it loops or piles up, and is stopped.
struct SChunkBounds {
    uint64_t m_nSteps = 0;   // virtual-machine instructions
    size_t m_nMemory = 0;    // bytes the script heap may grow by, compiling included
    static SChunkBounds ForText(size_t size);
};

// Compiles the text (text only, under the chunk name, "@file" for messages naming the file) and
// runs it protected under the bounds; with environmentIndex nonzero the table there becomes the
// chunk's environment. A stop at a bound is logged naming the file. The error goes to error; the
// script stack is left as it was.
EChunkRun RunBoundedChunk(lua_State* L, const char* text, size_t size, const char* chunkName,
                          int environmentIndex, const SChunkBounds& bounds, std::string& error);
