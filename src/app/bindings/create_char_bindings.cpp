// The character generation screen as the script class CScreenCreateChar.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/types/text_string.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Used for the registration and for the object check in the wrappers. The wrappers differ only in
// the arguments they read and the result they push, so a new method usually needs one of the
// templates below and a line in kFunctions.
constexpr const char* kClass = "CScreenCreateChar";

// Fetches the object for methods without arguments. Wrappers that read arguments use CBindCall
// instead, because there the object is demanded only after the arguments have passed.
CScreenCreateChar* CreateCharSelf(lua_State* L, const char* name) {
    return BindPlainSelf<CScreenCreateChar>(L, kClass, name);
}

// A method with one integer argument and no result.
template <void (CScreenCreateChar::*Method)(int)>
int IntegerMethod(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenCreateChar* self = call.Self<CScreenCreateChar>(kClass);
    const int32_t value = call.Integer();
    call.End();
    // Reading, End and RequireSelf come before the screen is touched, so a call that fails a check
    // changes nothing.
    call.RequireSelf(self);
    (self->*Method)(value);
    // The count of results: with 0 a script that assigns the call gets nil.
    return 0;
}

// Takes only void methods without arguments; a method that answers something does not match the
// parameter type and would not compile here.
template <void (CScreenCreateChar::*Method)()>
int PlainMethod(lua_State* L, const char* name) {
    (CreateCharSelf(L, name)->*Method)();
    return 0;
}

// For const queries only. A pointer to a const method and one to a non-const method are different
// types that do not convert, hence the separate template for the others.
template <bool (CScreenCreateChar::*Method)() const>
int BooleanQuery(lua_State* L, const char* name) {
    lua_pushboolean(L, (CreateCharSelf(L, name)->*Method)() ? 1 : 0);
    return 1;
}

// Same result as BooleanQuery, but the method is free to change the screen while it answers, so
// calling it from a script need not be a pure read.
template <bool (CScreenCreateChar::*Method)()>
int MutableBooleanQuery(lua_State* L, const char* name) {
    lua_pushboolean(L, (CreateCharSelf(L, name)->*Method)() ? 1 : 0);
    return 1;
}

// The abilities' plus and minus: an index and a boolean.
int OnAbilityPlusMinusButtonClick(lua_State* L) {
    // The same steps as IntegerBooleanMethod, written out: a script's (2, true) arrives as ability
    // 2 with plus set, and (2, false) as the minus for the same ability.
    CBindCall call(L, "OnAbilityPlusMinusButtonClick");
    CScreenCreateChar* self = call.Self<CScreenCreateChar>(kClass);
    const int32_t ability = call.Integer();
    const bool plus = call.Boolean();
    call.End();
    call.RequireSelf(self);
    self->OnAbilityPlusMinusButtonClick(ability, plus);
    return 0;
}

// An index and a delta.
template <void (CScreenCreateChar::*Method)(int, int)>
int TwoIntegerMethod(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenCreateChar* self = call.Self<CScreenCreateChar>(kClass);
    // Two statements fix the order of the reads. Placed directly in the method call's argument
    // list, they could run in either order and swap index and delta.
    const int32_t index = call.Integer();
    const int32_t delta = call.Integer();
    call.End();
    call.RequireSelf(self);
    (self->*Method)(index, delta);
    return 0;
}

// A number and a boolean.
template <void (CScreenCreateChar::*Method)(int, bool)>
int IntegerBooleanMethod(lua_State* L, const char* name) {
    CBindCall call(L, name);
    CScreenCreateChar* self = call.Self<CScreenCreateChar>(kClass);
    // The number is read first and the flag second, matching both the script's argument order and
    // the method's own parameters.
    const int32_t value = call.Integer();
    const bool flag = call.Boolean();
    call.End();
    call.RequireSelf(self);
    (self->*Method)(value, flag);
    return 0;
}

int OnProficiencyPlusMinusButtonClick(lua_State* L) {
    // The template argument decides which method runs; the string is only the name given to the
    // checks, so the compiler will not notice if the two differ.
    return IntegerBooleanMethod<&CScreenCreateChar::OnProficiencyPlusMinusButtonClick>(
        L, "OnProficiencyPlusMinusButtonClick");
}
int OnThiefSkillPlusMinusButtonClick(lua_State* L) {
    return IntegerBooleanMethod<&CScreenCreateChar::OnThiefSkillPlusMinusButtonClick>(
        L, "OnThiefSkillPlusMinusButtonClick");
}
int OnMemorizeMageSpellButtonClick(lua_State* L) {
    // Both numbers are signed 32-bit values, so a script's (3, -1) arrives as index 3 and delta
    // -1.
    return TwoIntegerMethod<&CScreenCreateChar::OnMemorizeMageSpellButtonClick>(L, "OnMemorizeMageSpellButtonClick");
}
int OnMemorizePriestSpellButtonClick(lua_State* L) {
    return TwoIntegerMethod<&CScreenCreateChar::OnMemorizePriestSpellButtonClick>(L,
                                                                                  "OnMemorizePriestSpellButtonClick");
}
int OnHLAButtonClick(lua_State* L) {
    // Goes through the same two-integer path as the spell buttons, so the second number must be
    // given here as well.
    return TwoIntegerMethod<&CScreenCreateChar::OnHLAButtonClick>(L, "OnHLAButtonClick");
}

