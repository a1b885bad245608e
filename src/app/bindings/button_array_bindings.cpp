// The action bar as the script class the world's menus press and ask.
extern "C" {
#include <lua.h>
}

#include "game/action_bar/vel_button_array.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// The same name serves the registration and the object check of the wrappers here, so the two stay
// in step when it changes.
constexpr const char* kBar = "CVelButtonArray";

// A method of one button index answering a truth value.
template <auto Method>
int BarIndexBoolean(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CVelButtonArray* self = call.Self<CVelButtonArray>(kBar);
    const int32_t index = call.Integer();
    call.End();
    // The object is demanded only after the index has been read and the arguments closed, so a bad
    // index is refused first.
    call.RequireSelf(self);
    // A nonzero answer becomes true, so a method may return bool or an integer: 5 is pushed as 1.
    lua_pushboolean(L, (self->*Method)(index) ? 1 : 0);
    return 1;
}

// A method without arguments answering a number.
template <auto Method>
int BarNumber(lua_State* L, const char* name) {
    // The const pointer limits this template to const methods; one that changes the bar would not
    // compile here.
    const CVelButtonArray* self = BindPlainSelf<CVelButtonArray>(L, kBar, name);
    lua_pushinteger(L, (self->*Method)());
    return 1;
}

int OnLButtonPressed(lua_State* L) { return BarIndexBoolean<&CVelButtonArray::OnLButtonPressed>(L, "OnLButtonPressed"); }
int OnRButtonPressed(lua_State* L) { return BarIndexBoolean<&CVelButtonArray::OnRButtonPressed>(L, "OnRButtonPressed"); }
int GetButtonEnabled(lua_State* L) { return BarIndexBoolean<&CVelButtonArray::GetButtonEnabled>(L, "GetButtonEnabled"); }
int SetState(lua_State* L) { return BindIntegerMethod<CVelButtonArray, &CVelButtonArray::SetState>(L, kBar, "SetState"); }
int GetNumberOccupiedSlots(lua_State* L) {
    return BarNumber<&CVelButtonArray::GetNumberOccupiedSlots>(L, "GetNumberOccupiedSlots");
}
int GetLastButtonId(lua_State* L) { return BarNumber<&CVelButtonArray::GetLastButtonId>(L, "GetLastButtonId"); }

// The string is what a script calls; the name inside each wrapper is a separate literal and has to
// be kept equal by hand.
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
