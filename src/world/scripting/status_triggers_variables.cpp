// The status triggers that read script variables: by scope and name, the game's own, the object's
// locals, the death counters, the timer variables against the two clocks, and the script options;
// two of them write (a random value, the forced response).
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "core/types/random.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {
namespace {

constexpr size_t kVariableScopeLength = 6;
// A creature's death counter is its script name followed by this, the whole cut to a variable
// name's length.
constexpr std::string_view kDeathCounterSuffix = "_Dead_Kaputz";

// The scopes compare exactly, in upper case.
std::string UpperVariableText(const CTextString& text) {
    std::string out(text.c_str(), size_t(text.GetLength()));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

struct SVariableAddress {
    std::string m_scope;
    std::string m_name;
};

// The split name: T1 upper-cased, its first six characters the scope, the rest the name.
SVariableAddress SplitVariableName(const CScriptTrigger& t) {
    const std::string text = UpperVariableText(t.m_text1);
    if (text.size() <= kVariableScopeLength) return {text, std::string()};
    return {text.substr(0, kVariableScopeLength), text.substr(kVariableScopeLength)};
}

// The scope text T2 (upper-cased, cut to six) and the name T1.
SVariableAddress VariableOfScopeText(const CScriptTrigger& t) {
    return {UpperVariableText(t.m_text2).substr(0, kVariableScopeLength), UpperVariableText(t.m_text1)};
}

// The value, 0 for a missing variable; false when the scope has no table here (LOCALS of a
// non-creature, an area that is not loaded), which makes the row false whatever it compares.
bool ReadVariableOrZero(CGameScriptedObject& object, const SVariableAddress& address, int32_t& value) {
    CVariableHash* table = object.GetVariableTable(address.m_scope);
    if (table == nullptr) return false;
    const CVariableRecord* record = table->Find(address.m_name);
    value = record != nullptr ? record->m_nValue : 0;
    return true;
}

bool CompareVariableAt(const CStatusTriggerTerms& terms, const SVariableAddress& address, ECompare how) {
    int32_t value = 0;
    return ReadVariableOrZero(terms.Object(), address, value) && Compare(value, how, terms.Trigger().m_parameter1);
}

bool CompareSplitNameVariable(const CStatusTriggerTerms& terms, ECompare how) {
    return CompareVariableAt(terms, SplitVariableName(terms.Trigger()), how);
}

bool CompareGlobalNamedT1(const CStatusTriggerTerms& terms, ECompare how) {
    return CompareVariableAt(terms, {"GLOBAL", UpperVariableText(terms.Trigger().m_text1)}, how);
}

// T1's value against T2's, both in one scope.
bool CompareVariablePair(const CStatusTriggerTerms& terms, const char* scope, ECompare how) {
    const CScriptTrigger& t = terms.Trigger();
    int32_t first = 0, second = 0;
    return ReadVariableOrZero(terms.Object(), {scope, UpperVariableText(t.m_text1)}, first) &&
           ReadVariableOrZero(terms.Object(), {scope, UpperVariableText(t.m_text2)}, second) &&
           Compare(first, how, second);
}

// The scope is T2 as written, upper-cased: a full area name reaches its area.
bool VariableHasBitsOfP1(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    const CVariableRecord* record =
        LookUpScriptVariable(terms.Object(), UpperVariableText(t.m_text2), UpperVariableText(t.m_text1));
    return record != nullptr && (record->m_nValue & t.m_parameter1) != 0;
}

// The next response pick takes the response of this weight; 0 when anything is missing.
bool ForceResponseFromVariable(const CStatusTriggerTerms& terms) {
    const SVariableAddress address = VariableOfScopeText(terms.Trigger());
    const CVariableRecord* record = terms.Object().GetVariable(address.m_scope, address.m_name);
    terms.Object().m_forcedResponse = record != nullptr ? record->m_nValue : 0;
    return true;
}

// 0 to P1 into the game's table or a creature's own; any other scope sets nothing. The table
// upper-cases names as it stores them, so the name's own case does not matter.
bool SetRandomVariableUpToP1(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    const std::string scope = UpperVariableText(t.m_text2);
    if (scope != "GLOBAL" && scope != "LOCALS") return true;
    CVariableHash* table = terms.Object().GetVariableTable(scope);
    if (table == nullptr) return true;
    table->SetInt(std::string_view(t.m_text1.c_str(), size_t(t.m_text1.GetLength())),
                  RandomBelow(WrappingIncrement(t.m_parameter1)));
    return true;
}

// Cut before the table cleans it, so a long T1 keeps the first 32 characters of the joined name.
SVariableAddress DeathCounterOf(const CScriptTrigger& t) {
    std::string name = UpperVariableText(t.m_text1);
    name += kDeathCounterSuffix;
    if (name.size() > CVariableRecord::kNameSize) name.resize(CVariableRecord::kNameSize);
    return {"GLOBAL", name};
}

bool DeathCounterAtLeastOne(const CStatusTriggerTerms& terms) {
    const SVariableAddress address = DeathCounterOf(terms.Trigger());
    const CVariableRecord* record = terms.Object().GetVariable(address.m_scope, address.m_name);
    return record != nullptr && record->m_nValue >= 1;
}

bool CompareDeathCounter(const CStatusTriggerTerms& terms, ECompare how) {
    return CompareVariableAt(terms, DeathCounterOf(terms.Trigger()), how);
}

// A timer variable holds the clock value at which it runs out: v < t has expired, t < v still
// runs. Both unsigned, so -1 never runs out.
bool CompareTimerVariable(const CStatusTriggerTerms& terms, uint32_t now, ECompare how) {
    const SVariableAddress address = VariableOfScopeText(terms.Trigger());
    const CVariableRecord* record = terms.Object().GetVariable(address.m_scope, address.m_name);
    if (record == nullptr) return false;
    const uint32_t value = uint32_t(record->m_nValue);
    switch (how) {
        case ECompare::kEqual: return value == now;
        case ECompare::kLess: return value < now;
        case ECompare::kGreater: return value > now;
    }
    return false;
}

bool CompareWorldClockTimer(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = Game();
    return game != nullptr && CompareTimerVariable(terms, game->m_worldTimer.m_gameTime, how);
}

bool CompareRealTimeTimer(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = Game();
    return game != nullptr && CompareTimerVariable(terms, uint32_t(game->m_nRealTime), how);
}

bool ScriptOptionIsP1(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    return GetOptionInt("Script", t.m_text1.c_str(), 0) == t.m_parameter1;
}

}  // namespace

bool EvaluateVariableTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x400F: return CompareSplitNameVariable(terms, ECompare::kEqual);
        case 0x4034: return CompareSplitNameVariable(terms, ECompare::kGreater);
        case 0x4035: return CompareSplitNameVariable(terms, ECompare::kLess);
        case 0x40C6: return CompareGlobalNamedT1(terms, ECompare::kEqual);
        case 0x40C7: return CompareGlobalNamedT1(terms, ECompare::kGreater);
        case 0x40C8: return CompareGlobalNamedT1(terms, ECompare::kLess);
        case 0x4098: return CompareVariablePair(terms, "GLOBAL", ECompare::kEqual);
        case 0x4099: return CompareVariablePair(terms, "GLOBAL", ECompare::kGreater);
        case 0x409A: return CompareVariablePair(terms, "GLOBAL", ECompare::kLess);
        case 0x409B: return CompareVariablePair(terms, "LOCALS", ECompare::kEqual);
        case 0x409C: return CompareVariablePair(terms, "LOCALS", ECompare::kGreater);
        case 0x409D: return CompareVariablePair(terms, "LOCALS", ECompare::kLess);
        case 0x40F7: return VariableHasBitsOfP1(terms);
        case 0x40E5: return ForceResponseFromVariable(terms);
        case 0x4109: return SetRandomVariableUpToP1(terms);
        case 0x4051: return DeathCounterAtLeastOne(terms);
        case 0x4071: return CompareDeathCounter(terms, ECompare::kEqual);
        case 0x4072: return CompareDeathCounter(terms, ECompare::kGreater);
        case 0x4073: return CompareDeathCounter(terms, ECompare::kLess);
        case 0x403F: return CompareWorldClockTimer(terms, ECompare::kEqual);
        case 0x4040: return CompareWorldClockTimer(terms, ECompare::kLess);
        case 0x4041: return CompareWorldClockTimer(terms, ECompare::kGreater);
        case 0x40B5: return CompareRealTimeTimer(terms, ECompare::kEqual);
        case 0x40B6: return CompareRealTimeTimer(terms, ECompare::kLess);
        case 0x40B7: return CompareRealTimeTimer(terms, ECompare::kGreater);
        case 0x40ED: return ScriptOptionIsP1(terms);
        default: return false;
    }
}

}  // namespace status_triggers
