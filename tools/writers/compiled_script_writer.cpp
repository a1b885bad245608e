/*
 * Turns a script tree into text in one recursive walk from blocks down to object specifiers,
 * appending everything to a single string. An unwritable text only clears a flag and the walk
 * carries on. The flag is read once at the end, and the caller's string is replaced only if it
 * still holds.
 */
#include "writers/compiled_script_writer.h"

#include <string_view>
#include <utility>

#include "script/compiled_script.h"

namespace {

// Each token carries its line feed, so a text holding "DISC\n" is refused for its "SC\n", while
// "SCROLL" passes.
constexpr std::string_view kTokens[] = {"SC\n", "CR\n", "CO\n", "TR\n", "RS\n", "RE\n", "AC\n", "OB\n"};

bool Writable(const CTextString& text) {
    const std::string_view view(text.c_str(), size_t(text.GetLength()));
    if (view.find('"') != std::string_view::npos) return false;
    for (std::string_view token : kTokens)
        if (view.find(token) != std::string_view::npos) return false;
    return true;
}

class CWriter {
public:
    // Serves one script per writer: the output is never emptied and a cleared flag is never set
    // again.
    bool Script(const CCompiledScript& script) {
        Open("SC\n");
        for (const auto& block : script.m_blocks) Block(*block);
        m_out += "SC\n";
        return m_ok;
    }
    std::string m_out;

private:
    void Open(std::string_view token) { m_out += token; }
    // Widening to long long makes byte fields print as decimal numbers, not as characters.
    void Number(long long value, bool last = false) {
        m_out += std::to_string(value);
        m_out += last ? '\n' : ' ';
    }
    void Text(const CTextString& text, char after) {
        if (!Writable(text)) m_ok = false;
        m_out += '"';
        m_out.append(text.c_str(), size_t(text.GetLength()));
        m_out += '"';
        m_out += after;
    }
    // The last function number ends in a blank, so the name follows on the same line; its line
    // feed then puts the closing token on a line of its own.
    void Object(const CObjectSpecifier& o) {
        Open("OB\n");
        for (uint8_t value : {o.m_EA, o.m_general, o.m_race, o.m_class, o.m_specific, o.m_gender, o.m_alignment})
            Number(value);
        for (uint8_t function : o.m_functions) Number(function);
        Text(o.m_name, '\n');
        m_out += "OB\n";
    }
    void Trigger(const CScriptTrigger& t) {
        Open("TR\n");
        Number(t.m_triggerID);
        Number(t.m_parameter1);
        // The flags sit between the first and second parameters.
        Number(t.m_flags);
        Number(t.m_parameter2);
        Number(t.m_parameter3);
        Text(t.m_text1, ' ');
        Text(t.m_text2, '\n');
        Object(t.m_specifier);
        m_out += "TR\n";
    }
    void Action(const CScriptAction& a) {
        Open("AC\n");
        Number(a.m_actionID, true);
        Object(a.m_actorSpecifier);
        Object(a.m_targetSpecifier);
        Object(a.m_thirdSpecifier);
        // The point goes between the first two parameters: 5, point (10, 20), 0 and 0 give "5 10
        // 20 0 0 ", with the texts on the same line.
        for (long long value : {a.m_parameter1, a.m_point.x, a.m_point.y, a.m_parameter2, a.m_parameter3}) Number(value);
        Text(a.m_text1, ' ');
        Text(a.m_text2, '\n');
        m_out += "AC\n";
    }
    // An empty condition or response set still gets its opening and closing tokens.
    void Block(const CScriptBlock& block) {
        Open("CR\n");
        Open("CO\n");
        for (const auto& trigger : block.m_condition.m_triggers) Trigger(*trigger);
        m_out += "CO\n";
        Open("RS\n");
        for (const auto& response : block.m_responseSet.m_responses) {
            Open("RE\n");
            // The weight ends its line because a section token must follow, either an action's or
            // the closing one.
            Number(response->m_weight, true);
            for (const auto& action : response->m_actions) Action(*action);
            m_out += "RE\n";
        }
        m_out += "RS\n";
        m_out += "CR\n";
    }

    bool m_ok = true;
};

}  // namespace

bool WriteCompiledScript(const CCompiledScript& script, std::string& out) {
    CWriter writer;
    if (!writer.Script(script)) return false;
    out = std::move(writer.m_out);
    return true;
}
