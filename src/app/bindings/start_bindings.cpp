// The start screen as the script class CScreenStart.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/types/text_string.h"
#include "screens/front_end/screen_start.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Turns script calls on the start screen, mostly button clicks, into CScreenStart member calls.
// Three templates cover the common shapes: no argument, one boolean and one integer, with the
// member given as a template argument and nothing pushed back. Methods that take text or return a
// value are written out by hand. The wrappers are gathered in kStartFunctions, which
// BindStartScreenClass registers and StartScreenFunctions exposes.
constexpr const char* kStartClass = "CScreenStart";

// Fixes the screen type and class name in one place, so wrappers without extra arguments supply
// just their method name for the check.
CScreenStart* StartSelf(lua_State* L, const char* name) {
    return BindPlainSelf<CScreenStart>(L, kStartClass, name);
}

template <void (CScreenStart::*Method)()>
int Plain(lua_State* L, const char* name) {
    (StartSelf(L, name)->*Method)();
    // The return value of a Lua C function is its number of results, so 0 means the script gets
    // nothing back.
    return 0;
}

// Every argument is read and checked before anything with a destructor is made: a failed check
// leaves the function through the script's error jump.
template <void (CScreenStart::*Method)(bool)>
int WithBoolean(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenStart* self = call.Self<CScreenStart>(kStartClass);
    // Read into a local before End, so the member runs only after the argument list has been
    // checked as a whole.
    const bool flag = call.Boolean();
    call.End();
    // Must stay ahead of the member call, which dereferences self.
    call.RequireSelf(self);
    (self->*Method)(flag);
    return 0;
}

template <void (CScreenStart::*Method)(int)>
int WithInteger(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenStart* self = call.Self<CScreenStart>(kStartClass);
    // The value reaches the member unchanged; any limit on it is the screen's to keep.
    const int32_t value = call.Integer();
    call.End();
    call.RequireSelf(self);
    (self->*Method)(value);
    return 0;
}

// The member pointer selects what runs, and the string names the method for the check. The
// compiler does not compare them, so a copied line needs both changed.
int OnNewGameButtonClick(lua_State* L) { return Plain<&CScreenStart::OnNewGameButtonClick>(L, "OnNewGameButtonClick"); }
int OnLoadGameButtonClick(lua_State* L) { return Plain<&CScreenStart::OnLoadGameButtonClick>(L, "OnLoadGameButtonClick"); }
int OnTutorialButtonClick(lua_State* L) { return Plain<&CScreenStart::OnTutorialButtonClick>(L, "OnTutorialButtonClick"); }
int DismissChooseCampaignPopup(lua_State* L) {
    return Plain<&CScreenStart::DismissChooseCampaignPopup>(L, "DismissChooseCampaignPopup");
}
int OnCreatePartyButtonClick(lua_State* L) {
    return Plain<&CScreenStart::OnCreatePartyButtonClick>(L, "OnCreatePartyButtonClick");
}
int OnPreGenerateButtonClick(lua_State* L) {
    return Plain<&CScreenStart::OnPreGenerateButtonClick>(L, "OnPreGenerateButtonClick");
}
int OnPregenSelectButtonClick(lua_State* L) {
    return Plain<&CScreenStart::OnPregenSelectButtonClick>(L, "OnPregenSelectButtonClick");
}
// The wrapper carries a Start prefix, but its table entry and the name passed to the check do not;
// scripts call OnImportCharacterButtonClick.
int StartOnImportCharacterButtonClick(lua_State* L) {
    return Plain<&CScreenStart::OnImportCharacterButtonClick>(L, "OnImportCharacterButtonClick");
}
int OnMultiPlayerButtonClick(lua_State* L) {
    return Plain<&CScreenStart::OnMultiPlayerButtonClick>(L, "OnMultiPlayerButtonClick");
}
int OnOptionsButtonClick(lua_State* L) { return Plain<&CScreenStart::OnOptionsButtonClick>(L, "OnOptionsButtonClick"); }
int OnQuitButtonClick(lua_State* L) { return Plain<&CScreenStart::OnQuitButtonClick>(L, "OnQuitButtonClick"); }
// WithBoolean accepts only members of type void(bool), so passing one with another signature fails
// to compile instead of converting the argument silently.
int OnJovButtonClick(lua_State* L) { return WithBoolean<&CScreenStart::OnJovButtonClick>(L, "OnJovButtonClick"); }
int OnKXJButtonClick(lua_State* L) { return WithBoolean<&CScreenStart::OnKXJButtonClick>(L, "OnKXJButtonClick"); }
int OnZulButtonClick(lua_State* L) { return WithBoolean<&CScreenStart::OnZulButtonClick>(L, "OnZulButtonClick"); }
int SelectRenderOptions(lua_State* L) { return WithBoolean<&CScreenStart::SelectRenderOptions>(L, "SelectRenderOptions"); }
int SetEngineState(lua_State* L) { return WithInteger<&CScreenStart::SetEngineState>(L, "SetEngineState"); }

