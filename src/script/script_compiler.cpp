// The compiler object: its lists, the line loop and the keywords, block building, the name
// look-ups, objects and points, and the error text.
#include "script/script_compiler.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/types/text_scan.h"
#include "script/compiled_script.h"
#include "script/script_text.h"

namespace {

// Starts with a blank because it is joined directly to the name that was looked up.
constexpr std::string_view kNotFound = " Not found.  Check for proper brackets.";
constexpr std::string_view kTooDeep = "Nested too deeply: the rest of the statement is ignored.";

// Base-10 value of the leading part of text, as the C library reads it; no digits read as 0.
int64_t LeadingDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    // One sign at most is taken; whatever follows it must be a digit to count.
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const uint64_t magnitude = ScanSaturatingDigits(text, i, 10, negative);
    // Negating in unsigned arithmetic avoids signed overflow for a magnitude of 2^63, which has no
    // positive 64-bit counterpart.
    return int64_t(negative ? uint64_t(0) - magnitude : magnitude);
}

// The low 16 bits, sign-extended: what a coordinate keeps of a larger number.
int32_t Low16(int64_t value) { return int16_t(uint16_t(uint64_t(value))); }

const CIdTableEntry* FindName(const CIdTable& list, std::string_view name) {
    // The copy supplies the terminating NUL that FindBySymbol's char pointer needs; a view into a
    // longer line has none at its end.
    return list.FindBySymbol(std::string(name).c_str(), false);
}

}  // namespace

CScriptCompiler::CScriptCompiler() : m_script(std::make_unique<CCompiledScript>()) {
    // The load results are not examined: when a list is missing, the constructor still succeeds
    // and each name sought in that list is reported as not found.
    m_triggerIds.Load("TRIGGER", false);
    m_actionIds.Load("ACTION", false);
    m_objectIds.Load("OBJECT", false);
}

// Defined here, where the record types are complete, because the header only declares them and the
// unique_ptr members must be able to delete them.
CScriptCompiler::~CScriptCompiler() = default;

// Discards the results of the previous compile, so callers must take them first. The three
// identifier lists and m_output are kept.
void CScriptCompiler::Reset() {
    m_errors = CTextString();
    m_mode = 0;
    m_lineNumber = 0;
    m_script = std::make_unique<CCompiledScript>();
    m_responseSet.reset();
    m_condition.reset();
    m_response.reset();
    m_objectDepth = 0;
    m_actionDepth = 0;
}

// Begins in mode 1, as if an IF had been read. Reset has to come first, since it clears both the
// condition and the mode set here.
void CScriptCompiler::CompileConditionText(std::string_view text) {
    Reset();
    m_condition = std::make_unique<CScriptCondition>();
    m_mode = 1;
    CompileLines(text);
}

void CScriptCompiler::CompileActionText(std::string_view text) {
    Reset();
    m_mode = 2;
    // Reset left m_responseSet null, so this only creates m_response and stores nothing.
    StartResponse(100);
    CompileLines(text);
}

void CScriptCompiler::CompileScriptText(std::string_view text) {
    Reset();
    CompileLines(text);
    // Without its END the last block would be lost without a word.
    if (m_mode != 0) ReportError("Missing END at the end of the script.");
}

void CScriptCompiler::CompileLines(std::string_view text) {
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        // Counted before parsing, so that a report names the line being read, starting from 1.
        ++m_lineNumber;
        ParseLine(line);
    }
}

// Works as a state machine on m_mode: 0 is outside a block, 1 collects triggers, 2 collects
// responses and their actions, and -1 follows a misplaced THEN. Keywords are tested before the
// mode, so they are never taken for statements. No branch here leads out of -1; Reset does.
int16_t CScriptCompiler::ParseLine(std::string_view line) {
    const std::string normalized = NormalizeScriptLine(line);
    // The view points into normalized, which must stay alive and unchanged until the line has been
    // handled.
    const std::string_view l = normalized;
    if (l == "IF") {
        if (m_mode == 0) {
            StartCondition();
            m_mode = 1;
        } else {
            // The open block and its mode stay as they were, so the lines after the stray IF still
            // go to that block.
            ReportError("Can not nest IF statements. Check for missing END.");
        }
    } else if (l == "THEN") {
        if (m_mode == 1) {
            StartResponseSet();
            m_mode = 2;
        } else {
            ReportError("Misplaced THEN.");
            m_mode = -1;
        }
    } else if (TextBeforeCharacter(l, '#') == "RESPONSE") {
        // The empty list name makes the weight a plain number, which is then cut to 16 bits: 65636
        // becomes 100, and a text without digits becomes 0.
        if (m_mode == 2)
            StartResponse(int16_t(ResolveInteger(TextAfterCharacter(l, '#'), "")));
        else
            ReportError("Misplaced RESPONSE.");
    } else if (l == "END") {
        if (m_mode == 2) {
            FinishBlock();
            m_mode = 0;
        } else {
            ReportError("Misplaced END.");
        }
    } else if (l.empty() || l == "//") {
    } else if (m_mode == 0) {
        ReportError("Statement out side of IF END.");
    } else if (m_mode == 1) {
        ParseTrigger(l);
    } else if (m_mode == 2) {
        // A condition text that goes on past "THEN" has no response before its first "RESPONSE".
        if (m_response)
            m_response->AddActionCopy(ParseAction(l));
        else
            ReportError("Action before any RESPONSE: ignored.");
    } else {
        ReportError("Unknown Mode");
        m_mode = -1;
    }
    return m_mode;
}

