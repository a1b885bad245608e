// The compiler's error text and the syntax of points.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/types/text_scan.h"
#include "script/script_compiler.h"

namespace {

// Base-10 value of the leading part of text, as the C library reads it; no digits read as 0.
int64_t LeadingDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const uint64_t magnitude = ScanSaturatingDigits(text, i, 10, negative);
    return int64_t(negative ? uint64_t(0) - magnitude : magnitude);
}

// The low 16 bits, sign-extended: what a coordinate keeps of a larger number.
int32_t Low16(int64_t value) { return int16_t(uint16_t(uint64_t(value))); }

}  // namespace

void CScriptCompiler::ReportError(std::string_view message) {
    char line[32];
    std::snprintf(line, sizeof line, "%ld\n", long(m_lineNumber));
    const std::string text = std::string(message) + " Line Number:" + line;
    m_errors += CTextString::ConstructFromBuffer(text.data(), int(text.size()));
}

CPosition CScriptCompiler::ParsePoint(std::string_view text) {
    // The brackets are not examined: the first and the last character are dropped unseen.
    const std::string_view inner = text.empty() ? text : text.substr(1);
    const size_t dot = inner.find('.');
    if (!inner.empty() && dot != std::string_view::npos && dot > 0) {
        std::string_view y = inner.substr(dot + 1);
        if (!y.empty()) y.remove_suffix(1);
        if (!y.empty()) {
            CPosition point;
            point.x = Low16(LeadingDecimal(inner.substr(0, dot)));
            point.y = Low16(LeadingDecimal(y));
            return point;
        }
    }
    ReportError("Illegal Point.  Proper format: [X.Y]");
    return {};
}
