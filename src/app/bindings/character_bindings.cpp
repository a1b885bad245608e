// The character record as the script class CScreenCharacter: the class's one registration. Each
// method checks its arguments, runs one operation of the record screen and pushes its answer.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "screens/panels/screen_character.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Shared by the registration at the end and by the object check in the wrappers. A script call
// enters a Record function, which checks object and arguments and only then runs the screen's
// method.
constexpr const char* kRecordClass = "CScreenCharacter";

// The parameter type admits only void methods that take no arguments and are not const, so a test
// listed as an action fails to compile.
template <void (CScreenCharacter::*Method)()>
int RecordAction(lua_State* L, const char* name) {
    (BindPlainSelf<CScreenCharacter>(L, kRecordClass, name)->*Method)();
    return 0;
}

template <bool (CScreenCharacter::*Method)() const>
int RecordTest(lua_State* L, const char* name) {
    // The object check runs inside this expression, before the push, so a refused call leaves no
    // answer on the stack.
    lua_pushboolean(L, (BindPlainSelf<CScreenCharacter>(L, kRecordClass, name)->*Method)() ? 1 : 0);
    return 1;
}

// One token gives the wrapper, the method and the name for the check:
// RECORD_ACTION(OnPlayButtonClick) defines RecordOnPlayButtonClick, which calls
// CScreenCharacter::OnPlayButtonClick.
#define RECORD_ACTION(Name) \
    int Record##Name(lua_State* L) { return RecordAction<&CScreenCharacter::Name>(L, #Name); }
#define RECORD_TEST(Name) \
    int Record##Name(lua_State* L) { return RecordTest<&CScreenCharacter::Name>(L, #Name); }

RECORD_ACTION(OnCustomizeButtonClick)
RECORD_ACTION(OnExportButtonClick)
RECORD_ACTION(OnReformPartyButtonClick)
RECORD_ACTION(OnDualClassButtonClick)
RECORD_ACTION(OnLevelUpButtonClick)
RECORD_TEST(IsReformPartyButtonClickable)

int RecordIsDoneButtonClickable(lua_State* L) {
    // RecordTest fits only methods without arguments, so this test reads its id itself.
    CBindCall call(L, "IsDoneButtonClickable");
    CScreenCharacter* self = call.Self<CScreenCharacter>(kRecordClass);
    const int32_t id = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, self->IsDoneButtonClickable(id) ? 1 : 0);
    return 1;
}

RECORD_TEST(IsLevelUpButtonClickable)
RECORD_TEST(IsDualClassButtonClickable)
RECORD_TEST(IsAppearanceButtonClickable)
RECORD_ACTION(OnAppearanceButtonClick)
RECORD_ACTION(OnSoundsButtonClick)
RECORD_ACTION(OnHairSkinButtonClick)
RECORD_ACTION(OnScriptButtonClick)
RECORD_ACTION(OnCusomizeBiographyButtonClick)
RECORD_ACTION(OnCancelButtonClick)
RECORD_ACTION(OnDoneButtonClick)
RECORD_ACTION(OnPlayButtonClick)

int RecordOnErrorButtonClick(lua_State* L) {
    CBindCall call(L, "OnErrorButtonClick");
    CScreenCharacter* self = call.Self<CScreenCharacter>(kRecordClass);
    const int32_t button = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->OnErrorButtonClick(button);
    return 0;
}

RECORD_TEST(IsInGame)

int RecordSetTempSmartScriptLocal(lua_State* L) {
    CBindCall call(L, "SetTempSmartScriptLocal");
    CScreenCharacter* self = call.Self<CScreenCharacter>(kRecordClass);
    // The reads follow the order of the script's arguments, index before value; swapping them
    // would look for the flag where the index stands.
    const int32_t index = call.Integer();
    const bool value = call.Boolean();
    call.End();
    call.RequireSelf(self);
    // Reached only when both arguments and the object have passed, so a refused call leaves the
    // stored value alone.
    self->SetTempSmartScriptLocal(index, value);
    return 0;
}

int RecordGetTempSmartScriptLocal(lua_State* L) {
    CBindCall call(L, "GetTempSmartScriptLocal");
    CScreenCharacter* self = call.Self<CScreenCharacter>(kRecordClass);
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, self->GetTempSmartScriptLocal(index) ? 1 : 0);
    return 1;
}

// Pairs a script name with the wrapper of the same name; an entry whose wrapper was never defined
// stops the build.
#define RECORD_ENTRY(Name) {#Name, Record##Name}
constexpr SBindFunction kRecordFunctions[] = {
    RECORD_ENTRY(OnCustomizeButtonClick),
    RECORD_ENTRY(OnExportButtonClick),
    RECORD_ENTRY(OnReformPartyButtonClick),
    RECORD_ENTRY(OnDualClassButtonClick),
    RECORD_ENTRY(OnLevelUpButtonClick),
    RECORD_ENTRY(IsReformPartyButtonClickable),
    RECORD_ENTRY(IsDoneButtonClickable),
    RECORD_ENTRY(IsLevelUpButtonClickable),
    RECORD_ENTRY(IsDualClassButtonClickable),
    RECORD_ENTRY(IsAppearanceButtonClickable),
    RECORD_ENTRY(OnAppearanceButtonClick),
    RECORD_ENTRY(OnSoundsButtonClick),
    RECORD_ENTRY(OnHairSkinButtonClick),
    RECORD_ENTRY(OnScriptButtonClick),
    RECORD_ENTRY(OnCusomizeBiographyButtonClick),
    RECORD_ENTRY(OnCancelButtonClick),
    RECORD_ENTRY(OnDoneButtonClick),
    RECORD_ENTRY(OnPlayButtonClick),
    RECORD_ENTRY(OnErrorButtonClick),
    RECORD_ENTRY(IsInGame),
    RECORD_ENTRY(SetTempSmartScriptLocal),
    RECORD_ENTRY(GetTempSmartScriptLocal),
};
// Adding or dropping an entry means changing this count too, or the build stops.
static_assert(std::size(kRecordFunctions) == 22);

}  // namespace

void BindCharacterScreenClass(lua_State* L) { BindAddClass(L, kRecordClass, "CVastelEngine", kRecordFunctions); }
// The span points into the constexpr table, which lives as long as the program, so a caller may
// keep it.
std::span<const SBindFunction> CharacterScreenFunctions() { return kRecordFunctions; }
