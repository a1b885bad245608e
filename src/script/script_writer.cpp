// Compiled records back to source text: names and parameter forms from the identifier lists and
// the signature layouts the compiler reads by, and the written file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/files/disk_file.h"
#include "core/types/text_scan.h"
#include "resources/names/resource_helpers.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_text.h"
#include "world/objects/game_entity.h"

namespace {

std::string_view View(const CTextString& text) { return std::string_view(text.c_str(), size_t(text.GetLength())); }

// The full text of the list's entry with the id; empty when there is none.
std::string_view FullText(const CIdTable& list, int32_t id) {
    const CIdTableEntry* entry = list.FindById(id);
    return entry ? View(entry->m_symbol) : std::string_view();
}

// The fields a statement's parameters come from; a trigger has no third object and no point.
struct SStatementFields {
    const CObjectSpecifier& target;
    const CObjectSpecifier& third;
    const CTextString& text1;
    const CTextString& text2;
    int32_t parameters[3];
    CPosition point;
};

// What each layout with a written form writes, one letter per parameter: P point, T target object,
// H third object, S and s the first and second text quoted, N the variable text (two parameters),
// 1 to 3 the values. A value is written by the list of the signature parameter in its place.
struct SWrittenForm {
    int16_t layout;
    std::string_view letters;
};
constexpr SWrittenForm kTriggerForms[] = {{4, "T"}, {5, ""}, {6, "1"}, {9, "T1"}, {13, "N1"}, {33, "N12"}};
constexpr SWrittenForm kActionForms[] = {
    {1, "P"},    {2, "P1"},    {3, "T1H"},  {4, "T"},    {6, "1"},     {7, "TP"},    {8, "TH"},
    {9, "T1"},   {11, "S"},    {12, "S1"},  {13, "N1"},  {14, "12"},   {20, "S12"},  {21, "S123"},
    {32, "P12"}, {33, "N12"},  {34, "Ss1"}, {35, "Ss12"}, {36, "123"}, {37, "N123"},
};

template <size_t N>
const SWrittenForm* FindForm(const SWrittenForm (&forms)[N], int16_t layout) {
    for (const SWrittenForm& form : forms)
        if (form.layout == layout) return &form;
    return nullptr;
}

void WriteQuoted(CScriptCompiler& compiler, std::string_view text) {
    compiler.AppendOutput("\"");
    compiler.AppendOutput(text);
    compiler.AppendOutput("\"");
}

// The parameters of one statement by its written form, separated by commas.
void WriteParameters(CScriptCompiler& compiler, std::string_view signature, std::string_view letters,
                     const SStatementFields& fields) {
    int position = 0;
    const auto next = [&] {
        if (position++ > 0) compiler.AppendOutput(",");
    };
    for (const char letter : letters) {
        next();
        switch (letter) {
        case 'P': compiler.WritePoint(fields.point.x, fields.point.y); break;
        case 'T': compiler.WriteObject(fields.target); break;
        case 'H': compiler.WriteObject(fields.third); break;
        case 'S': WriteQuoted(compiler, View(fields.text1)); break;
        case 's': WriteQuoted(compiler, View(fields.text2)); break;
        case 'N': {
            // The stored text is the six-column area followed by the name; the compiler reads the
            // name first and the area second, so the name goes first to compile back unchanged.
            const std::string_view text = View(fields.text1);
            const size_t areaLength = std::min<size_t>(6, text.size());
            WriteQuoted(compiler, text.substr(areaLength));
            next();
            WriteQuoted(compiler, text.substr(0, areaLength));
            break;
        }
        default:
            compiler.WriteValue(fields.parameters[letter - '1'],
                                CScriptCompiler::ParameterListName(CScriptCompiler::GetSignatureParameter(signature, position)));
            break;
        }
    }
}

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
    const std::string_view name = TrimWhite(View(specifier.m_name));
    const bool typed = name.empty() && !CObjectSpecifier().MatchesObjectType(specifier, false, false, false);
    // The compiler reads an empty inner object as Myself, so "F()" would come back as F(Myself):
    // a function over nothing is written as its bare name, which compiles back to itself.
    const int calls = (name.empty() && !typed && n > 0) ? n - 1 : n;
    for (int i = n; i > n - calls; --i) {
        AppendOutput(TrimWhite(FullText(m_objectIds, specifier.m_functions[i - 1])));
        AppendOutput("(");
    }
    if (calls < n) {
        AppendOutput(TrimWhite(FullText(m_objectIds, specifier.m_functions[0])));
    } else if (!name.empty()) {
        WriteQuoted(*this, name);
    } else if (typed) {
        const uint8_t values[7] = {specifier.m_EA,       specifier.m_general, specifier.m_race,     specifier.m_class,
                                   specifier.m_specific, specifier.m_gender,  specifier.m_alignment};
        AppendOutput("[");
        for (int k = 0; k < 7; ++k) {
            if (k > 0) AppendOutput(".");
            WriteValue(values[k], kTypeLists[k]);
        }
        AppendOutput("]");
    }
    for (int i = 0; i < calls; ++i) AppendOutput(")");
}

void CScriptCompiler::WriteTrigger(const CScriptTrigger& trigger, CGameEntity& object) {
    const std::string_view signature = FullText(m_triggerIds, trigger.m_triggerID);
    AppendOutput("\t");
    if (trigger.m_flags & CScriptTrigger::kFlagNegate) AppendOutput("!");
    AppendOutput(TextBeforeCharacter(signature, '('));
    AppendOutput("(");
    if (const SWrittenForm* form = FindForm(kTriggerForms, ClassifySignature(signature).m_layout)) {
        const SStatementFields fields{trigger.m_specifier, trigger.m_specifier, trigger.m_text1, trigger.m_text2,
                                      {trigger.m_parameter1, trigger.m_parameter2, trigger.m_parameter3}, {}};
        WriteParameters(*this, signature, form->letters, fields);
    } else {
        // Reported against no source line: the text is being written, not read.
        const int32_t line = m_lineNumber;
        m_lineNumber = 0;
        ReportError("Parser Error: Unknown statement");
        m_lineNumber = line;
    }
    AppendOutput(")\t");
    // The trigger as stored: the comment tells whether it holds, before any negation.
    AppendOutput(object.EvaluateStatusTrigger(trigger) != 0 ? "// <TRUE>\n" : "// <FALSE>\n");
}

void CScriptCompiler::WriteAction(const CScriptAction& action) {
    const std::string_view signature = FullText(m_actionIds, action.m_actionID);
    AppendOutput("\t\t");
    AppendOutput(TextBeforeCharacter(signature, '('));
    AppendOutput("(");
    // The actor is never written: an action given to another object comes out as its inner action.
    // Layouts without a written form leave the parentheses empty without a report.
    if (const SWrittenForm* form = FindForm(kActionForms, ClassifySignature(signature).m_layout)) {
        const SStatementFields fields{action.m_targetSpecifier, action.m_thirdSpecifier, action.m_text1,
                                      action.m_text2, {action.m_parameter1, action.m_parameter2, action.m_parameter3},
                                      action.m_point};
        WriteParameters(*this, signature, form->letters, fields);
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
