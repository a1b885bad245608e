// Trigger and action statements: the parameter text is cut into fields by commas and each field
// goes where the layout of the entry's signature puts it.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_text.h"

namespace {

// Turns one trigger or action statement into a CScriptTrigger or CScriptAction. Both parsers split
// the statement at its first opening bracket, look up the id and signature by name, and let
// ClassifySignature pick the layout number whose case moves fields into members. ParseAction
// returns its result and calls itself for an action nested in layout 10, while ParseTrigger hands
// its result to m_condition and returns only 1 or -1. They treat the closing bracket differently:
// ParseAction cuts it off before any field is read, ParseTrigger leaves it on the text and strips
// it field by field. Fields are views into the statement, so its text must outlive the parse.
std::string_view WithoutLast(std::string_view s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

// Field k (from 1) of the parameter text: between the (k-1)-th and the k-th comma. Nothing protects
// a comma, not even quotes or parentheses.
std::string_view Field(std::string_view text, int k) {
    // Each pass drops one leading field, so for "a,b,c" and k = 3 two passes leave "c". Running
    // out of commas gives an empty view, which means callers cannot tell an absent field from an
    // empty one.
    for (int i = 1; i < k; ++i) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) return {};
        text.remove_prefix(comma + 1);
    }
    return TextBeforeCharacter(text, ',');
}

// The parameter text from the start of field k to its end, further commas included.
std::string_view FieldsFrom(std::string_view text, int k) {
    // Unlike Field, the tail is not cut: "1,2,3" with k = 2 gives "2,3". Layout 10 depends on this
    // to keep the commas of its inner action.
    for (int i = 1; i < k; ++i) {
        const size_t comma = text.find(',');
        if (comma == std::string_view::npos) return {};
        text.remove_prefix(comma + 1);
    }
    return text;
}

// A value read from a field that runs to the end of the text stops at the next comma, so that a
// named value followed by further fields is found by its name rather than read as 0; a number reads
// the same either way.
std::string_view ValueText(std::string_view x) { return TextBeforeCharacter(x, ','); }

// The text after the first character up to the next double quote: a quoted text's contents.
std::string_view Str(std::string_view x) { return x.empty() ? x : TextBeforeCharacter(x.substr(1), '"'); }

// The area goes in front although it comes second in the statement: the fields "Door" and "AR01",
// both quoted, become AR01Door.
CTextString AreaName(std::string_view name, std::string_view area) {
    return ToText(std::string(Str(area)) + std::string(Str(name)));
}

// The double-quoted texts at the start of a parameter text, each found after the comma that ends
// the one before; start[k] is where text k begins.
struct SQuotedScan {
    // Count must not exceed 3, the size of the arrays. The first character is skipped as the
    // opening quote. For "ab","cd",[X] text 0 is ab; the scan then passes the next comma and the
    // next quote, so text 1 is cd and After(1) is [X].
    SQuotedScan(std::string_view parameters, int count) {
        std::string_view start = parameters.empty() ? parameters : parameters.substr(1);
        for (int k = 0; k < count; ++k) {
            if (k > 0) start = TextAfterCharacter(TextAfterCharacter(start, ','), '"');
            m_start[k] = start;
            m_text[k] = TextBeforeCharacter(start, '"');
        }
    }
    // The object text after text k (from 0).
    std::string_view After(int k) const { return TextAfterCharacter(m_start[k], ','); }

    // Views into the parameter text, valid only while that text lives. Entries from count onwards
    // stay empty.
    std::string_view m_start[3];
    std::string_view m_text[3];
};

// Layouts 29 and 30 store the second text in six columns, then the first.
CTextString SixColumnsThen(std::string_view six, std::string_view rest) {
    // Padding and cutting keep the second part at a fixed column: "AR01" and "Gold" give AR01, two
    // spaces, Gold, while a text longer than six characters loses its tail.
    std::string columns(six.substr(0, 6));
    columns.resize(6, ' ');
    return ToText(columns + std::string(rest));
}

// Returned when layout 28 or 29 has no object text or layout 39 has an empty first field. Unlike
// the bare action used for other missing fields, it does not keep the id that was looked up.
CScriptAction InvalidAction() {
    CScriptAction action;
    action.m_actionID = -1;
    action.m_point = {-1, -1};
    action.m_parameter1 = 0;
    action.m_parameter2 = -1;
    return action;
}