int OnCampaignButtonClick(lua_State* L) {
    CBindCall call(L, "OnCampaignButtonClick");
    CScreenStart* self = call.Self<CScreenStart>(kStartClass);
    // Text first, then the movie flag: the reads follow the order of the script's arguments.
    const char* name = call.Text();
    const bool playMovie = call.Boolean();
    call.End();
    call.RequireSelf(self);
    {
        // Made after RequireSelf, the last check, so no error jump from the checks can skip its
        // destructor. The inner block destroys it before the wrapper returns to Lua.
        const CTextString text(name);
        self->OnCampaignButtonClick(text, playMovie);
    }
    return 0;
}

int HasGameToContinue(lua_State* L) {
    CScreenStart* self = StartSelf(L, "HasGameToContinue");
    // The call through self picks the CScreenStart member, not this free function of the same
    // name, so there is no recursion.
    lua_pushboolean(L, self->HasGameToContinue() ? 1 : 0);
    return 1;
}

int OnContinueGame(lua_State* L) {
    CScreenStart* self = StartSelf(L, "OnContinueGame");
    // The one wrapper here with an On name that returns something: the script receives the
    // member's answer as a boolean.
    lua_pushboolean(L, self->OnContinueGame() ? 1 : 0);
    return 1;
}

int GetCampaign(lua_State* L) {
    // Pushed as a lua_Number, so the script receives the campaign as a number and not as a name.
    lua_pushnumber(L, StartSelf(L, "GetCampaign")->GetCampaign());
    return 1;
}

// Through the screen's engine-state virtual, as every screen's engine state is read.
int StartGetEngineState(lua_State* L) {
    // The script name is GetEngineState but the member called is GetScreenMode; searching the
    // screen class for the script name alone misses this link.
    lua_pushnumber(L, StartSelf(L, "GetEngineState")->GetScreenMode());
    return 1;
}

// In the order the class registers its methods.
constexpr SBindFunction kStartFunctions[] = {
    {"OnQuitButtonClick", OnQuitButtonClick},
    {"OnCreatePartyButtonClick", OnCreatePartyButtonClick},
    {"OnPregenSelectButtonClick", OnPregenSelectButtonClick},
    {"OnLoadGameButtonClick", OnLoadGameButtonClick},
    {"OnPreGenerateButtonClick", OnPreGenerateButtonClick},
    {"OnNewGameButtonClick", OnNewGameButtonClick},
    {"OnOptionsButtonClick", OnOptionsButtonClick},
    {"OnMultiPlayerButtonClick", OnMultiPlayerButtonClick},
    {"OnContinueGame", OnContinueGame},
    {"HasGameToContinue", HasGameToContinue},
    {"GetEngineState", StartGetEngineState},
    {"SetEngineState", SetEngineState},
    {"OnJovButtonClick", OnJovButtonClick},
    {"OnZulButtonClick", OnZulButtonClick},
    {"OnKXJButtonClick", OnKXJButtonClick},
    {"OnTutorialButtonClick", OnTutorialButtonClick},
    {"OnCampaignButtonClick", OnCampaignButtonClick},
    {"GetCampaign", GetCampaign},
    {"OnImportCharacterButtonClick", StartOnImportCharacterButtonClick},
    {"DismissChooseCampaignPopup", DismissChooseCampaignPopup},
    {"SelectRenderOptions", SelectRenderOptions},
};
// A new wrapper is unreachable from scripts until it has a table entry, and a new entry does not
// compile until this count is raised.
static_assert(std::size(kStartFunctions) == 21);

}  // namespace

void BindStartScreenClass(lua_State* L) { BindAddClass(L, kStartClass, "CVastelEngine", kStartFunctions); }
// Returns a view of the table that registration uses, so both see the same entries in the same
// order.
std::span<const SBindFunction> StartScreenFunctions() { return kStartFunctions; }
