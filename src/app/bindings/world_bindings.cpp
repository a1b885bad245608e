// The world screen as the script class CScreenWorld.
extern "C" {
#include <lua.h>
}

#include "screens/world/screen_world.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kWorldClass = "CScreenWorld";

// ---- pause and rest ----
// The flag is the reason: true is a player's own pause, with the request sent and the text shown.
int WorldTogglePauseGame(lua_State* L) {
    CBindCall call(L, "TogglePauseGame");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const bool flag = call.Boolean();
    call.End();
    call.RequireSelf(self);
    self->TogglePauseGame(flag ? 1 : 0, true, 0, true, 0);
    return 0;
}
int WorldCheckIfPaused(lua_State* L) {
    const bool paused = BindPlainSelf<CScreenWorld>(L, kWorldClass, "CheckIfPaused")->CheckIfPaused();
    lua_pushboolean(L, paused ? 1 : 0);
    return 1;
}
int WorldGetHardPaused(lua_State* L) {
    const bool paused = BindPlainSelf<CScreenWorld>(L, kWorldClass, "GetHardPaused")->GetHardPaused();
    lua_pushboolean(L, paused ? 1 : 0);
    return 1;
}

constexpr SBindFunction kWorldFunctions[] = {
    // ---- pause and rest ----
    {"TogglePauseGame", WorldTogglePauseGame},
    {"CheckIfPaused", WorldCheckIfPaused},
    {"GetHardPaused", WorldGetHardPaused},
};

}  // namespace

void BindWorldScreenClass(lua_State* L) { BindAddClass(L, kWorldClass, "CVastelEngine", kWorldFunctions); }