// The comma check shared by both statement kinds.
void CheckCommas(CScriptCompiler& compiler, std::string_view statement, int count) {
    // A count of -1 turns the check off. Layout 10 needs that, because the commas of its inner
    // action are counted in the same text.
    if (count == -1) return;
    // Counts commas in the whole statement, quoted ones included, and expects one fewer than the
    // parameters: a count of 3 wants two commas, a count of 0 none. Both outcomes only report, and
    // parsing goes on.
    const int commas = int(std::count(statement.begin(), statement.end(), ','));
    if ((count > 0 && commas > count - 1) || (count == 0 && commas != 0))
        compiler.ReportError("Warning: Too many parameters:" + std::string(statement));
    else if (count > 0 && commas < count - 1)
        compiler.ReportError("Warning: Too few parameters:" + std::string(statement));
}

}  // namespace

// There are three kinds of failed result: a default action when the name is empty or its id
// negative, an action with only its id when parameters are missing or the layout is -1, and
// InvalidAction for layouts 28, 29 and 39. Callers get an action in every case, so success has to
// be judged from its contents.
CScriptAction CScriptCompiler::ParseAction(std::string_view s) {
    // Without a bracket the whole statement becomes the name. If that still finds an id, the check
    // for text after the bracket ends the parse.
    const std::string_view name = TextBeforeCharacter(s, '(');
    if (name.empty()) {
        ReportError("Invalid action: No Opening bracket '('");
        return CScriptAction();
    }
    const int16_t id = LookupAction(name);
    const CTextString signatureText = GetSignature(m_actionIds, name);
    // The view points into signatureText, which must therefore stay alive until the last integer
    // call below.
    const std::string_view signature(signatureText.c_str(), size_t(signatureText.GetLength()));
    if (id < 0) return CScriptAction();
    // Holds the id and nothing else. It is both the starting value of the result and what is
    // returned when a required field is empty.
    CScriptAction bare;
    bare.m_actionID = id;
    const std::string_view rest = TextAfterCharacter(s, '(');
    if (rest.empty()) {
        ReportError("Invalid action: Nothing after opening bracket '('");
        return bare;
    }
    // Drops the last character without looking at it, as the closing bracket is expected there. An
    // empty parameter list passes the check above, since its rest is ")", and gives empty params
    // here.
    const std::string_view params = WithoutLast(rest);

    CSignatureLayout layout = ClassifySignature(signature);
    // The signature alone gives these two ids layout 18, which keeps two separate texts. Layout 38
    // joins them as area and name in m_text1 instead. The expected parameter count stays 2.
    if (layout.m_layout == 18 && (id == 297 || id == 403)) layout.m_layout = 38;
    CheckCommas(*this, s, layout.m_count);
    if (layout.m_layout == -1) {
        ReportError("Unknown Action:" + std::string(name));
        return bare;
    }

    const auto p = [&](int k) { return Field(params, k); };
    const auto from = [&](int k) { return FieldsFrom(params, k); };
    // k is the parameter's position in the signature, not the number of the member being filled.
    // It selects the list in which a named value is looked up: a parameter written I:Mode*Modes
    // gives the list name Modes.
    const auto integer = [&](std::string_view x, int k) {
        return ResolveInteger(ValueText(x), ParameterListName(GetSignatureParameter(signature, k)));
    };
    // A required field that is empty drops everything the layout read; a reported one only warns.
    bool missing = false;
    // Only the first empty field is reported. After that each call returns false without a
    // message, and the cases leave the switch before filling anything.
    const auto need = [&](std::string_view x) {
        if (!missing && x.empty()) {
            ReportError("Too few Parameters");
            missing = true;
        }
        return !missing;
    };
    const auto warn = [&](std::string_view x, std::string_view message) {
        if (x.empty()) ReportError(message);
    };
    const auto warnNames = [&]() {
        warn(p(1), "Must specify first name");
        warn(p(2), "Must specify second name");
    };

    // Members that a layout does not fill keep their default values.
    CScriptAction a = bare;
    switch (layout.m_layout) {
    case 1: a.m_point = ParsePoint(params); break;
    // Only the point is required; an empty value still goes to ResolveInteger.
    case 2:
        if (!need(p(1))) break;
        a.m_point = ParsePoint(p(1));
        a.m_parameter1 = integer(from(2), 2);
        break;
    case 3:
        if (!need(p(1)) || !need(p(2)) || !need(p(3))) break;
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_parameter1 = integer(p(2), 2);
        a.m_thirdSpecifier = ParseObject(p(3));
        break;
    case 4: a.m_targetSpecifier = ParseObject(params); break;
    case 5: break;
    case 6: a.m_parameter1 = integer(params, 1); break;
    case 7:
        if (!need(p(1)) || !need(from(2))) break;
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_point = ParsePoint(from(2));
        break;
    case 8:
        if (!need(p(1)) || !need(from(2))) break;
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_thirdSpecifier = ParseObject(from(2));
        break;
    case 9:
        if (!need(p(1)) || !need(from(2))) break;
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_parameter1 = integer(from(2), 2);
        break;
    // The text from field 2 on is a complete statement: [X],Foo(1,2) passes on Foo(1,2), whose own
    // closing bracket is still there because only the outer one was removed.
    case 10: {
        if (!need(p(1)) || !need(from(2))) break;
        // The inner statement is the action; the outer one only names who performs it.
        if (!EnterNesting(m_actionDepth)) {
            a = CScriptAction();
        } else {
            a = ParseAction(from(2));
            // Pairs with a successful EnterNesting. The refused branch must not decrement, or the
            // depth would drift.
            --m_actionDepth;
        }
        // Has to come after the inner parse, which replaces the whole of a. With several levels of
        // nesting the outermost actor is the one that stays, since each level writes its own last.
        a.m_actorSpecifier = ParseObject(p(1));
        break;
    }
    // Reads the whole parameter text and not field 1, so a comma inside the quotes stays in the
    // text, though the comma check still warns about it.
    case 11: a.m_text1 = ToText(Str(params)); break;
    case 12:
        warn(p(1), "Must specify file name");
        a.m_text1 = ToText(Str(p(1)));
        a.m_parameter1 = integer(from(2), 2);
        break;
    // Name/area signatures put both texts into m_text1: "Door","AR01",2 gives AR01Door and
    // m_parameter1 = 2. Layout 34 has the same letters but keeps the two texts apart.
    case 13:
        warnNames();
        a.m_text1 = AreaName(p(1), p(2));
        a.m_parameter1 = integer(from(3), 3);
        break;
    case 34:
        warnNames();
        a.m_text1 = ToText(Str(p(1)));
        a.m_text2 = ToText(Str(p(2)));
        a.m_parameter1 = integer(from(3), 3);
        break;
    case 14:
        if (!need(p(1)) || !need(from(2))) break;
        a.m_parameter1 = integer(p(1), 1);
        a.m_parameter2 = integer(from(2), 2);
        break;
    case 15:
        warn(p(1), "Must specify file name");
        if (!need(from(2))) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_targetSpecifier = ParseObject(from(2));
        break;
    case 16:
        if (!need(p(1)) || !need(from(2))) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_point = ParsePoint(from(2));
        break;
    case 17:
        if (!need(p(1)) || !need(p(2))) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_point = ParsePoint(p(2));
        a.m_parameter1 = integer(from(3), 3);
        break;
    case 18:
        warnNames();
        a.m_text1 = ToText(Str(p(1)));
        a.m_text2 = ToText(Str(p(2)));
        break;
    case 38:
        warnNames();
        a.m_text1 = AreaName(p(1), p(2));
        break;
    case 19:
        if (!need(p(1)) || !need(p(2)) || !need(from(3))) break;
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_parameter1 = integer(p(2), 2);
        a.m_parameter2 = integer(from(3), 3);
        break;
    // Both numbers, and the third for layout 21, are optional: an absent field reaches
    // ResolveInteger as empty text.
    case 20:
    case 21:
        warn(p(1), "Must specify file name");
        a.m_text1 = ToText(Str(p(1)));
        a.m_parameter1 = integer(p(2), 2);
        a.m_parameter2 = integer(p(3), 3);
        if (layout.m_layout == 21) a.m_parameter3 = integer(p(4), 4);
        break;
    case 22:
    case 23:
    case 24: {
        warn(p(1), "Must specify file name");
        if (!need(p(2))) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_targetSpecifier = ParseObject(p(2));
        const int last = layout.m_layout - 19;  // 3, 4 or 5: the field that runs to the end
        // Field k goes to entry k - 3, so layout 22 fills m_parameter1 and layout 24 all three.
        // The table has no room for a last field above 5.
        int32_t* const values[3] = {&a.m_parameter1, &a.m_parameter2, &a.m_parameter3};
        for (int k = 3; k <= last; ++k) *values[k - 3] = integer(k == last ? from(k) : p(k), k);
        break;
    }
    case 25:
        if (!need(p(1)) || !need(p(2)) || !need(p(3))) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_text2 = ToText(Str(p(2)));
        a.m_point = ParsePoint(p(3));
        a.m_parameter1 = integer(from(4), 4);
        break;
    case 26: {
        // The outer closing bracket is already gone, so this cuts only at a further bracket inside
        // the text.
        const std::string_view pointText = TextBeforeCharacter(from(3), ')');
        if (!need(p(1)) || !need(p(2)) || !need(pointText)) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_text2 = ToText(Str(p(2)));
        a.m_point = ParsePoint(pointText);
        break;
    }
    // Only the object is required. An empty name is reported and stored as empty text, and the
    // point is parsed even when its field is empty.
    case 27:
        warn(p(1), "Must specify file name");
        if (!need(p(2))) break;
        a.m_text1 = ToText(Str(p(1)));
        a.m_targetSpecifier = ParseObject(p(2));
        a.m_point = ParsePoint(from(3));
        break;
    case 28:
    case 29:
    // These layouts go from quote to quote through SQuotedScan instead of using Field. Layout 28
    // is two texts and an object, 29 three texts and an object, 30 three texts with no object.
    case 30: {
        const int strings = layout.m_layout == 28 ? 2 : 3;
        const SQuotedScan scan(params, strings);
        const std::string_view objectText = scan.After(strings - 1);
        if (layout.m_layout != 30 && objectText.empty()) {
            ReportError("Missing First Parameter");
            return InvalidAction();
        }
        if (layout.m_layout == 28) {
            a.m_text1 = ToText(scan.m_text[0]);
            a.m_text2 = ToText(scan.m_text[1]);
        } else {
            // The second text leads and the first follows it: "Gold","AR01","Bar" stores AR01, two
            // spaces and Gold in m_text1, and Bar in m_text2.
            a.m_text1 = SixColumnsThen(scan.m_text[1], scan.m_text[0]);
            a.m_text2 = ToText(scan.m_text[2]);
        }
        if (layout.m_layout != 30) a.m_targetSpecifier = ParseObject(objectText);
        break;
    }
    case 31:
        if (!need(p(1)) || !need(p(2)) || !need(p(3)) || !need(from(4))) break;
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_parameter1 = integer(p(2), 2);
        a.m_parameter2 = integer(p(3), 3);
        a.m_parameter3 = integer(from(4), 4);
        break;
    case 32:
        if (!need(p(1)) || !need(p(2)) || !need(from(3))) break;
        a.m_point = ParsePoint(p(1));
        a.m_parameter1 = integer(p(2), 2);
        a.m_parameter2 = integer(from(3), 3);
        break;
    case 33:
    case 35:
    case 37:
    case 40: {
        warnNames();
        const bool three = layout.m_layout == 37 || layout.m_layout == 40;
        // The last one or two numbers are required: field 4 for layouts 33 and 35, fields 4 and 5
        // for 37 and 40. The names only warn, and field 3 is not checked.
        if (!need(three ? p(4) : from(4)) || (three && !need(from(5)))) break;
        if (layout.m_layout == 33 || layout.m_layout == 37) {
            a.m_text1 = AreaName(p(1), p(2));
        } else {
            a.m_text1 = ToText(Str(p(1)));
            a.m_text2 = ToText(Str(p(2)));
        }
        // The tail still holds the later numbers; ValueText inside integer cuts it at the next
        // comma, so "1,2,3" is read as 1.
        a.m_parameter1 = integer(from(3), 3);
        if (three) {
            a.m_parameter2 = integer(p(4), 4);
            a.m_parameter3 = integer(from(5), 5);
        } else {
            a.m_parameter2 = integer(from(4), 4);
        }
        break;
    }
    case 36:
        if (!need(p(1)) || !need(p(2)) || !need(from(3))) break;
        a.m_parameter1 = integer(p(1), 1);
        a.m_parameter2 = integer(p(2), 2);
        a.m_parameter3 = integer(from(3), 3);
        break;
    case 39:
        if (p(1).empty()) {
            ReportError("Missing First Param");
            return InvalidAction();
        }
        warn(p(2), "Must specify first name");
        a.m_targetSpecifier = ParseObject(p(1));
        a.m_text1 = ToText(Str(p(2)));
        break;
    // The signature row matches four letters but counts five parameters, and the fifth is the
    // number read here. Each name and area pair is joined, area first: "A","X1","B","X2",5 gives
    // X1A, X2B and 5.
    case 41:
        warn(p(1), "Must specify first name");
        warn(p(2), "Must specify first area");
        warn(p(3), "Must specify second name");
        warn(p(4), "Must specify second area");
        a.m_text1 = AreaName(p(1), p(2));
        a.m_text2 = AreaName(p(3), p(4));
        a.m_parameter1 = integer(from(5), 5);
        break;
    default: break;
    }
    // A missing required field discards whatever the case has read, so callers never see a
    // half-filled action, just the id.
    return missing ? bare : a;
}

