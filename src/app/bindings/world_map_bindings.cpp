// The world map screen as the script class CScreenWorldMap: the class's one registration.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "screens/world/screen_world_map.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kWorldMapClass = "CScreenWorldMap";

// A script's world map never allows travel: start-position kind 8, travel not allowed.
constexpr int kScriptStartKind = 8;

// The script chooses only the mode. A call with mode 1 becomes StartWorldMap(1, 8, false), so the
// kind and the travel flag cannot be set from a menu.
int WorldMapStartWorldMap(lua_State* L) {
    CBindCall call(L, "StartWorldMap");
    CScreenWorldMap* self = call.Self<CScreenWorldMap>(kWorldMapClass);
    const int32_t mode = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->StartWorldMap(mode, kScriptStartKind, false);
    return 0;
}
int WorldMapStopWorldMap(lua_State* L) {
    CBindCall call(L, "StopWorldMap");
    CScreenWorldMap* self = call.Self<CScreenWorldMap>(kWorldMapClass);
    // The script reports whether travel took place, and the value is passed on without being
    // compared with the state of the map.
    const bool travelled = call.Boolean();
    call.End();
    call.RequireSelf(self);
    self->StopWorldMap(travelled);
    return 0;
}
// Serves the mouse handlers that take a point. The two reads must stay x first and then y: both
// are integers, so exchanging them would compile and mirror each click.
template <void (CScreenWorldMap::*Method)(int, int)>
int PointMethod(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenWorldMap* self = call.Self<CScreenWorldMap>(kWorldMapClass);
    const int32_t x = call.Integer();
    const int32_t y = call.Integer();
    call.End();
    call.RequireSelf(self);
    (self->*Method)(x, y);
    return 0;
}
int WorldMapOnMapMouseDown(lua_State* L) { return PointMethod<&CScreenWorldMap::OnMapMouseDown>(L, "OnMapMouseDown"); }
int WorldMapOnMapMouseMove(lua_State* L) { return PointMethod<&CScreenWorldMap::OnMapMouseMove>(L, "OnMapMouseMove"); }
// No destination is passed, so the screen must already hold the selection when a script calls
// this.
int WorldMapTravelToSelected(lua_State* L) {
    BindPlainSelf<CScreenWorldMap>(L, kWorldMapClass, "TravelToSelected")->TravelToSelected();
    return 0;
}
// Visible and clickable are separate questions, so a menu can show the button while it is
// disabled.
int WorldMapIsTravelButtonVisible(lua_State* L) {
    const bool visible =
        BindPlainSelf<CScreenWorldMap>(L, kWorldMapClass, "IsTravelButtonVisible")->IsTravelButtonVisible();
    // Pushed as a boolean because a Lua condition would treat the number 0 as true.
    lua_pushboolean(L, visible ? 1 : 0);
    return 1;
}
int WorldMapIsTravelButtonClickable(lua_State* L) {
    const bool clickable =
        BindPlainSelf<CScreenWorldMap>(L, kWorldMapClass, "IsTravelButtonClickable")->IsTravelButtonClickable();
    lua_pushboolean(L, clickable ? 1 : 0);
    return 1;
}
int WorldMapOnCancelButtonClick(lua_State* L) {
    BindPlainSelf<CScreenWorldMap>(L, kWorldMapClass, "OnCancelButtonClick")->OnCancelButtonClick();
    return 0;
}

constexpr SBindFunction kWorldMapFunctions[] = {
    {"IsTravelButtonClickable", WorldMapIsTravelButtonClickable},
    {"IsTravelButtonVisible", WorldMapIsTravelButtonVisible},
    {"OnCancelButtonClick", WorldMapOnCancelButtonClick},
    {"OnMapMouseDown", WorldMapOnMapMouseDown},
    {"OnMapMouseMove", WorldMapOnMapMouseMove},
    {"StartWorldMap", WorldMapStartWorldMap},
    {"StopWorldMap", WorldMapStopWorldMap},
    {"TravelToSelected", WorldMapTravelToSelected},
};
// Ties the build to the number of rows, so a function added to or lost from the table is noticed
// at compile time.
static_assert(std::size(kWorldMapFunctions) == 8);

}  // namespace

// Must run on a Lua state before its scripts use the class.
void BindWorldMapScreenClass(lua_State* L) { BindAddClass(L, kWorldMapClass, "CVastelEngine", kWorldMapFunctions); }
// The view is onto static storage and needs no release.
std::span<const SBindFunction> WorldMapScreenFunctions() { return kWorldMapFunctions; }
