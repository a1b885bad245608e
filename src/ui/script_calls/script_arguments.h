#pragma once

#include <cstdint>

struct CUIMenuItem;
struct lua_State;

// How the global script functions read their arguments: by position, a missing or non-numeric
// number reading 0 and a missing text reading none. None of these raises a script error, so a
// function may read all its arguments before it makes anything with a destructor.

// The stack index of the argument `position` (1-based) of a function that takes `count`
// arguments from the top of the stack, last argument first: with exactly count arguments it is the
// position itself; 0 (no argument) when the stack is shorter.
int ScriptArgFromTop(lua_State* L, int count, int position);

// Index 0 or an index past the top is a missing argument.
bool ScriptArgPresent(lua_State* L, int index);
double ScriptArgReal(lua_State* L, int index);
// Truncated toward zero and kept inside the int range.
int32_t ScriptArgInt(lua_State* L, int index);
// A text, or a number as its text; null for anything else. Valid while the argument stays on the
// stack.
const char* ScriptArgText(lua_State* L, int index);
// The item a light user value names, when it is an item that lives (loaded, or an instance that
// was not destroyed); null for any other value, so a script cannot hand the engine an address of
// its own.
CUIMenuItem* ScriptArgItem(lua_State* L, int index);

// Registration of the groups of global functions, each in the file of its group.
void RegisterGlobalMenuFunctions(lua_State* L);
void RegisterGlobalServiceFunctions(lua_State* L);
void RegisterGlobalInputFunctions(lua_State* L);
void RegisterGlobalCharacterFunctions(lua_State* L);
void RegisterGlobalInventoryFunctions(lua_State* L);
void RegisterGlobalStoreFunctions(lua_State* L);
// A left press and its release at a logical screen point, handled on a later pump like real input.
void UIPostLeftClick(int x, int y);
