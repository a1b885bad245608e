#pragma once

struct lua_State;

// Opens the binding package on the state: OpenScriptBindings called with "VastelLUA". Once per
// process, after the application object, its screens and the game object exist.
void OpenScriptPackage(lua_State* L);
// The package's registrar: the runtime, the type names, the constants, the 35 classes with the
// two global variables in their fixed order, then the start-up text that names the application
// object, its screens and the game's members in script globals. Returns 1.
int OpenScriptBindings(lua_State* L);
// Makes the 36 type names known to the runtime, in their fixed order.
void RegisterScriptTypes(lua_State* L);

// The start-up text, one plain assignment a line.
extern const char kScriptStartupText[];
