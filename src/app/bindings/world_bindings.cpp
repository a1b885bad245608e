// The world screen as the script class CScreenWorld, its functions grouped by what they serve.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "resources/names/resource_name.h"
#include "screens/world/screen_world.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

constexpr const char* kWorldClass = "CScreenWorld";

// Supplies the class name, so the templates below need only the script function's own name.
// Callers dereference the result at once without a test, so a change here must not let a null
// pointer through.
CScreenWorld* WorldSelf(lua_State* L, const char* name) { return BindPlainSelf<CScreenWorld>(L, kWorldClass, name); }

// The method is a template argument, so each screen method gets its own instantiation with a
// direct call. The instantiation still takes the name as a second parameter, which a Lua C
// function cannot have, so each use needs a one-line function around it.
template <void (CScreenWorld::*Method)()>
int WorldPlain(lua_State* L, const char* name) {
    (WorldSelf(L, name)->*Method)();
    // Zero is the number of Lua results, not a status: a script that assigns this call's value
    // gets nil.
    return 0;
}

// Fits only const methods that take nothing and return int32_t. A method that needs an index goes
// through WorldIntegerAt instead.
template <int32_t (CScreenWorld::*Method)() const>
int WorldInteger(lua_State* L, const char* name) {
    lua_pushinteger(L, (WorldSelf(L, name)->*Method)());
    return 1;
}

// For yes-or-no questions about one integer. WorldSelf cannot serve here because the call has an
// argument besides self, so the arguments are read one by one through CBindCall.
template <bool (CScreenWorld::*Method)(int) const>
int WorldTestOfDelta(lua_State* L, const char* name) {
    // The steps keep one order in every CBindCall function here: self, then the arguments from
    // left to right, then End, then RequireSelf, and only then the method. Moving a read changes
    // which script argument it receives, and self must not be used before RequireSelf.
    CBindCall call(L, name);
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t delta = call.Integer();
    call.End();
    call.RequireSelf(self);
    // The answer must go back as a Lua boolean. In a Lua condition the number 0 counts as true, so
    // pushing an integer would make every answer look like yes.
    lua_pushboolean(L, (self->*Method)(delta) ? 1 : 0);
    return 1;
}

// ---- conversations ----
int WorldOnDialogReplyClick(lua_State* L) {
    // BindIntegerMethod reads self and one integer and calls the method. Its return value is
    // passed on unchanged, because Lua takes it as the number of results.
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnDialogReplyClick>(L, kWorldClass, "OnDialogReplyClick");
}
// Has the same shape as a WorldPlain instantiation, written out: no arguments besides self and no
// results.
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
// The answer is stored first and pushed afterwards, so nothing lands on the Lua stack until the
// method has returned.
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
// The answer holds for the one integer passed in, so a script that wants to know about -1 and
// about 1 has to call twice.
int ContainerScrollEnabled(lua_State* L) {
    return WorldTestOfDelta<&CScreenWorld::ContainerScrollEnabled>(L, "ContainerScrollEnabled");
}
int GetTopContainerItem(lua_State* L) { return WorldInteger<&CScreenWorld::GetTopContainerItem>(L, "GetTopContainerItem"); }
// The list functions come in threes: one scrolls by an integer, one tells whether a given integer
// is possible, and one returns the top item. Containers, groups and ground items each have their
// own three, and a script must not mix them.
int OnGroupScroll(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnGroupScroll>(L, kWorldClass, "OnGroupScroll");
}
int GroupScrollEnabled(lua_State* L) { return WorldTestOfDelta<&CScreenWorld::GroupScrollEnabled>(L, "GroupScrollEnabled"); }
int GetTopGroupItem(lua_State* L) { return WorldInteger<&CScreenWorld::GetTopGroupItem>(L, "GetTopGroupItem"); }
int StartGroundItems(lua_State* L) { return WorldPlain<&CScreenWorld::StartGroundItems>(L, "StartGroundItems"); }
int StopGroundItems(lua_State* L) { return WorldPlain<&CScreenWorld::StopGroundItems>(L, "StopGroundItems"); }
// After self a script passes index, pile and item name, in that order. With 2, 0 and a name, index
// is 2 and pile is 0; swapping the two reads would still compile, since both are integers.
int OnGroundButtonClick(lua_State* L) {
    CBindCall call(L, "OnGroundButtonClick");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t index = call.Integer();
    const int32_t pile = call.Integer();
    const char* item = call.Text();
    call.End();
    call.RequireSelf(self);
    // The resource name is built from the script's text only here, after RequireSelf, and lives as
    // a temporary until the method returns.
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
    // One boolean is all a script can choose. The other arguments of the screen's method are fixed
    // in the call below.
    const bool flag = call.Boolean();
    call.End();
    call.RequireSelf(self);
    // The flag goes in as the integer 1 or 0 because the first parameter carries the reason. A
    // script's true becomes TogglePauseGame(1, true, 0, true, 0), and its false changes only that
    // first value to 0.
    self->TogglePauseGame(flag ? 1 : 0, true, 0, true, 0);
    return 0;
}
int WorldCheckIfPaused(lua_State* L) {
    const bool paused = BindPlainSelf<CScreenWorld>(L, kWorldClass, "CheckIfPaused")->CheckIfPaused();
    lua_pushboolean(L, paused ? 1 : 0);
    return 1;
}
// A separate question from CheckIfPaused, answered by a different method of the screen, so one
// cannot stand in for the other in a menu script.
int WorldGetHardPaused(lua_State* L) {
    const bool paused = BindPlainSelf<CScreenWorld>(L, kWorldClass, "GetHardPaused")->GetHardPaused();
    lua_pushboolean(L, paused ? 1 : 0);
    return 1;
}