// Returns 1 when the trigger was processed and -1 when it was dropped. A missing required field
// drops the whole trigger at once, whereas ParseAction would still return an action with its id.
int32_t CScriptCompiler::ParseTrigger(std::string_view s) {
    CScriptTrigger t;
    // Only one exclamation mark is taken off, and this must happen before the name is cut, or the
    // lookup would see the mark as part of the name.
    if (!s.empty() && s.front() == '!') {
        t.m_flags |= CScriptTrigger::kFlagNegate;
        s.remove_prefix(1);
    }
    const std::string_view name = TextBeforeCharacter(s, '(');
    if (name.empty()) {
        ReportError("Invalid trigger: No Opening bracket '('");
        return -1;
    }
    t.m_triggerID = LookupTrigger(name);
    if (t.m_triggerID < 0) return -1;
    const CTextString signatureText = GetSignature(m_triggerIds, name);
    const std::string_view signature(signatureText.c_str(), size_t(signatureText.GetLength()));
    // The closing bracket stays on params here. For Foo(1,2) that is "1,2)", so p(2) is "2)" while
    // from(2) is "2". A number or object in the last field must therefore be read through from or
    // WithoutLast.
    const std::string_view params = TextAfterCharacter(s, '(');
    if (params.empty()) {
        ReportError("Invalid trigger: Nothing after opening bracket '('");
        return -1;
    }
    const CSignatureLayout layout = ClassifySignature(signature);
    CheckCommas(*this, s, layout.m_count);

    const auto p = [&](int k) { return Field(params, k); };
    // A field that reaches the end of the text still holds the closing parenthesis.
    const auto from = [&](int k) { return WithoutLast(FieldsFrom(params, k)); };
    const auto integer = [&](std::string_view x, int k) {
        return ResolveInteger(ValueText(x), ParameterListName(GetSignatureParameter(signature, k)));
    };
    // Reports and returns whether the field is there. Callers join the calls with ||, so only the
    // first empty field is reported before they return -1.
    const auto need = [&](std::string_view x, std::string_view message) {
        if (x.empty()) ReportError(message);
        return !x.empty();
    };
    const auto warnNames = [&]() {
        if (p(1).empty()) ReportError("Must specify first name");
        if (p(2).empty()) ReportError("Must specify second name");
    };
    constexpr std::string_view kFirst = "Missing First Parameter", kSecond = "Missing Second Parameter",
                               kThird = "Missing Third Parameter", kFourth = "Missing Fourth Parameter";

    switch (layout.m_layout) {
    case 4:
        if (!need(WithoutLast(params), kFirst)) return -1;
        t.m_specifier = ParseObject(WithoutLast(params));
        break;
    // Only the id and the negation go in; any parameter text is ignored.
    case 5: break;
    case 6:
        if (!need(WithoutLast(params), kFirst)) return -1;
        t.m_parameter1 = integer(WithoutLast(params), 1);
        break;
    case 9:
        if (!need(p(1), kFirst) || !need(from(2), kSecond)) return -1;
        t.m_specifier = ParseObject(p(1));
        t.m_parameter1 = integer(from(2), 2);
        break;
    // The text ends at its closing quote, so the bracket still on params does no harm.
    case 11: t.m_text1 = ToText(Str(params)); break;
    case 12:
        if (p(1).empty()) ReportError("Must specify first name");
        t.m_text1 = ToText(Str(p(1)));
        t.m_parameter1 = integer(from(2), 2);
        break;
    case 13:
        warnNames();
        t.m_text1 = AreaName(p(1), p(2));
        t.m_parameter1 = integer(from(3), 3);
        break;
    case 34:
        warnNames();
        t.m_text1 = ToText(Str(p(1)));
        t.m_text2 = ToText(Str(p(2)));
        t.m_parameter1 = integer(from(3), 3);
        break;
    case 14:
        if (!need(p(1), kFirst) || !need(from(2), kSecond)) return -1;
        t.m_parameter1 = integer(p(1), 1);
        t.m_parameter2 = integer(from(2), 2);
        break;
    case 15: {
        const SQuotedScan scan(params, 1);
        // For "ab",[X]) the scan gives [X]) after the first text, and WithoutLast takes off the
        // statement's own bracket.
        const std::string_view objectText = WithoutLast(scan.After(0));
        if (!need(objectText, kFirst)) return -1;
        t.m_text1 = ToText(scan.m_text[0]);
        t.m_specifier = ParseObject(objectText);
        break;
    }
    // Both layouts keep the two texts separate; triggers do not join them as ParseAction does for
    // layout 38. The bracket left on field 2 falls away because Str stops at the closing quote.
    case 18:
    case 38:
        warnNames();
        t.m_text1 = ToText(Str(p(1)));
        t.m_text2 = ToText(Str(p(2)));
        break;
    case 19:
        if (!need(p(1), kFirst) || !need(p(2), kSecond) || !need(from(3), kThird)) return -1;
        t.m_specifier = ParseObject(p(1));
        t.m_parameter1 = integer(p(2), 2);
        t.m_parameter2 = integer(from(3), 3);
        break;
    // Cuts by hand what Field would number 1 to 3. For "ab",[X],3) afterFirst is [X],3), the
    // object text is [X], and the last piece 3) loses its bracket to give 3.
    case 22: {
        const std::string_view q = params.empty() ? params : params.substr(1);
        const SQuotedScan scan(params, 1);
        const std::string_view afterFirst = TextAfterCharacter(q, ',');
        const std::string_view objectText = TextBeforeCharacter(afterFirst, ',');
        if (!need(objectText, kFirst)) return -1;
        t.m_text1 = ToText(scan.m_text[0]);
        t.m_specifier = ParseObject(objectText);
        t.m_parameter1 = integer(WithoutLast(TextAfterCharacter(afterFirst, ',')), 3);
        break;
    }
    case 31:
        if (!need(p(1), kFirst) || !need(p(2), kSecond) || !need(from(3), kThird) || !need(from(4), kFourth))
            return -1;
        t.m_specifier = ParseObject(p(1));
        t.m_parameter1 = integer(p(2), 2);
        // from(3) still includes field 4, and ValueText cuts it off, so "7,8" is read as 7 here
        // and 8 comes from from(4).
        t.m_parameter2 = integer(from(3), 3);
        t.m_parameter3 = integer(from(4), 4);
        break;
    case 33:
    case 35:
        warnNames();
        // Only the last number is required; empty names are reported and the trigger still goes
        // in.
        if (!need(from(4), kThird)) return -1;
        if (layout.m_layout == 33) {
            t.m_text1 = AreaName(p(1), p(2));
        } else {
            t.m_text1 = ToText(Str(p(1)));
            t.m_text2 = ToText(Str(p(2)));
        }
        t.m_parameter1 = integer(from(3), 3);
        t.m_parameter2 = integer(from(4), 4);
        break;
    case 36:
        if (!need(p(1), kFirst) || !need(from(2), kSecond) || !need(from(3), kThird)) return -1;
        t.m_parameter1 = integer(p(1), 1);
        t.m_parameter2 = integer(from(2), 2);
        t.m_parameter3 = integer(from(3), 3);
        break;
    // Layouts that have a case only in ParseAction, such as 1, 20 or 41, end up here. The method
    // still returns 1 for them.
    default: {
        // No trigger form: the trigger still goes in, with its id and negation only.
        ReportError("Parser Error: Unknown statement");
        CScriptTrigger bare;
        bare.m_triggerID = t.m_triggerID;
        bare.m_flags = t.m_flags;
        t = bare;
        break;
    }
    }
    // With no condition set, the parsed trigger is discarded but the result is still 1. The list
    // gets a copy, as t ends with this call.
    if (m_condition) m_condition->AddTriggerCopy(t);
    return 1;
}
