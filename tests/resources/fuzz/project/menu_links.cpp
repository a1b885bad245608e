// What the menu reader links from the rest of the engine, for the fuzz target alone: the script
// state pointer the target sets, and the menu stack's globals the reader clears and reads. The
// calls that only run over style tables or an edit in progress, which no fuzzed state holds, end
// the run if reached.
#include <cstdlib>

#include "core/settings/script_state.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_stack.h"

lua_State* g_pScriptState = nullptr;
UIMenuStack g_uiMenuStack;
int32_t g_bUiDebugMode = 0;

int ScriptNumberToInt(double) { std::abort(); }
void UIEndTextEdit() { std::abort(); }