// ---- queries and commands of the world screen ----
template <bool (CScreenWorld::*Method)() const>
int WorldTest(lua_State* L, const char* name) {
    // No argument follows self, so WorldSelf can handle the whole call and no CBindCall is needed.
    lua_pushboolean(L, (WorldSelf(L, name)->*Method)() ? 1 : 0);
    return 1;
}

// The index is handed on exactly as read: there is no range check here and no shift between Lua's
// usual counting from 1 and C++ counting from 0. An index of 0 reaches the method as 0, so its
// limits are the method's business.
template <int32_t (CScreenWorld::*Method)(int) const>
int WorldIntegerAt(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushinteger(L, (self->*Method)(index));
    return 1;
}

int WorldCancelPendingAction(lua_State* L) { return WorldPlain<&CScreenWorld::CancelPendingAction>(L, "CancelPendingAction"); }
// The speaker comes before the message. Both are plain text to the binding, so a swapped pair
// raises no type error and simply shows the wrong way round.
int WorldDisplayText(lua_State* L) {
    CBindCall call(L, "DisplayText");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const char* speaker = call.Text();
    const char* message = call.Text();
    call.End();
    call.RequireSelf(self);
    // A script has no way to set the third argument; it is -1 for every call made through this
    // function.
    self->DisplayText(CTextString(speaker), CTextString(message), -1);
    return 0;
}
int WorldExitStartMenu(lua_State* L) { return WorldPlain<&CScreenWorld::ExitStartMenu>(L, "ExitStartMenu"); }
int WorldGenerateLocationMessage(lua_State* L) {
    CBindCall call(L, "GenerateLocationMessage");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t x = call.Integer();
    const int32_t y = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->GenerateLocationMessage(x, y);
    return 0;
}
int WorldGetCurrentTimeString(lua_State* L) {
    // The local copy keeps the characters alive until lua_pushstring has copied them into Lua's
    // own memory. Keeping only the c_str() pointer of a temporary would leave it dangling by the
    // next statement.
    const CTextString text = WorldSelf(L, "GetCurrentTimeString")->GetCurrentTimeString();
    lua_pushstring(L, text.c_str());
    return 1;
}
int WorldGetPickPartyCharacterId(lua_State* L) {
    return WorldIntegerAt<&CScreenWorld::GetPickPartyCharacterId>(L, "GetPickPartyCharacterId");
}
// Takes an index as WorldIntegerAt does but returns text, so it is written out. The portrait name
// is held in a local for the same reason as the time string above.
int WorldGetPickPartyPortrait(lua_State* L) {
    CBindCall call(L, "GetPickPartyPortrait");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    const CTextString portrait = self->GetPickPartyPortrait(index);
    lua_pushstring(L, portrait.c_str());
    return 1;
}
// Unlike GetPickPartyCharacterId this takes no index, since the method itself determines which
// character is meant.
int WorldGetPickPartyRemoveCharacterId(lua_State* L) {
    return WorldInteger<&CScreenWorld::GetPickPartyRemoveCharacterId>(L, "GetPickPartyRemoveCharacterId");
}
int WorldGetScrollLocked(lua_State* L) { return WorldTest<&CScreenWorld::GetScrollLocked>(L, "GetScrollLocked"); }
int WorldHighlightEnabled(lua_State* L) { return WorldTest<&CScreenWorld::HighlightEnabled>(L, "HighlightEnabled"); }
int WorldIsAutoZooming(lua_State* L) { return WorldTest<&CScreenWorld::IsAutoZooming>(L, "IsAutoZooming"); }
int WorldIsPickPartyDoneButtonClickable(lua_State* L) {
    return WorldTest<&CScreenWorld::IsPickPartyDoneButtonClickable>(L, "IsPickPartyDoneButtonClickable");
}
int WorldIsPickPartyRemoveButtonClickable(lua_State* L) {
    return WorldTest<&CScreenWorld::IsPickPartyRemoveButtonClickable>(L, "IsPickPartyRemoveButtonClickable");
}
// Follows the same steps as WorldTestOfDelta, but the integer is an index and not a scroll amount.
int WorldIsPickPartySpriteDead(lua_State* L) {
    CBindCall call(L, "IsPickPartySpriteDead");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, self->IsPickPartySpriteDead(index) ? 1 : 0);
    return 1;
}
int WorldLockScrollSelected(lua_State* L) { return WorldPlain<&CScreenWorld::LockScrollSelected>(L, "LockScrollSelected"); }
int WorldOnDeathLoad(lua_State* L) { return WorldPlain<&CScreenWorld::OnDeathLoad>(L, "OnDeathLoad"); }
int WorldOnDeathQuit(lua_State* L) { return WorldPlain<&CScreenWorld::OnDeathQuit>(L, "OnDeathQuit"); }
int WorldOnPickPartyDoneButtonClick(lua_State* L) {
    return WorldPlain<&CScreenWorld::OnPickPartyDoneButtonClick>(L, "OnPickPartyDoneButtonClick");
}
int WorldOnPickPartyPortraitButtonClick(lua_State* L) {
    return BindIntegerMethod<CScreenWorld, &CScreenWorld::OnPickPartyPortraitButtonClick>(L, kWorldClass,
                                                                                          "OnPickPartyPortraitButtonClick");
}
// The script's boolean is passed through unchanged, and nothing is returned, so a script learns
// nothing from this call about how the save went.
int WorldOnQuickSaveButtonClick(lua_State* L) {
    CBindCall call(L, "OnQuickSaveButtonClick");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const bool flag = call.Boolean();
    call.End();
    call.RequireSelf(self);
    self->OnQuickSaveButtonClick(flag);
    return 0;
}
int WorldOnSelectionButtonClick(lua_State* L) {
    return WorldPlain<&CScreenWorld::OnSelectionButtonClick>(L, "OnSelectionButtonClick");
}
int WorldRemoveCharacterFromParty(lua_State* L) {
    return WorldPlain<&CScreenWorld::RemoveCharacterFromParty>(L, "RemoveCharacterFromParty");
}
int WorldSelectedReadyToLevelUp(lua_State* L) {
    return WorldTest<&CScreenWorld::SelectedReadyToLevelUp>(L, "SelectedReadyToLevelUp");
}
int WorldSelectionModeEnabled(lua_State* L) { return WorldTest<&CScreenWorld::SelectionModeEnabled>(L, "SelectionModeEnabled"); }
// The setter to HighlightEnabled: a script reads the state with one and writes it with the other.
int WorldSetHighlightEnabled(lua_State* L) {
    CBindCall call(L, "SetHighlightEnabled");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const bool on = call.Boolean();
    call.End();
    call.RequireSelf(self);
    self->SetHighlightEnabled(on);
    return 0;
}
// Neither integer is checked here. Equal values, as in 3 and 3, or values out of range reach the
// method as they are.
int WorldSwapPortraits(lua_State* L) {
    CBindCall call(L, "SwapPortraits");
    CScreenWorld* self = call.Self<CScreenWorld>(kWorldClass);
    const int32_t first = call.Integer();
    const int32_t second = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->SwapPortraits(first, second);
    return 0;
}

