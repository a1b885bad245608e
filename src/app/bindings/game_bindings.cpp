// The game object, its action bar and options, the cursor and the tooltip as script classes.
extern "C" {
#include <lua.h>
}

#include "game/game_options.h"
#include "game/timer_world.h"
#include "game/vel_button_array.h"
#include "game/vel_game.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kGame = "CVelGame";

CVelGame* GameSelf(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CVelGame* self = call.Self<CVelGame>(kGame);
    call.End();
    call.RequireSelf(self);
    return self;
}

int GetWorldTimer(lua_State* L) {
    BindPushObject(L, &GameSelf(L, "GetWorldTimer")->GetWorldTimer(), "CTimerWorld");
    return 1;
}

int GetOptions(lua_State* L) {
    BindPushObject(L, &GameSelf(L, "GetOptions")->GetOptions(), "CGameOptions");
    return 1;
}

int GetButtonArray(lua_State* L) {
    BindPushObject(L, &GameSelf(L, "GetButtonArray")->GetButtonArray(), "CVelButtonArray");
    return 1;
}

// GetWorldTimer stands twice: the second registration replaces the first.
constexpr SBindFunction kGameFunctions[] = {
    {"GetWorldTimer", GetWorldTimer},
    {"GetOptions", GetOptions},
    {"GetButtonArray", GetButtonArray},
    {"GetWorldTimer", GetWorldTimer},
};

}  // namespace

void BindGameClass(lua_State* L) { BindAddClass(L, kGame, nullptr, kGameFunctions); }
void BindGameOptionsClass(lua_State* L) { BindAddClass(L, "CGameOptions", nullptr); }
void BindCursorClass(lua_State* L) { BindAddClass(L, "CVelCursor", nullptr); }
void BindToolTipClass(lua_State* L) { BindAddClass(L, "CVelToolTip", nullptr); }
