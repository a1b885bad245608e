// Compiled records back to source text: names and parameter forms from the identifier lists and
// the signature layouts the compiler reads by, and the written file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/files/disk_file.h"
#include "core/types/text_scan.h"
#include "resources/resource_helpers.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_text.h"
#include "world/game_entity.h"

namespace {

std::string_view View(const CTextString& text) { return std::string_view(text.c_str(), size_t(text.GetLength())); }

// The full text of the list's entry with the id; empty when there is none.
std::string_view FullText(const CIdTable& list, int32_t id) {
    const CIdTableEntry* entry = list.FindById(id);
    return entry ? View(entry->m_symbol) : std::string_view();
}

// The parameters of one statement, separated by commas as they are written.
class CParameterWriter {
public:
    CParameterWriter(CScriptCompiler& compiler, std::string_view signature)
        : m_compiler(compiler), m_signature(signature) {}

    void Value(int32_t value, int k) {
        Next();
        m_compiler.WriteValue(value, CScriptCompiler::ParameterListName(CScriptCompiler::GetSignatureParameter(m_signature, k)));
    }
    void Object(const CObjectSpecifier& specifier) {
        Next();
        m_compiler.WriteObject(specifier);
    }
    void Point(const CPosition& point) {
        Next();
        m_compiler.WritePoint(point.x, point.y);
    }
    void Quoted(const CTextString& text) {
        Next();
        m_compiler.AppendOutput("\"");
        m_compiler.AppendOutput(View(text));
        m_compiler.AppendOutput("\"");
    }
    // The stored variable text is the six-column area followed by the name; the compiler reads the
    // name first and the area second, so the name goes first for the text to compile back unchanged.
    void Variable(const CTextString& stored) {
        const std::string_view text = View(stored);
        const size_t areaLength = std::min<size_t>(6, text.size());
        Quoted(CTextString(text.data() + areaLength, int(text.size() - areaLength)));
        Quoted(CTextString(text.data(), int(areaLength)));
    }

private:
    void Next() {
        if (m_any) m_compiler.AppendOutput(",");
        m_any = true;
    }

    CScriptCompiler& m_compiler;
    std::string_view m_signature;
    bool m_any = false;
};

}  // namespace

int32_t CScriptCompiler::AppendOutput(std::string_view text) {
    m_output += CTextString(text.data(), int(text.size()));
    return 1;
}

void CScriptCompiler::WriteValue(int32_t value, std::string_view listName) {
    if (!listName.empty()) {
        // Cut as the compiler cuts it, so a value is written by the list it is read by.
        const std::string name(listName.substr(0, 8));
        CIdTable list;
        list.Load(name.c_str(), false);
        if (const CIdTableEntry* entry = list.FindById(value)) {
            AppendOutput(View(entry->m_symbol));
            return;
        }
    }
    char number[16];
    std::snprintf(number, sizeof number, "%d", int(value));
    AppendOutput(number);
}

void CScriptCompiler::WritePoint(int32_t x, int32_t y) {
    char point[32];
    std::snprintf(point, sizeof point, "[%d.%d]", int(x), int(y));
    AppendOutput(point);
}

void CScriptCompiler::WriteObject(const CObjectSpecifier& specifier) {
    int n = 0;
    while (n < CObjectSpecifier::kFunctionCount && specifier.m_functions[n] != 0) ++n;
    for (int i = n; i >= 1; --i) {
        AppendOutput(TrimWhite(FullText(m_objectIds, specifier.m_functions[i - 1])));
        AppendOutput("(");
    }
    const std::string_view name = TrimWhite(View(specifier.m_name));
    if (!name.empty()) {
        AppendOutput("\"");
        AppendOutput(name);
        AppendOutput("\"");
    } else if (!CObjectSpecifier().MatchesObjectType(specifier, false, false, false)) {
        const uint8_t values[7] = {specifier.m_EA,       specifier.m_general, specifier.m_race,     specifier.m_class,
                                   specifier.m_specific, specifier.m_gender,  specifier.m_alignment};
        AppendOutput("[");
        for (int k = 0; k < 7; ++k) {
            if (k > 0) AppendOutput(".");
            WriteValue(values[k], kTypeLists[k]);
        }
        AppendOutput("]");
    }
    for (int i = 0; i < n; ++i) AppendOutput(")");
}

void CScriptCompiler::WriteTrigger(const CScriptTrigger& trigger, CGameEntity& object) {
    const std::string_view signature = FullText(m_triggerIds, trigger.m_triggerID);
    AppendOutput("\t");
    if (trigger.m_flags & CScriptTrigger::kFlagNegate) AppendOutput("!");
    AppendOutput(TextBeforeCharacter(signature, '('));
    AppendOutput("(");
    CParameterWriter p(*this, signature);
    const int16_t layout = ClassifySignature(signature).m_layout;
    switch (layout) {
    case 4: p.Object(trigger.m_specifier); break;
    case 5: break;
    case 6: p.Value(trigger.m_parameter1, 1); break;
    case 9:
        p.Object(trigger.m_specifier);
        p.Value(trigger.m_parameter1, 2);
        break;
    case 13:
    case 33:
        p.Variable(trigger.m_text1);
        p.Value(trigger.m_parameter1, 3);
        if (layout == 33) p.Value(trigger.m_parameter2, 4);
        break;
    default: {
        // Reported against no source line: the text is being written, not read.
        const int32_t line = m_lineNumber;
        m_lineNumber = 0;
        ReportError("Parser Error: Unknown statement");
        m_lineNumber = line;
        break;
    }
    }
    AppendOutput(")\t");
    // The trigger as stored: the comment tells whether it holds, before any negation.
    AppendOutput(object.EvaluateStatusTrigger(trigger) ? "// <TRUE>\n" : "// <FALSE>\n");
}

