// The action bar as the script class the world's menus press and ask.
extern "C" {
#include <lua.h>
}

#include "game/vel_button_array.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kBar = "CVelButtonArray";

// A method of one button index (or state) answering a truth value.
template <bool (CVelButtonArray::*Method)(int)>
int BarIndexBoolean(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CVelButtonArray* self = call.Self<CVelButtonArray>(kBar);
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, (self->*Method)(index) ? 1 : 0);
    return 1;
}

int OnLButtonPressed(lua_State* L) { return BarIndexBoolean<&CVelButtonArray::OnLButtonPressed>(L, "OnLButtonPressed"); }
int OnRButtonPressed(lua_State* L) { return BarIndexBoolean<&CVelButtonArray::OnRButtonPressed>(L, "OnRButtonPressed"); }

int GetButtonEnabled(lua_State* L) {
    CBindCall call(L, "GetButtonEnabled");
    const CVelButtonArray* self = call.Self<CVelButtonArray>(kBar);
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, self->GetButtonEnabled(index) ? 1 : 0);
    return 1;
}

int SetState(lua_State* L) {
    CBindCall call(L, "SetState");
    CVelButtonArray* self = call.Self<CVelButtonArray>(kBar);
    const int32_t state = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->SetState(state);
    return 0;
}

int GetNumberOccupiedSlots(lua_State* L) {
    const CVelButtonArray* self = BindPlainSelf<CVelButtonArray>(L, kBar, "GetNumberOccupiedSlots");
    lua_pushinteger(L, self->GetNumberOccupiedSlots());
    return 1;
}

int GetLastButtonId(lua_State* L) {
    const CVelButtonArray* self = BindPlainSelf<CVelButtonArray>(L, kBar, "GetLastButtonId");
    lua_pushinteger(L, self->GetLastButtonId());
    return 1;
}

constexpr SBindFunction kBarFunctions[] = {
    {"OnLButtonPressed", OnLButtonPressed},
    {"OnRButtonPressed", OnRButtonPressed},
    {"GetButtonEnabled", GetButtonEnabled},
    {"SetState", SetState},
    {"GetNumberOccupiedSlots", GetNumberOccupiedSlots},
    {"GetLastButtonId", GetLastButtonId},
};

}  // namespace

void BindButtonArrayClass(lua_State* L) { BindAddClass(L, kBar, nullptr, kBarFunctions); }
