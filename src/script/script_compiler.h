#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "script/id_table.h"
#include "script/object_specifier.h"
#include "script/script_action.h"

class CCompiledScript;
class CGameEntity;
class CScriptCondition;
class CScriptResponse;
class CScriptResponseSet;
class CScriptTrigger;

// One source line with everything but letters, digits and the marks of the script syntax dropped,
// cut at the first "//". Blanks go inside quoted texts too.
std::string NormalizeScriptLine(std::string_view line);

// The layout a parameter signature falls into, and how many parameters the comma check expects.
struct CSignatureLayout {
    int16_t m_layout = -1;  // -1: no layout
    int m_count = -1;       // -1: no comma check
};

// The script compiler: turns condition and action texts, one statement a line, into triggers,
// responses and whole blocks. Names are looked up in the identifier lists "TRIGGER", "ACTION" and
// "OBJECT"; the parameters of a statement are split by the signature its list entry carries.
// Compiling never stops: every problem goes to m_errors with its line number.
class CScriptCompiler {
public:
    // Nested object functions and nested action overrides stop here, so that no line can exhaust
    // the stack.
    static constexpr int kMaxNesting = 32;
    // The lists the type fields of a bracketed object are read and written by, in field order.
    static constexpr const char* kTypeLists[7] = {"EA", "GENERAL", "RACE", "CLASS", "SPECIFIC", "GENDER", "ALIGN"};

    // Loads the three lists from the catalog; a missing list stays empty.
    CScriptCompiler();
    ~CScriptCompiler();
    CScriptCompiler(const CScriptCompiler&) = delete;
    CScriptCompiler& operator=(const CScriptCompiler&) = delete;

    // Field n (from 1) of the signature's parameter list, trimmed; empty past the last field.
    static std::string_view GetSignatureParameter(std::string_view signature, int n);
    // The letter of a parameter: its text before the first ":", trimmed.
    static std::string_view ParameterType(std::string_view parameter);
    // The identifier list after the parameter's first "*"; empty when none.
    static std::string_view ParameterListName(std::string_view parameter);
    // True when the first two parameters are named "name*" and "area*", letter case aside.
    static bool IsNameAreaSignature(std::string_view signature);
    static CSignatureLayout ClassifySignature(std::string_view signature);

    void Reset();
    // The triggers of the text collect in m_condition.
    void CompileConditionText(std::string_view text);
    // The actions of the text collect in m_response (weight 100).
    void CompileActionText(std::string_view text);
    // A whole script source, block after block, into m_script; a block left open at the end is
    // reported. What the build compiles the installation's script sources with.
    void CompileScriptText(std::string_view text);
    // One source line; returns the new mode.
    int16_t ParseLine(std::string_view line);

    void StartCondition();
    void StartResponseSet();
    void StartResponse(int16_t weight);
    void FinishBlock();

    // Appends a trigger to m_condition and returns 1, or -1 having appended nothing.
    int32_t ParseTrigger(std::string_view text);
    CScriptAction ParseAction(std::string_view text);
    CObjectSpecifier ParseObject(std::string_view text);
    CObjectSpecifier ParseObjectFunction(std::string_view text);
    CObjectSpecifier ObjectFunctionSpecifier(std::string_view name);
    // A point written "[X.Y]"; (0, 0) and a report when either coordinate is missing.
    CPosition ParsePoint(std::string_view text);

    int16_t LookupAction(std::string_view name);
    int16_t LookupTrigger(std::string_view name);
    uint8_t LookupObjectFunction(std::string_view name);
    // The full text (name and signature) of the list's entry of that name; empty when none.
    static CTextString GetSignature(const CIdTable& list, std::string_view name);
    // A symbol of the named list (loaded for this one look-up), else the leading decimal number.
    static int32_t ResolveInteger(std::string_view text, std::string_view listName);

    // Appends the message and the line it was found on to m_errors; nothing stops a compile.
    void ReportError(std::string_view message);

    // Source text back from compiled records, appended to m_output in the syntax the compiler reads.
    // The object answers the status comment of each trigger line.
    //
    // Writes the script's source to folder/NAME.baf (created or replaced) with a compiler of its
    // own, so the lists are read afresh. False, with nothing written, when the resource name is no
    // plain file name; false too when the file cannot be made or the whole text not written.
    static bool WriteSourceFile(const CCompiledScript& script, std::string_view folder, CGameEntity& object);
    void WriteScriptText(const CCompiledScript& script, CGameEntity& object);
    void WriteResponses(const CScriptResponseSet& responseSet);
    void WriteTrigger(const CScriptTrigger& trigger, CGameEntity& object);
    void WriteAction(const CScriptAction& action);
    void WriteObject(const CObjectSpecifier& specifier);
    // The entry's full text when the named list (loaded for this one value) has the id, else the
    // number; an empty list name writes the number.
    void WriteValue(int32_t value, std::string_view listName);
    void WritePoint(int32_t x, int32_t y);
    int32_t AppendOutput(std::string_view text);

    int16_t m_mode = 0;
    int32_t m_lineNumber = 0;
    std::unique_ptr<CCompiledScript> m_script;
    std::unique_ptr<CScriptResponseSet> m_responseSet;
    std::unique_ptr<CScriptCondition> m_condition;
    std::unique_ptr<CScriptResponse> m_response;
    CTextString m_errors;
    CTextString m_output;
    CIdTable m_actionIds;
    CIdTable m_triggerIds;
    CIdTable m_objectIds;

private:
    void CompileLines(std::string_view text);
    // Reports and returns false once the nesting limit is reached.
    bool EnterNesting(int& depth);

    int m_objectDepth = 0;
    int m_actionDepth = 0;
};