// In the order the world menus' reference lists them.
constexpr SBindFunction kWorldFunctions[] = {
    {"CancelPendingAction", WorldCancelPendingAction},
    {"CheckIfPaused", WorldCheckIfPaused},
    {"ContainerScrollEnabled", ContainerScrollEnabled},
    {"DisplayText", WorldDisplayText},
    {"ExitStartMenu", WorldExitStartMenu},
    {"GenerateLocationMessage", WorldGenerateLocationMessage},
    {"GetCurrentTimeString", WorldGetCurrentTimeString},
    {"GetHardPaused", WorldGetHardPaused},
    {"GetInControlOfDialog", WorldGetInControlOfDialog},
    {"GetPickPartyCharacterId", WorldGetPickPartyCharacterId},
    {"GetPickPartyPortrait", WorldGetPickPartyPortrait},
    {"GetPickPartyRemoveCharacterId", WorldGetPickPartyRemoveCharacterId},
    {"GetScrollLocked", WorldGetScrollLocked},
    {"GetTopContainerItem", GetTopContainerItem},
    {"GetTopGroundItem", GetTopGroundItem},
    {"GetTopGroupItem", GetTopGroupItem},
    {"GroundScrollEnabled", GroundScrollEnabled},
    {"GroupScrollEnabled", GroupScrollEnabled},
    {"HighlightEnabled", WorldHighlightEnabled},
    {"IsAutoZooming", WorldIsAutoZooming},
    {"IsPickPartyDoneButtonClickable", WorldIsPickPartyDoneButtonClickable},
    {"IsPickPartyRemoveButtonClickable", WorldIsPickPartyRemoveButtonClickable},
    {"IsPickPartySpriteDead", WorldIsPickPartySpriteDead},
    {"LockScrollSelected", WorldLockScrollSelected},
    {"OnContainerButtonClick", OnContainerButtonClick},
    {"OnContainerScroll", OnContainerScroll},
    {"OnDeathLoad", WorldOnDeathLoad},
    {"OnDeathQuit", WorldOnDeathQuit},
    {"OnDialogReplyClick", WorldOnDialogReplyClick},
    {"OnGroundButtonClick", OnGroundButtonClick},
    {"OnGroundScroll", OnGroundScroll},
    {"OnGroupScroll", OnGroupScroll},
    {"OnPickPartyDoneButtonClick", WorldOnPickPartyDoneButtonClick},
    {"OnPickPartyPortraitButtonClick", WorldOnPickPartyPortraitButtonClick},
    {"OnQuickSaveButtonClick", WorldOnQuickSaveButtonClick},
    {"OnSelectionButtonClick", WorldOnSelectionButtonClick},
    {"RemoveCharacterFromParty", WorldRemoveCharacterFromParty},
    {"SelectedReadyToLevelUp", WorldSelectedReadyToLevelUp},
    {"SelectionModeEnabled", WorldSelectionModeEnabled},
    {"SetHighlightEnabled", WorldSetHighlightEnabled},
    {"StartDialogHistory", WorldStartDialogHistory},
    {"StartGroundItems", StartGroundItems},
    {"StepDialog", WorldStepDialog},
    {"StopContainer", StopContainer},
    {"StopDialogHistory", WorldStopDialogHistory},
    {"StopGroundItems", StopGroundItems},
    {"SwapPortraits", WorldSwapPortraits},
    {"TogglePauseGame", WorldTogglePauseGame},
};
// Adding or dropping a row stops the build until this number is changed too. It checks the count
// alone: a row that pairs a name with the wrong function still compiles, and so does a row whose
// name differs from the one given inside its function.
static_assert(std::size(kWorldFunctions) == 48);

}  // namespace

// Scripts can use the functions above only after this has run on their Lua state. A new function
// needs its row in the table; defining it is not enough.
void BindWorldScreenClass(lua_State* L) { BindAddClass(L, kWorldClass, "CVastelEngine", kWorldFunctions); }
// Gives a read-only view of the table without registering anything. The table has static storage,
// so the span stays valid for the whole run and the caller frees nothing.
std::span<const SBindFunction> WorldScreenFunctions() { return kWorldFunctions; }
