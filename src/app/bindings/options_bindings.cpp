// The options menu as the script class CScreenOptions: the class's one registration. Each method
// checks its arguments, runs one operation of the screen or reads its state, and pushes the result.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "screens/panels/screen_options.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Lets scripts drive the options menu: load, save, quit, and read or set its engine state. Methods
// without arguments go straight through BindPlainSelf, while SaveGame and SetEngineState use
// CBindCall to read one integer first. BindOptionsScreenClass registers the finished table.
constexpr const char* kOptionsClass = "CScreenOptions";

int OptionsGetEngineState(lua_State* L) {
    lua_pushinteger(L, lua_Integer(BindPlainSelf<CScreenOptions>(L, kOptionsClass, "GetEngineState")->GetEngineState()));
    return 1;
}

int OptionsLoadGame(lua_State* L) {
    BindPlainSelf<CScreenOptions>(L, kOptionsClass, "LoadGame")->LoadGame();
    return 0;
}

int OptionsQuitGame(lua_State* L) {
    BindPlainSelf<CScreenOptions>(L, kOptionsClass, "QuitGame")->QuitGame();
    return 0;
}

int OptionsSaveGame(lua_State* L) {
    CBindCall call(L, "SaveGame");
    CScreenOptions* self = call.Self<CScreenOptions>(kOptionsClass);
    // The kind goes to the screen as it was read; no range is tested here, so any limit has to be
    // kept by CScreenOptions::SaveGame.
    const int32_t kind = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->SaveGame(kind);
    return 0;
}

int OptionsSetEngineState(lua_State* L) {
    CBindCall call(L, "SetEngineState");
    CScreenOptions* self = call.Self<CScreenOptions>(kOptionsClass);
    const int32_t state = call.Integer();
    call.End();
    // Comes before the first use of self, so the state changes only once the object and the
    // argument list have passed.
    call.RequireSelf(self);
    self->SetEngineState(state);
    return 0;
}

constexpr SBindFunction kOptionsFunctions[] = {
    {"GetEngineState", OptionsGetEngineState}, {"LoadGame", OptionsLoadGame},
    {"QuitGame", OptionsQuitGame},             {"SaveGame", OptionsSaveGame},
    {"SetEngineState", OptionsSetEngineState},
};
static_assert(std::size(kOptionsFunctions) == 5);

}  // namespace

void BindOptionsScreenClass(lua_State* L) { BindAddClass(L, kOptionsClass, "CVastelEngine", kOptionsFunctions); }
