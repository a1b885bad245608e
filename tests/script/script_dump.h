/*
 * Turns compiled script records into plain text, so that a test can compare two scripts as strings
 * and a failure shows the records that differ. DumpScript goes through the blocks, and each level
 * below adds its own fields down to the object specifiers.
 */
#pragma once

#include <string>

#include "script/compiled_script.h"

namespace test {

// A compiled script's records as text, one block a line, in the form read_compiled_script.py
// prints: "B", the triggers, "|S<total>", then each response and its actions. An object is "*"
// when it is the any specifier.
inline std::string DumpObject(const CObjectSpecifier& o) {
    // The any specifier has an empty name, instance -1 and zeros in the other fields tested here;
    // a single differing field makes the full form appear.
    bool any = o.m_name.IsEmpty() && o.m_instanceID == -1;
    for (uint8_t v : {o.m_EA, o.m_general, o.m_race, o.m_class, o.m_specific, o.m_gender, o.m_alignment}) any = any && v == 0;
    for (uint8_t f : o.m_functions) any = any && f == 0;
    if (any) return "*";
    std::string s = "O(";
    int i = 0;
    for (uint8_t v : {o.m_EA, o.m_general, o.m_race, o.m_class, o.m_specific, o.m_gender, o.m_alignment})
        s += (i++ ? "." : "") + std::to_string(v);
    s += "/";
    for (int f = 0; f < CObjectSpecifier::kFunctionCount; ++f) s += (f ? "." : "") + std::to_string(o.m_functions[f]);
    s += "'" + std::string(o.m_name.c_str(), size_t(o.m_name.GetLength())) + "'#" + std::to_string(o.m_instanceID) + ")";
    return s;
}

// The bytes of a string, by its length.
inline std::string Text(const CTextString& t) { return std::string(t.c_str(), size_t(t.GetLength())); }

inline std::string DumpText(const CTextString& t) { return "'" + std::string(t.c_str(), size_t(t.GetLength())) + "'"; }

inline std::string DumpAction(const CScriptAction& a) {
    std::string s = "A" + std::to_string(a.m_actionID);
    for (const CObjectSpecifier* o : {&a.m_actorSpecifier, &a.m_targetSpecifier, &a.m_thirdSpecifier}) s += "," + DumpObject(*o);
    // The order of the numbers is part of the format: the point stands between the first and
    // second parameter.
    for (int32_t v : {a.m_parameter1, a.m_point.x, a.m_point.y, a.m_parameter2, a.m_parameter3}) s += "," + std::to_string(v);
    return s + "," + DumpText(a.m_text1) + "," + DumpText(a.m_text2);
}

inline std::string DumpTrigger(const CScriptTrigger& t) {
    std::string s = "T" + std::to_string(t.m_triggerID);
    for (int32_t v : {t.m_parameter1, t.m_flags, t.m_parameter2, t.m_parameter3}) s += "," + std::to_string(v);
    return s + "," + DumpText(t.m_text1) + "," + DumpText(t.m_text2) + "," + DumpObject(t.m_specifier);
}

inline std::string DumpBlock(const CScriptBlock& block) {
    std::string s = "B";
    for (const auto& t : block.m_condition.m_triggers) s += " " + DumpTrigger(*t);
    // The total is the stored field and not a sum over the responses, so a difference in the
    // stored value shows up.
    s += " |S" + std::to_string(block.m_responseSet.m_totalWeight);
    for (const auto& r : block.m_responseSet.m_responses) {
        s += " R" + std::to_string(r->m_weight);
        for (const auto& a : r->m_actions) s += " " + DumpAction(*a);
    }
    return s;
}

inline std::string DumpScript(const CCompiledScript& script) {
    std::string s;
    // The newline goes before a block, except the first, so the text has none at its end, and a
    // script without blocks gives an empty string.
    for (const auto& block : script.m_blocks) s += (s.empty() ? "" : "\n") + DumpBlock(*block);
    return s;
}

}  // namespace test