void CScriptCompiler::StartCondition() { m_condition = std::make_unique<CScriptCondition>(); }

void CScriptCompiler::StartResponseSet() { m_responseSet = std::make_unique<CScriptResponseSet>(); }

void CScriptCompiler::StartResponse(int16_t weight) {
    // Each RESPONSE closes the one before it, whose actions would be lost if they were not stored
    // before m_response is replaced. The last response of a block has no successor and is stored
    // by FinishBlock.
    if (m_response && m_responseSet) m_responseSet->AddResponseCopy(*m_response);
    m_response = std::make_unique<CScriptResponse>();
    m_response->m_weight = weight;
}

void CScriptCompiler::FinishBlock() {
    // An END in a bare action text arrives here without a condition or set; returning early leaves
    // the collected actions in m_response.
    if (!m_condition || !m_responseSet) return;
    if (m_response) {
        m_responseSet->AddResponseCopy(*m_response);
        // Without this, the first RESPONSE of the next block would store this one again, in the
        // new set.
        m_response.reset();
    }
    m_script->AddBlock(*m_condition, *m_responseSet);
}

bool CScriptCompiler::EnterNesting(int& depth) {
    // A caller must lower the depth again after true, and must not after false, which leaves it
    // untouched. Depth 31 still enters; 32 is refused.
    if (depth >= kMaxNesting) {
        ReportError(kTooDeep);
        return false;
    }
    ++depth;
    return true;
}

CObjectSpecifier CScriptCompiler::ParseObject(std::string_view text) {
    // Makes empty brackets after a function name mean the object itself.
    if (text.empty()) text = "Myself";
    if (text.front() == '"') {
        CObjectSpecifier named;
        named.m_name = ToText(TextBeforeCharacter(text.substr(1), '"'));
        return named;
    }
    if (text.front() == '[') {
        CObjectSpecifier typed;
        // Must keep the order of kTypeLists, because one index picks both the field and the list
        // its symbols come from.
        uint8_t* const fields[7] = {&typed.m_EA,       &typed.m_general, &typed.m_race,     &typed.m_class,
                                    &typed.m_specific, &typed.m_gender,  &typed.m_alignment};
        std::string_view rest = text.substr(1);
        bool reportedExtra = false;
        for (size_t k = 0; !rest.empty(); ++k) {
            std::string_view field = TextBeforeCharacter(rest, '.');
            rest = TextAfterCharacter(rest, '.');
            const bool last = !field.empty() && field.back() == ']';
            if (last) field.remove_suffix(1);
            // The value is cut to its low byte, so 256 is stored as 0, which a pattern reads as
            // any. Fields that are not written keep that 0 too.
            if (k < 7) {
                *fields[k] = uint8_t(uint32_t(ResolveInteger(field, kTypeLists[k])));
            } else if (!reportedExtra) {
                // The record holds seven type values; more are reported once and ignored.
                ReportError("Too many object type fields: only seven are kept.");
                reportedExtra = true;
            }
            // Text after the closing bracket is ignored; without a bracket the loop ends when the
            // text runs out.
            if (last) break;
        }
        return typed;
    }
    if (text.back() == ')') return ParseObjectFunction(text);
    return ObjectFunctionSpecifier(text);
}