// The large portrait: the binding asks for the letter "L".
int GetCurrentPortrait(lua_State* L) {
    // The object is checked before the string exists: a failed check leaves by the error jump,
    // which may skip destructors.
    CScreenCreateChar* self = CreateCharSelf(L, "GetCurrentPortrait");
    {
        // The inner block ends the string's life before the wrapper returns to Lua.
        const CTextString name = self->GetCurrentPortrait('L');
        // Lua makes its own copy of the characters, so the name may be destroyed at the closing
        // brace.
        lua_pushstring(L, name.c_str());
    }
    return 1;
}

int IsDoneButtonClickable(lua_State* L) {
    // The cast spells out the wanted signature, no arguments and not const, which picks that
    // overload should the name have several.
    return MutableBooleanQuery<static_cast<bool (CScreenCreateChar::*)()>(&CScreenCreateChar::IsDoneButtonClickable)>(
        L, "IsDoneButtonClickable");
}

// From one token come the wrapper's name, the method pointer and the name for the check. The
// wrapper is a free function in this namespace, so it can bear the method's own name without
// clashing with the class.
#define VEL_PLAIN(Name) \
    int Name(lua_State* L) { return PlainMethod<&CScreenCreateChar::Name>(L, #Name); }
// For void methods with one int; the integer check of IntegerMethod applies to each name listed
// with it.
#define VEL_INTEGER(Name) \
    int Name(lua_State* L) { return IntegerMethod<&CScreenCreateChar::Name>(L, #Name); }
// Works for const queries only; the two non-const ones, IsDoneButtonClickable and
// IsThiefSkillPlusMinusButtonClickable, are written out by hand.
#define VEL_BOOLEAN(Name) \
    int Name(lua_State* L) { return BooleanQuery<&CScreenCreateChar::Name>(L, #Name); }

// These lines only define wrappers. A script can call one once kFunctions lists it too, so a new
// method needs both.
VEL_PLAIN(OnMenuButtonClick)
VEL_PLAIN(OnMainBackButtonClick)
VEL_PLAIN(OnMainCancelButtonClick)
VEL_BOOLEAN(IsChargenComplete)
VEL_BOOLEAN(IsMainBackButtonClickable)
VEL_INTEGER(SetCurrentStep)
VEL_INTEGER(OnGenderSelectButtonClick)
VEL_INTEGER(OnRaceSelectButtonClick)
VEL_INTEGER(OnClassSelectButtonClick)
VEL_INTEGER(OnKitSelectButtonClick)
VEL_INTEGER(OnAlignmentSelectButtonClick)
VEL_INTEGER(OnRacialEnemySelectButtonClick)
VEL_PLAIN(OnAdvancedButtonClick)
VEL_BOOLEAN(IsAdvancedButtonClickable)
VEL_PLAIN(OnDoneButtonClick)
VEL_PLAIN(OnCancelButtonClick)
VEL_PLAIN(OnAbilityReRollButtonClick)
VEL_PLAIN(OnAbilityStoreButtonClick)
VEL_PLAIN(OnAbilityRecallButtonClick)
VEL_BOOLEAN(IsAbilityRecallButtonClickable)
VEL_PLAIN(OnCheatyMcCheaterson)
VEL_INTEGER(AcceptCharacter)
VEL_PLAIN(OnPrerollCancelButtonClick)
VEL_INTEGER(SetAbilityHelpInfo)
VEL_INTEGER(OnLearnMageSpellButtonClick)
VEL_INTEGER(OnPrerollCharacterPick)
VEL_PLAIN(OnPlayButtonClick)
VEL_PLAIN(OnBiographyButtonClick)
VEL_PLAIN(OnImportCharacterButtonClick)
VEL_PLAIN(OnImportSaveButtonClick)
VEL_PLAIN(OnImportCharacterFileButtonClick)
VEL_INTEGER(OnCharacterExportItemSelect)
VEL_INTEGER(OnSoundItemSelect)
VEL_PLAIN(IncCurrentPortrait)
VEL_PLAIN(DecCurrentPortrait)
VEL_BOOLEAN(HasMoreMageLevels)
VEL_BOOLEAN(IsHighLevelAbilitiesButtonClickable)
VEL_PLAIN(OnHighLevelAbilitiesButtonClick)
#undef VEL_PLAIN
#undef VEL_INTEGER
#undef VEL_BOOLEAN

// The engine state is the screen base's mode.
int GetEngineState(lua_State* L) {
    // The script name and the method differ here: a script asks GetEngineState and gets the value
    // of GetScreenMode.
    lua_pushnumber(L, CreateCharSelf(L, "GetEngineState")->GetScreenMode());
    return 1;
}

int GetCurrentStep(lua_State* L) {
    // The value goes out as a plain Lua number, so scripts compare it with numbers and not with
    // names of steps.
    lua_pushnumber(L, CreateCharSelf(L, "GetCurrentStep")->GetCurrentStep());
    return 1;
}

int GetImportState(lua_State* L) {
    lua_pushnumber(L, CreateCharSelf(L, "GetImportState")->GetImportState());
    return 1;
}

int IsThiefSkillPlusMinusButtonClickable(lua_State* L) {
    // Uses the non-const template because the method is not const; BooleanQuery would reject it.
    return MutableBooleanQuery<&CScreenCreateChar::IsThiefSkillPlusMinusButtonClickable>(
        L, "IsThiefSkillPlusMinusButtonClickable");
}

// In the order the class registers its methods.
constexpr SBindFunction kFunctions[] = {
    {"OnMenuButtonClick", OnMenuButtonClick},
    {"OnDoneButtonClick", OnDoneButtonClick},
    {"OnMainBackButtonClick", OnMainBackButtonClick},
    {"OnMainCancelButtonClick", OnMainCancelButtonClick},
    {"OnCancelButtonClick", OnCancelButtonClick},
    {"GetEngineState", GetEngineState},
    {"IsDoneButtonClickable", IsDoneButtonClickable},
    {"IsChargenComplete", IsChargenComplete},
    {"IsMainBackButtonClickable", IsMainBackButtonClickable},
    {"AcceptCharacter", AcceptCharacter},
    {"GetCurrentStep", GetCurrentStep},
    {"SetCurrentStep", SetCurrentStep},
    {"OnGenderSelectButtonClick", OnGenderSelectButtonClick},
    {"OnRaceSelectButtonClick", OnRaceSelectButtonClick},
    {"OnClassSelectButtonClick", OnClassSelectButtonClick},
    {"OnKitSelectButtonClick", OnKitSelectButtonClick},
    {"OnAlignmentSelectButtonClick", OnAlignmentSelectButtonClick},
    {"OnRacialEnemySelectButtonClick", OnRacialEnemySelectButtonClick},
    {"OnMemorizeMageSpellButtonClick", OnMemorizeMageSpellButtonClick},
    {"OnLearnMageSpellButtonClick", OnLearnMageSpellButtonClick},
    {"OnMemorizePriestSpellButtonClick", OnMemorizePriestSpellButtonClick},
    {"OnPrerollCharacterPick", OnPrerollCharacterPick},
    {"OnPrerollCancelButtonClick", OnPrerollCancelButtonClick},
    {"OnPlayButtonClick", OnPlayButtonClick},
    {"OnAdvancedButtonClick", OnAdvancedButtonClick},
    {"IsAdvancedButtonClickable", IsAdvancedButtonClickable},
    {"OnBiographyButtonClick", OnBiographyButtonClick},
    {"OnImportCharacterButtonClick", OnImportCharacterButtonClick},
    {"OnImportSaveButtonClick", OnImportSaveButtonClick},
    {"OnImportCharacterFileButtonClick", OnImportCharacterFileButtonClick},
    {"OnCharacterExportItemSelect", OnCharacterExportItemSelect},
    {"OnCheatyMcCheaterson", OnCheatyMcCheaterson},
    {"OnHLAButtonClick", OnHLAButtonClick},
    {"OnSoundItemSelect", OnSoundItemSelect},
    {"IncCurrentPortrait", IncCurrentPortrait},
    {"DecCurrentPortrait", DecCurrentPortrait},
    {"GetCurrentPortrait", GetCurrentPortrait},
    {"OnAbilityReRollButtonClick", OnAbilityReRollButtonClick},
    {"OnAbilityStoreButtonClick", OnAbilityStoreButtonClick},
    {"OnAbilityRecallButtonClick", OnAbilityRecallButtonClick},
    {"IsAbilityRecallButtonClickable", IsAbilityRecallButtonClickable},
    {"OnAbilityPlusMinusButtonClick", OnAbilityPlusMinusButtonClick},
    {"SetAbilityHelpInfo", SetAbilityHelpInfo},
    {"OnProficiencyPlusMinusButtonClick", OnProficiencyPlusMinusButtonClick},
    {"IsThiefSkillPlusMinusButtonClickable", IsThiefSkillPlusMinusButtonClickable},
    {"OnThiefSkillPlusMinusButtonClick", OnThiefSkillPlusMinusButtonClick},
    {"HasMoreMageLevels", HasMoreMageLevels},
    {"IsHighLevelAbilitiesButtonClickable", IsHighLevelAbilitiesButtonClickable},
    {"OnHighLevelAbilitiesButtonClick", OnHighLevelAbilitiesButtonClick},
    {"GetImportState", GetImportState},
};
// Guards against a line lost or added by accident: the count has to be changed together with the
// table.
static_assert(std::size(kFunctions) == 50);

}  // namespace

void BindCreateCharClass(lua_State* L) { BindAddClass(L, kClass, "CVastelEngine", kFunctions); }
// Gives out a view of the same table the registration uses, so both see the same entries in the
// same order. The table is constexpr and outlives the view.
std::span<const SBindFunction> CreateCharFunctions() { return kFunctions; }
