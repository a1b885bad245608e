/*
 * Converts cell texts to numbers through the C library's parsers, which stop at the first
 * character that does not fit, and clamps the wide results to 32 bits.
 */
#include "rules/table_values.h"

#include <cerrno>
#include <cstdlib>

#include "core/types/saturate.h"
#include "core/types/text_string.h"
#include "resources/text/text_table.h"

namespace {

// strtoll saturates where atol would overflow; the low 32 bits are what a 32-bit long keeps of a
// value in range, and the saturated ends give the extreme 32-bit values.
int64_t ParseDecimal(const CTextString& text) { return std::strtoll(text.c_str(), nullptr, 10); }

}  // namespace

int32_t TextToInt(const CTextString& text) { return SaturateToInt32(ParseDecimal(text)); }

bool ReadDecimal(const CTextString& text, int32_t& value) {
    const char* start = text.c_str();
    char* end = nullptr;
    const int64_t v = std::strtoll(start, &end, 10);
    // No digits were consumed, as with an empty cell; "12abc" still passes and gives 12.
    if (end == start) return false;
    value = SaturateToInt32(v);
    return true;
}

uint32_t TextToUnsigned(const CTextString& text) {
    const int64_t v = ParseDecimal(text);
    if (v > int64_t(UINT32_MAX)) return UINT32_MAX;
    // Below the 32-bit range the result stays at 0x80000000; -1 passes on to the cast and wraps.
    if (v < INT32_MIN) return uint32_t(INT32_MIN);
    return uint32_t(v);
}

uint32_t TextToHex(const CTextString& text) {
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 16);
    return v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
}

double TextToDouble(const CTextString& text) { return std::strtod(text.c_str(), nullptr); }

CTextString DecimalText(int64_t value) {
    CTextString text;
    text.Format("%lld", static_cast<long long>(value));
    return text;
}

int FindColumnIndex(const CTextTable& table, const char* label) {
    CTextString wanted(label);
    // Only the wanted label is upper-cased; the table's labels are compared as GetColumnLabel
    // returns them.
    wanted.MakeUpper();
    for (int c = 0; c < table.GetColumnCount(); ++c)
        if (table.GetColumnLabel(c) == wanted) return c;
    return -1;
}