CObjectSpecifier CScriptCompiler::ParseObjectFunction(std::string_view text) {
    if (!EnterNesting(m_objectDepth)) return CObjectSpecifier();  // the any specifier
    std::string_view inner = TextAfterCharacter(text, '(');
    if (!inner.empty()) inner.remove_suffix(1);
    // The inner object is parsed first, so functions are stored from the inside out. With non-zero
    // ids, LastAttackerOf(NearestEnemyOf(Myself)) puts Myself in slot 0, NearestEnemyOf in slot 1
    // and LastAttackerOf in slot 2.
    CObjectSpecifier object = ParseObject(inner);
    --m_objectDepth;
    const uint8_t id = LookupObjectFunction(TextBeforeCharacter(text, '('));
    for (uint8_t& function : object.m_functions) {
        // An id of 0 marks a free slot. Myself uses one of the five, so four functions fit around
        // it; a further one is reported and left out.
        if (function == 0) {
            function = id;
            return object;
        }
    }
    ReportError("Too many nested functions.");
    return object;
}

CObjectSpecifier CScriptCompiler::ObjectFunctionSpecifier(std::string_view name) {
    CObjectSpecifier object;  // the any specifier
    object.m_functions[0] = LookupObjectFunction(name);
    return object;
}

CPosition CScriptCompiler::ParsePoint(std::string_view text) {
    // The brackets are not examined: the first and the last character are dropped unseen.
    const std::string_view inner = text.empty() ? text : text.substr(1);
    const size_t dot = inner.find('.');
    // Asks for some text before the dot, not for digits: "[120.45]" gives (120, 45), while letters
    // read as 0 without a report.
    if (!inner.empty() && dot != std::string_view::npos && dot > 0) {
        std::string_view y = inner.substr(dot + 1);
        if (!y.empty()) y.remove_suffix(1);
        if (!y.empty()) {
            CPosition point;
            // Coordinates wrap to 16 bits, so 70000 becomes 4464.
            point.x = Low16(LeadingDecimal(inner.substr(0, dot)));
            point.y = Low16(LeadingDecimal(y));
            return point;
        }
    }
    ReportError("Illegal Point.  Proper format: [X.Y]");
    return {};
}

int16_t CScriptCompiler::LookupAction(std::string_view name) {
    // Keeps the low 16 bits of the id, so an entry numbered 65535 would return the same -1 as a
    // name that is not found.
    if (const CIdTableEntry* entry = FindName(m_actionIds, name)) return int16_t(uint32_t(entry->m_id));
    ReportError("Action:" + std::string(name) + std::string(kNotFound));
    return -1;
}

int16_t CScriptCompiler::LookupTrigger(std::string_view name) {
    if (const CIdTableEntry* entry = FindName(m_triggerIds, name)) return int16_t(uint32_t(entry->m_id));
    ReportError("Trigger:" + std::string(name) + std::string(kNotFound));
    return -1;
}

uint8_t CScriptCompiler::LookupObjectFunction(std::string_view name) {
    if (const CIdTableEntry* entry = FindName(m_objectIds, name)) return uint8_t(uint32_t(entry->m_id));
    ReportError("Special Case:" + std::string(name) + std::string(kNotFound));
    // Not 0, so an unknown name still occupies a function slot instead of leaving it free.
    return 255;
}

CTextString CScriptCompiler::GetSignature(const CIdTable& list, std::string_view name) {
    const CIdTableEntry* entry = FindName(list, name);
    // Reports nothing for an unknown name; the empty text is the only sign.
    return entry ? entry->m_symbol : CTextString();
}

// The symbol is tried before the number, so a list entry spelled with digits would win. Being
// static, it cannot add to m_errors: a word that is neither a symbol nor a number quietly gives 0.
int32_t CScriptCompiler::ResolveInteger(std::string_view text, std::string_view listName) {
    if (!listName.empty()) {
        const std::string name(listName.substr(0, 8));
        CIdTable list;
        list.Load(name.c_str(), false);
        if (const CIdTableEntry* entry = FindName(list, text)) return entry->m_id;
    }
    // A 64-bit conversion cut to 32 bits, as the identifier lists read their numbers.
    return int32_t(uint32_t(uint64_t(LeadingDecimal(text))));
}

void CScriptCompiler::ReportError(std::string_view message) {
    char line[32];
    // The line feed after the number ends the report, so m_errors holds one problem a line. A
    // 64-bit number with sign, line feed and NUL takes at most 22 of the 32 bytes.
    std::snprintf(line, sizeof line, "%ld\n", long(m_lineNumber));
    const std::string text = std::string(message) + " Line Number:" + line;
    m_errors += CTextString::ConstructFromBuffer(text.data(), int(text.size()));
}
