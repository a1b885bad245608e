// What the menu reader links from the rest of the engine, for the fuzz target alone: the script
// state pointer the target sets, and the menu stack's globals the reader clears and reads. The one
// call that only runs over style tables, which no fuzzed state holds, ends the run if reached.
#include <cstdlib>

#include "core/settings/script_state.h"
#include "ui/menus/menu_stack.h"

lua_State* g_pScriptState = nullptr;
UIMenuStack g_uiMenuStack;
int32_t g_bUiDebugMode = 0;

int ScriptNumberToInt(double) { std::abort(); }
// Only an Edit item held by the pointer ends an edit; no fuzzed menu is ever pressed.
void UIEndTextEdit() { std::abort(); }
