// The reader of the compiled text. Sections open and close with the same two-letter token and its
// line feed; everything is found by searching, so a damaged text gives a partial script. This file
// needs no catalog and no world, so the fuzz targets build it alone.
#include <cstdint>
#include <string_view>

#include "core/types/text_scan.h"
#include "script/compiled_script.h"
#include "script/script_text.h"

namespace {

constexpr std::string_view kScript = "SC\n";
constexpr std::string_view kBlock = "CR\n";
constexpr std::string_view kCondition = "CO\n";
constexpr std::string_view kTrigger = "TR\n";
constexpr std::string_view kResponseSet = "RS\n";
constexpr std::string_view kResponse = "RE\n";
constexpr std::string_view kAction = "AC\n";
constexpr std::string_view kObject = "OB\n";

// The next double-quoted text in rest, which moves past it; an unclosed quote runs to the end.
// False (and nothing changes) when no quote is left.
bool TakeQuoted(std::string_view& rest, CTextString& out) {
    const size_t open = rest.find('"');
    if (open == std::string_view::npos) return false;
    const size_t close = rest.find('"', open + 1);
    const std::string_view text =
        rest.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
    out = CTextString(text.data(), int(text.size()));
    rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    return true;
}

// Successive "%d" conversions over a text, as the C library reads them: white space is skipped, a
// signed decimal is read as a saturating 64-bit value, and the caller cuts it to its field. The
// first conversion that fails ends the scan, leaving every later field as it was.
class CNumberScan {
public:
    explicit CNumberScan(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

    bool Next(int64_t& value) {
        if (m_failed) return false;
        size_t i = m_pos;
        while (i < m_text.size() && IsWhiteSpace(m_text[i])) ++i;
        bool negative = false;
        if (i < m_text.size() && (m_text[i] == '+' || m_text[i] == '-')) negative = m_text[i++] == '-';
        const size_t digits = i;
        const uint64_t magnitude = ScanSaturatingDigits(m_text, i, 10, negative);
        if (i == digits) {
            m_failed = true;
            return false;
        }
        m_pos = i;
        value = int64_t(negative ? uint64_t(0) - magnitude : magnitude);
        return true;
    }
    template <typename T>
    void Into(T& field) {
        int64_t value = 0;
        if (Next(value)) field = T(uint64_t(value));
    }
private:
    std::string_view m_text;
    size_t m_pos = 0;
    bool m_failed = false;
};

CObjectSpecifier ReadObject(std::string_view section) {
    CObjectSpecifier object;
    CNumberScan scan(section);
    for (uint8_t* field : {&object.m_EA, &object.m_general, &object.m_race, &object.m_class, &object.m_specific,
                           &object.m_gender, &object.m_alignment})
        scan.Into(*field);
    for (uint8_t& function : object.m_functions) scan.Into(function);
    CTextString name;
    if (TakeQuoted(section, name) && !name.IsEmpty()) object.m_name = name;
    object.m_instanceID = -1;
    return object;
}

CScriptTrigger ReadTrigger(std::string_view section) {
    CScriptTrigger trigger(0, 0);
    CNumberScan scan(TextBeforeToken(section, kObject, false));
    scan.Into(trigger.m_triggerID);
    scan.Into(trigger.m_parameter1);
    scan.Into(trigger.m_flags);
    scan.Into(trigger.m_parameter2);
    scan.Into(trigger.m_parameter3);
    std::string_view texts = section;
    TakeQuoted(texts, trigger.m_text1);
    TakeQuoted(texts, trigger.m_text2);
    std::string_view objects = section;
    trigger.m_specifier = ReadObject(TakeSection(objects, kObject));
    return trigger;
}

void ReadAction(std::string_view section, CScriptAction& action) {
    CNumberScan id(TextBeforeToken(section, kObject, false));
    id.Into(action.m_actionID);
    std::string_view rest = section;
    for (CObjectSpecifier* object : {&action.m_actorSpecifier, &action.m_targetSpecifier, &action.m_thirdSpecifier})
        *object = ReadObject(TakeSection(rest, kObject));
    CNumberScan scan(rest);
    scan.Into(action.m_parameter1);
    scan.Into(action.m_point.x);
    scan.Into(action.m_point.y);
    scan.Into(action.m_parameter2);
    scan.Into(action.m_parameter3);
    TakeQuoted(rest, action.m_text1);
    TakeQuoted(rest, action.m_text2);
}

void ReadResponse(std::string_view section, CScriptResponse& response) {
    CNumberScan weight(TextBeforeToken(section, kAction, false));
    weight.Into(response.m_weight);
    CScriptAction working = g_emptyAction;
    for (std::string_view rest = section;;) {
        const std::string_view action = TakeSection(rest, kAction);
        if (action.empty()) break;
        ReadAction(action, working);
        response.AddActionCopy(working);
        working = g_emptyAction;
    }
}

}  // namespace

void CCompiledScript::ParseText(std::string_view text) {
    ClearBlocks();
    std::string_view whole = text;
    std::string_view body = TakeSection(whole, kScript);
    for (;;) {
        std::string_view blockText = TakeSection(body, kBlock);
        if (blockText.empty()) break;
        CScriptBlock block;
        std::string_view condition = TakeSection(blockText, kCondition);
        std::string_view responses = TakeSection(blockText, kResponseSet);
        for (;;) {
            const std::string_view trigger = TakeSection(condition, kTrigger);
            if (trigger.empty()) break;
            block.m_condition.AddTriggerCopy(ReadTrigger(trigger));
        }
        for (;;) {
            const std::string_view response = TakeSection(responses, kResponse);
            if (response.empty()) break;
            CScriptResponse fresh;
            ReadResponse(response, fresh);
            block.m_responseSet.AddResponseCopy(fresh);
        }
        m_blocks.push_back(std::make_unique<CScriptBlock>(block));
    }
}
