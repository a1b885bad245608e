// The spell books as the script classes CScreenWizSpell and CScreenPriestSpell: each class's one
// registration. Every method checks its arguments, runs one operation of the book and pushes its
// answer.
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "resources/names/resource_name.h"
#include "screens/panels/screen_priest_spell.h"
#include "screens/panels/screen_wiz_spell.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"

namespace {

// Exposes the wizard and priest spell books to scripts as two classes. What both books offer,
// memorizing, unmemorizing and the current level, is written once as templates over the book type
// and instantiated for each class. The wizard book adds wrappers for erasing, sequencing,
// contingency and dispel actions, several of which share WizWithName to read a resource name. Each
// class has its own table and its own registration function.
constexpr const char* kWizClass = "CScreenWizSpell";
constexpr const char* kPriestClass = "CScreenPriestSpell";

// (level, index) -> boolean.
template <class TBook, bool (TBook::*Method)(int, int)>
int BookLevelIndex(lua_State* L, const char* className, const char* name) {
    // name only labels the call for the argument checks; the member that runs is the template
    // argument Method. The two are passed separately and must be kept in step at each
    // instantiation.
    CBindCall call(L, name);
    TBook* self = call.Self<TBook>(className);
    // Level is read before index, each into its own local, because the order of evaluation between
    // arguments of one call is not guaranteed.
    const int32_t level = call.Integer();
    const int32_t index = call.Integer();
    call.End();
    call.RequireSelf(self);
    // Method is a pointer to member, hence the ->* call. The boolean tells the script whether the
    // book accepted the request, as the member reports it.
    lua_pushboolean(L, (self->*Method)(level, index) ? 1 : 0);
    return 1;
}

template <class TBook>
int BookSetLevel(lua_State* L, const char* className) {
    CBindCall call(L, "SetSpellLevel");
    TBook* self = call.Self<TBook>(className);
    // The level is handed on as read, without a range test here.
    const int32_t level = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->SetSpellLevel(level);
    return 0;
}

template <class TBook>
int BookGetLevel(lua_State* L, const char* className) {
    // No CBindCall is needed because the method takes nothing beyond the object.
    lua_pushinteger(L, BindPlainSelf<TBook>(L, className, "GetSpellLevel")->GetSpellLevel());
    return 1;
}

// (resource name) -> the book and the name, read before anything is made.
CScreenWizSpell* WizWithName(lua_State* L, const char* name, CResourceName& out) {
    CBindCall call(L, name);
    CScreenWizSpell* self = call.Self<CScreenWizSpell>(kWizClass);
    const char* text = call.Text();
    call.End();
    // Must pass before self is returned, since callers dereference the result without testing it.
    call.RequireSelf(self);
    // The name leaves through out and the book through the return value, so one call gives the
    // caller both.
    out = CResourceName(text);
    return self;
}

int WizMemorizeSpell(lua_State* L) {
    // The explicit template arguments choose the book type and the member; the class name and
    // method name beside them must describe the same pair.
    return BookLevelIndex<CScreenWizSpell, &CScreenWizSpell::MemorizeSpell>(L, kWizClass, "MemorizeSpell");
}
int WizUnmemorizeSpell(lua_State* L) {
    return BookLevelIndex<CScreenWizSpell, &CScreenWizSpell::UnmemorizeSpell>(L, kWizClass, "UnmemorizeSpell");
}
int WizEraseKnownSpell(lua_State* L) {
    CResourceName spell;
    // The object expression is evaluated before the argument, so spell already holds the script's
    // name when EraseKnownSpell receives it.
    WizWithName(L, "EraseKnownSpell", spell)->EraseKnownSpell(spell);
    return 0;
}
int WizSetSpellLevel(lua_State* L) { return BookSetLevel<CScreenWizSpell>(L, kWizClass); }
int WizGetSpellLevel(lua_State* L) { return BookGetLevel<CScreenWizSpell>(L, kWizClass); }
int WizSequenceSpell(lua_State* L) {
    CResourceName spell;
    // Fills spell as a side effect, so this has to come before the SequenceSpell call that uses
    // it.
    CScreenWizSpell* self = WizWithName(L, "SequenceSpell", spell);
    lua_pushboolean(L, self->SequenceSpell(spell) ? 1 : 0);
    return 1;
}
int WizUnSequenceSpell(lua_State* L) {
    CResourceName spell;
    CScreenWizSpell* self = WizWithName(L, "UnSequenceSpell", spell);
    lua_pushboolean(L, self->UnSequenceSpell(spell) ? 1 : 0);
    return 1;
}
int WizCancelSequencingSpells(lua_State* L) {
    BindPlainSelf<CScreenWizSpell>(L, kWizClass, "CancelSequencingSpells")->CancelSequencingSpells();
    return 0;
}
int WizDoneSequencingSpells(lua_State* L) {
    BindPlainSelf<CScreenWizSpell>(L, kWizClass, "DoneSequencingSpells")->DoneSequencingSpells();
    return 0;
}
int WizSpellAllowedForContingency(lua_State* L) {
    CBindCall call(L, "SpellAllowedForContingency");
    CScreenWizSpell* self = call.Self<CScreenWizSpell>(kWizClass);
    const int32_t column = call.Integer();
    // Unlike the methods built on WizWithName, this one hands the text pointer straight to the
    // member and makes no CResourceName of its own.
    const char* name = call.Text();
    call.End();
    call.RequireSelf(self);
    lua_pushboolean(L, self->SpellAllowedForContingency(column, name) ? 1 : 0);
    return 1;
}
int WizOnDispellButtonClick(lua_State* L) {
    CBindCall call(L, "OnDispellButtonClick");
    CScreenWizSpell* self = call.Self<CScreenWizSpell>(kWizClass);
    const int32_t n = call.Integer();
    call.End();
    call.RequireSelf(self);
    self->OnDispellButtonClick(n);
    return 0;
}

int PriestMemorizeSpell(lua_State* L) {
    // Same template as the wizard book, instantiated with the priest type, so a change to
    // BookLevelIndex affects both classes.
    return BookLevelIndex<CScreenPriestSpell, &CScreenPriestSpell::MemorizeSpell>(L, kPriestClass, "MemorizeSpell");
}
int PriestUnmemorizeSpell(lua_State* L) {
    return BookLevelIndex<CScreenPriestSpell, &CScreenPriestSpell::UnmemorizeSpell>(L, kPriestClass,
                                                                                    "UnmemorizeSpell");
}
int PriestSetSpellLevel(lua_State* L) { return BookSetLevel<CScreenPriestSpell>(L, kPriestClass); }
int PriestGetSpellLevel(lua_State* L) { return BookGetLevel<CScreenPriestSpell>(L, kPriestClass); }

constexpr SBindFunction kWizFunctions[] = {
    {"CancelSequencingSpells", WizCancelSequencingSpells},
    {"DoneSequencingSpells", WizDoneSequencingSpells},
    {"EraseKnownSpell", WizEraseKnownSpell},
    {"GetSpellLevel", WizGetSpellLevel},
    {"MemorizeSpell", WizMemorizeSpell},
    {"OnDispellButtonClick", WizOnDispellButtonClick},
    {"SequenceSpell", WizSequenceSpell},
    {"SetSpellLevel", WizSetSpellLevel},
    {"SpellAllowedForContingency", WizSpellAllowedForContingency},
    {"UnSequenceSpell", WizUnSequenceSpell},
    {"UnmemorizeSpell", WizUnmemorizeSpell},
};
static_assert(std::size(kWizFunctions) == 11);

// These four script names also appear in the wizard table, so a script can use the same calls on
// either book for levels and memorizing.
constexpr SBindFunction kPriestFunctions[] = {
    {"GetSpellLevel", PriestGetSpellLevel},
    {"MemorizeSpell", PriestMemorizeSpell},
    {"SetSpellLevel", PriestSetSpellLevel},
    {"UnmemorizeSpell", PriestUnmemorizeSpell},
};
// The two sizes are asserted separately; a method added to both books means changing both counts.
static_assert(std::size(kPriestFunctions) == 4);

}  // namespace

void BindWizSpellScreenClass(lua_State* L) { BindAddClass(L, kWizClass, "CVastelEngine", kWizFunctions); }
void BindPriestSpellScreenClass(lua_State* L) { BindAddClass(L, kPriestClass, "CVastelEngine", kPriestFunctions); }
