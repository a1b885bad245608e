// The parameter signatures of the trigger and action lists and their layouts. The letters decide
// which source parameter fills which field; the compiler and the source writer share the table.
#include <array>
#include <cstddef>
#include <string_view>

#include "core/types/text_scan.h"
#include "script/script_compiler.h"
#include "script/script_text.h"

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

// The name of a parameter: everything after its first ":", the asterisk and list name included.
std::string_view ParameterName(std::string_view parameter) { return TextAfterCharacter(parameter, ':'); }

struct Row {
    std::string_view letters;  // one letter per examined parameter
    bool restIgnored;          // false: the row needs the next parameter empty
    int nameArea;              // 1: name/area signatures only; -1: others only; 0: either
    int16_t layout;
    int count;
};

// Longer rows first, so that "rest ignored" rows never hide a longer one sharing their start.
constexpr std::array<Row, 40> kRows = {{
    {"SSIII", true, 1, 37, 5},  {"SSIII", true, -1, 40, 5}, {"SOIII", true, 0, 24, 5},
    {"SSII", false, 1, 33, 4},  {"SSII", false, -1, 35, 4}, {"OIII", true, 0, 31, 4},
    {"SIII", true, 0, 21, 4},   {"SOII", false, 0, 23, 4},  {"SSPI", true, 0, 25, 4},
    {"SSSO", true, 0, 29, 4},   {"SSSS", true, 0, 41, 5},   {"SSI", false, 1, 13, 3},
    {"SSI", false, -1, 34, 3},  {"PII", true, 0, 32, 3},    {"OIO", true, 0, 3, 3},
    {"OII", false, 0, 19, 3},   {"III", false, 0, 36, 3},   {"SII", false, 0, 20, 3},
    {"SPI", true, 0, 17, 3},    {"SOI", false, 0, 22, 3},   {"SOP", true, 0, 27, 3},
    {"SSO", true, 0, 28, 3},    {"SSP", false, 0, 26, 3},   {"SSS", false, 0, 30, 3},
    {"PI", false, 0, 2, 2},     {"OO", true, 0, 8, 2},      {"OP", true, 0, 7, 2},
    {"OA", true, 0, 10, -1},    {"OI", false, 0, 9, 2},     {"OS", true, 0, 39, 2},
    {"II", false, 0, 14, 2},    {"SI", false, 0, 12, 2},    {"SP", false, 0, 16, 2},
    {"SO", false, 0, 15, 2},    {"SS", false, 0, 18, 2},    {"P", false, 0, 1, 1},
    {"O", false, 0, 4, 1},      {"I", false, 0, 6, 1},      {"S", false, 0, 11, 1},
    {"", false, 0, 5, 0},
}};

}  // namespace

std::string_view CScriptCompiler::GetSignatureParameter(std::string_view signature, int n) {
    std::string_view list = TrimWhite(TextAfterCharacter(signature, '('));
    if (!list.empty()) list.remove_suffix(1);  // the closing parenthesis
    if (n < 1) return {};
    for (int field = 1; field < n; ++field) {
        const size_t comma = list.find(',');
        if (comma == std::string_view::npos) return {};
        list = list.substr(comma + 1);
    }
    return TrimWhite(list.substr(0, list.find(',')));
}

std::string_view CScriptCompiler::ParameterType(std::string_view parameter) {
    return TrimWhite(parameter.substr(0, parameter.find(':')));
}

std::string_view CScriptCompiler::ParameterListName(std::string_view parameter) {
    return TextAfterCharacter(parameter, '*');
}

bool CScriptCompiler::IsNameAreaSignature(std::string_view signature) {
    return EqualsNoCase(ParameterName(GetSignatureParameter(signature, 1)), "name*") &&
           EqualsNoCase(ParameterName(GetSignatureParameter(signature, 2)), "area*");
}

CSignatureLayout CScriptCompiler::ClassifySignature(std::string_view signature) {
    // An empty first parameter is layout 5 whatever follows, as the source writer relies on.
    if (GetSignatureParameter(signature, 1).empty()) return {5, 0};
    const bool nameArea = IsNameAreaSignature(signature);
    for (const Row& row : kRows) {
        if (row.letters.empty()) continue;
        if (row.nameArea == 1 && !nameArea) continue;
        if (row.nameArea == -1 && nameArea) continue;
        bool match = true;
        for (size_t i = 0; i < row.letters.size() && match; ++i) {
            const std::string_view letter = ParameterType(GetSignatureParameter(signature, int(i) + 1));
            match = letter.size() == 1 && letter[0] == row.letters[i];
        }
        if (!match) continue;
        if (!row.restIgnored && !GetSignatureParameter(signature, int(row.letters.size()) + 1).empty())
            continue;
        return {row.layout, row.count};
    }
    return {};
}