void CScriptCompiler::WriteAction(const CScriptAction& action) {
    const std::string_view signature = FullText(m_actionIds, action.m_actionID);
    AppendOutput("\t\t");
    AppendOutput(TextBeforeCharacter(signature, '('));
    AppendOutput("(");
    CParameterWriter p(*this, signature);
    const CObjectSpecifier& target = action.m_targetSpecifier;
    const CObjectSpecifier& third = action.m_thirdSpecifier;
    // The actor is never written: an action given to another object comes out as its inner action.
    switch (ClassifySignature(signature).m_layout) {
    case 1: p.Point(action.m_point); break;
    case 2:
        p.Point(action.m_point);
        p.Value(action.m_parameter1, 2);
        break;
    case 3:
        p.Object(target);
        p.Value(action.m_parameter1, 2);
        p.Object(third);
        break;
    case 4: p.Object(target); break;
    case 6: p.Value(action.m_parameter1, 1); break;
    case 7:
        p.Object(target);
        p.Point(action.m_point);
        break;
    case 8:
        p.Object(target);
        p.Object(third);
        break;
    case 9:
        p.Object(target);
        p.Value(action.m_parameter1, 2);
        break;
    case 11: p.Quoted(action.m_text1); break;
    case 12:
        p.Quoted(action.m_text1);
        p.Value(action.m_parameter1, 2);
        break;
    case 13:
        p.Variable(action.m_text1);
        p.Value(action.m_parameter1, 3);
        break;
    case 14:
        p.Value(action.m_parameter1, 1);
        p.Value(action.m_parameter2, 2);
        break;
    case 20:
        p.Quoted(action.m_text1);
        p.Value(action.m_parameter1, 2);
        p.Value(action.m_parameter2, 3);
        break;
    case 21:
        p.Quoted(action.m_text1);
        p.Value(action.m_parameter1, 2);
        p.Value(action.m_parameter2, 3);
        p.Value(action.m_parameter3, 4);
        break;
    case 32:
        p.Point(action.m_point);
        p.Value(action.m_parameter1, 2);
        p.Value(action.m_parameter2, 3);
        break;
    case 33:
        p.Variable(action.m_text1);
        p.Value(action.m_parameter1, 3);
        p.Value(action.m_parameter2, 4);
        break;
    case 34:
    case 35:
        p.Quoted(action.m_text1);
        p.Quoted(action.m_text2);
        p.Value(action.m_parameter1, 3);
        if (ClassifySignature(signature).m_layout == 35) p.Value(action.m_parameter2, 4);
        break;
    case 36:
        p.Value(action.m_parameter1, 1);
        p.Value(action.m_parameter2, 2);
        p.Value(action.m_parameter3, 3);
        break;
    case 37:
        p.Variable(action.m_text1);
        p.Value(action.m_parameter1, 3);
        p.Value(action.m_parameter2, 4);
        p.Value(action.m_parameter3, 5);
        break;
    default: break;  // no written form: empty parentheses, nothing reported
    }
    AppendOutput(")\n");
}

void CScriptCompiler::WriteResponses(const CScriptResponseSet& responseSet) {
    for (const auto& response : responseSet.m_responses) {
        char heading[32];
        std::snprintf(heading, sizeof heading, "\tRESPONSE #%d\n", int(response->m_weight));
        AppendOutput(heading);
        for (const auto& action : response->m_actions) WriteAction(*action);
    }
}

void CScriptCompiler::WriteScriptText(const CCompiledScript& script, CGameEntity& object) {
    for (const auto& block : script.m_blocks) {
        AppendOutput("IF\n");
        for (const auto& trigger : block->m_condition.m_triggers) WriteTrigger(*trigger, object);
        AppendOutput("THEN\n");
        WriteResponses(block->m_responseSet);
        AppendOutput("END\n\n");
    }
}

bool CScriptCompiler::WriteSourceFile(const CCompiledScript& script, std::string_view folder, CGameEntity& object) {
    // The resource name comes from script data and messages: only a plain name becomes a file.
    const std::string_view name = script.m_resourceName.View();
    if (!IsSafeFileName(name)) return false;
    const std::string path = std::string(folder) + "/" + std::string(name) + ".baf";
    CScriptCompiler writer;
    writer.WriteScriptText(script, object);
    const std::string_view text = View(writer.m_output);
    CDiskFile file;
    if (!file.Open(path.c_str(), CDiskFile::kModeWrite | CDiskFile::kModeCreate)) return false;
    file.Write(text.data(), uint32_t(text.size()));
    // The file's own write drops failures; its length tells whether all of the text arrived.
    file.Flush();
    const bool whole = file.GetLength() == int32_t(text.size());
    file.Close();
    return whole;
}
