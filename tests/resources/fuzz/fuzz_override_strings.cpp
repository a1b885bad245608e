// Override strings over any bytes, in both stored forms. The input is a flags byte (bit 0: a TOT
// resource is there), the TOH size as two bytes, the TOH and then the TOT. Whatever is read writes
// back in the current form, and in the older one, to resources that read again the same; a refusal
// gives a reason and no strings.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/types/text_scan.h"
#include "resources/text/override_strings_file.h"
#include "writers/string_table_writer.h"

namespace {

bool Same(const std::vector<COverrideString>& a, const std::vector<COverrideString>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].m_nReference != b[i].m_nReference || a[i].m_text != b[i].m_text) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool haveTot = data[0] & 1;
    const size_t tohSize = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const std::span<const uint8_t> toh(data + 3, tohSize);
    const std::span<const uint8_t> tot(data + 3 + tohSize, size - 3 - tohSize);

    std::vector<COverrideString> strings;
    std::string error;
    if (!ReadOverrideStrings(toh, haveTot ? &tot : nullptr, "fuzz.toh", strings, &error)) {
        if (error.empty() || !strings.empty()) std::abort();
        return 0;
    }
    bool older = false;
    for (const COverrideString& s : strings) {
        if (s.m_text.find('\0') != std::string::npos) std::abort();
        older = older || TrimWhiteRight(s.m_text).size() != s.m_text.size();
    }

    std::vector<COverrideString> again;
    const std::vector<uint8_t> current = WriteOverrideStrings(strings);
    if (!ReadOverrideStrings(current, nullptr, "current.toh", again) || !Same(strings, again)) std::abort();

    // The older form drops trailing white space, so only texts without it come back whole.
    if (older) return 0;
    std::vector<uint8_t> oldToh, oldTot;
    WriteOverrideStringsV1(strings, oldToh, oldTot);
    const std::span<const uint8_t> oldTotSpan(oldTot);
    if (!ReadOverrideStrings(oldToh, &oldTotSpan, "older.toh", again) || !Same(strings, again)) std::abort();
    return 0;
}
