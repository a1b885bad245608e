#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"

// One source line with everything but letters, digits and the marks of the script syntax dropped,
// cut at the first "//". Blanks go inside quoted texts too.
std::string NormalizeScriptLine(std::string_view line);

// The layout a parameter signature falls into, and how many parameters the comma check expects.
struct CSignatureLayout {
    int16_t m_layout = -1;  // -1: no layout
    int m_count = -1;       // -1: no comma check
};

// The script compiler: turns condition and action texts into triggers and responses. So far it
// holds the grammar of the parameter signatures that the "TRIGGER" and "ACTION" lists carry, the
// point syntax and the error text; the game holds one for the dialogue's script texts.
class CScriptCompiler {
public:
    // Field n (from 1) of the signature's parameter list, trimmed; empty past the last field.
    static std::string_view GetSignatureParameter(std::string_view signature, int n);
    // The letter of a parameter: its text before the first ":", trimmed.
    static std::string_view ParameterType(std::string_view parameter);
    // The identifier list after the parameter's first "*"; empty when none.
    static std::string_view ParameterListName(std::string_view parameter);
    // True when the first two parameters are named "name*" and "area*", letter case aside.
    static bool IsNameAreaSignature(std::string_view signature);
    static CSignatureLayout ClassifySignature(std::string_view signature);

    // Appends the message and the line it was found on to m_errors; nothing stops a compile.
    void ReportError(std::string_view message);
    // A point written "[X.Y]"; (0, 0) and a report when either coordinate is missing.
    CPosition ParsePoint(std::string_view text);

    int32_t m_lineNumber = 0;
    CTextString m_errors;
};
