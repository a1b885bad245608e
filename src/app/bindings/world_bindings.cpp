// The world screen as the script class CScreenWorld, its functions grouped by what they serve.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "resources/resource_name.h"
#include "screens/world/screen_world.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kWorldClass = "CScreenWorld";

CScreenWorld* WorldSelf(lua_State* L, const char* name) { return BindPlainSelf<CScreenWorld>(L, kWorldClass, name); }

template <void (CScreenWorld::*Method)()>
int WorldPlain(lua_State* L, const char* name) {
    (WorldSelf(L, name)->*Method)();
    return 0;
}

template <int32_t (CScreenWorld::*Method)() const>
int WorldInteger(lua_State* L, const char* name) {
    lua_pushinteger(L, (WorldSelf(L, name)->*Method)());
    return 1;
}

template <bool (CScreenWorld::*Method)(int) const>
int WorldTestOfDelta(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t delta = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, (self->*Method)(delta) ? 1 : 0);
    return 1;
}

// ---- conversations ----
int WorldOnDialogReplyClick(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnDialogReplyClick>(L, kWorldClass, "OnDialogReplyClick");
}
int WorldStepDialog(lua_State* L) {
    BindPlainSelf<CScreenWorld>(L, kWorldClass, "StepDialog")->StepDialog();
    return 0;
}
int WorldStartDialogHistory(lua_State* L) {
    BindPlainSelf<CScreenWorld>(L, kWorldClass, "StartDialogHistory")->StartDialogHistory();
    return 0;
}
int WorldStopDialogHistory(lua_State* L) {
    BindPlainSelf<CScreenWorld>(L, kWorldClass, "StopDialogHistory")->StopDialogHistory();
    return 0;
}
int WorldGetInControlOfDialog(lua_State* L) {
    const bool inControl = BindPlainSelf<CScreenWorld>(L, kWorldClass, "GetInControlOfDialog")->GetInControlOfDialog();
    lua_pushboolean(L, inControl ? 1 : 0);
    return 1;
}

// ---- containers ----
int OnContainerButtonClick(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnContainerButtonClick>(L, kWorldClass, "OnContainerButtonClick");
}
int OnContainerScroll(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnContainerScroll>(L, kWorldClass, "OnContainerScroll");
}
int ContainerScrollEnabled(lua_State* L) {
    return WorldTestOfDelta<&CScreenWorld::ContainerScrollEnabled>(L, "ContainerScrollEnabled");
}
int GetTopContainerItem(lua_State* L) { return WorldInteger<&CScreenWorld::GetTopContainerItem>(L, "GetTopContainerItem"); }
int OnGroupScroll(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnGroupScroll>(L, kWorldClass, "OnGroupScroll");
}
int GroupScrollEnabled(lua_State* L) { return WorldTestOfDelta<&CScreenWorld::GroupScrollEnabled>(L, "GroupScrollEnabled"); }
int GetTopGroupItem(lua_State* L) { return WorldInteger<&CScreenWorld::GetTopGroupItem>(L, "GetTopGroupItem"); }
int StartGroundItems(lua_State* L) { return WorldPlain<&CScreenWorld::StartGroundItems>(L, "StartGroundItems"); }
int StopGroundItems(lua_State* L) { return WorldPlain<&CScreenWorld::StopGroundItems>(L, "StopGroundItems"); }
int OnGroundButtonClick(lua_State* L) {
    CBindCall call(L, "OnGroundButtonClick");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t index = call.Integer();
    const int32_t pile = call.Integer();
    const char* item = call.Text();
    call.End();
    call.RequireSelf(self);
    self->OnGroundButtonClick(index, pile, CResourceName(item));
    return 0;
}
int OnGroundScroll(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnGroundScroll>(L, kWorldClass, "OnGroundScroll");
}
int GroundScrollEnabled(lua_State* L) {
    return WorldTestOfDelta<&CScreenWorld::GroundScrollEnabled>(L, "GroundScrollEnabled");
}
int GetTopGroundItem(lua_State* L) { return WorldInteger<&CScreenWorld::GetTopGroundItem>(L, "GetTopGroundItem"); }
int StopContainer(lua_State* L) { return WorldPlain<&CScreenWorld::StopContainer>(L, "StopContainer"); }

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
    // conversations
    {"OnDialogReplyClick", WorldOnDialogReplyClick},
    {"StepDialog", WorldStepDialog},
    {"StartDialogHistory", WorldStartDialogHistory},
    {"StopDialogHistory", WorldStopDialogHistory},
    {"GetInControlOfDialog", WorldGetInControlOfDialog},
    // containers
    {"OnContainerButtonClick", OnContainerButtonClick},
    {"OnContainerScroll", OnContainerScroll},
    {"ContainerScrollEnabled", ContainerScrollEnabled},
    {"GetTopContainerItem", GetTopContainerItem},
    {"OnGroupScroll", OnGroupScroll},
    {"GroupScrollEnabled", GroupScrollEnabled},
    {"GetTopGroupItem", GetTopGroupItem},
    {"StartGroundItems", StartGroundItems},
    {"StopGroundItems", StopGroundItems},
    {"OnGroundButtonClick", OnGroundButtonClick},
    {"OnGroundScroll", OnGroundScroll},
    {"GroundScrollEnabled", GroundScrollEnabled},
    {"GetTopGroundItem", GetTopGroundItem},
    {"StopContainer", StopContainer},
    // pause and rest
    {"TogglePauseGame", WorldTogglePauseGame},
    {"CheckIfPaused", WorldCheckIfPaused},
    {"GetHardPaused", WorldGetHardPaused},
};

}  // namespace

void BindWorldScreenClass(lua_State* L) { BindAddClass(L, kWorldClass, "CVastelEngine", kWorldFunctions); }
std::span<const SBindFunction> WorldScreenFunctions() { return kWorldFunctions; }
