// The world screen as the script class CScreenWorld, its functions grouped by what they serve.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "screens/world/screen_world.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kWorldClass = "CScreenWorld";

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

constexpr SBindFunction kWorldFunctions[] = {
    // conversations
    {"OnDialogReplyClick", WorldOnDialogReplyClick},
    {"StepDialog", WorldStepDialog},
    {"StartDialogHistory", WorldStartDialogHistory},
    {"StopDialogHistory", WorldStopDialogHistory},
    {"GetInControlOfDialog", WorldGetInControlOfDialog},
};

}  // namespace

void BindWorldScreenClass(lua_State* L) { BindAddClass(L, kWorldClass, "CVastelEngine", kWorldFunctions); }
std::span<const SBindFunction> WorldScreenFunctions() { return kWorldFunctions; }
