// INI texts over any bytes: the count covers every pair kept, every section and pair is found
// again by its name and key (cached or not), names, keys and values are trimmed and non-empty, and a
// text written back from what was read reads again the same.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/types/text_scan.h"
#include "resources/text/ini_reader.h"

namespace {

std::string_view View(const CTextString& text) { return {text.c_str(), size_t(text.GetLength())}; }

bool Trimmed(std::string_view s) { return TrimWhite(s) == s && s.find_first_of("\r\n") == std::string_view::npos; }

// Each section as "[name]" and its pairs as "key=value", one a line.
std::string Write(CIniReader& ini) {
    std::string out;
    for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
        const CIniSection& section = *ini.GetSection(s);
        out += "[" + std::string(View(section.GetName())) + (section.GetName().IsEmpty() ? " ]\n" : "]\n");
        for (const CIniPair& pair : section.GetPairs())
            out += std::string(View(pair.m_key)) + "=" + std::string(View(pair.m_value)) + "\n";
    }
    return out;
}

bool Same(CIniReader& a, CIniReader& b) {
    if (a.GetSectionCount() != b.GetSectionCount()) return false;
    for (size_t s = 0; s < a.GetSectionCount(); ++s) {
        const CIniSection& x = *a.GetSection(s);
        const CIniSection& y = *b.GetSection(s);
        if (!(x.GetName() == y.GetName()) || x.GetPairs().size() != y.GetPairs().size()) return false;
        for (size_t i = 0; i < x.GetPairs().size(); ++i)
            if (!(x.GetPairs()[i].m_key == y.GetPairs()[i].m_key) || !(x.GetPairs()[i].m_value == y.GetPairs()[i].m_value))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CIniReader ini;
    const int count = ini.ParseText(text);
    size_t pairs = 0;
    for (size_t s = 0; s < ini.GetSectionCount(); ++s) {
        CIniSection* section = ini.GetSection(s);
        const char* name = section->GetName().c_str();
        if (!Trimmed(View(section->GetName())) || View(section->GetName()).find(']') != std::string_view::npos)
            std::abort();
        if (ini.FindSection(name) != section) std::abort();
        for (const CIniPair& pair : section->GetPairs()) {
            if (pair.m_key.IsEmpty() || pair.m_value.IsEmpty() || !Trimmed(View(pair.m_key)) || !Trimmed(View(pair.m_value)))
                std::abort();
            if (ini.FindValue(name, pair.m_key.c_str()) != &pair || ini.FindValueCached(name, pair.m_key.c_str()) != &pair)
                std::abort();
        }
        pairs += section->GetPairs().size();
    }
    if (count < 0 || pairs > size_t(count)) std::abort();

    // Names, keys and values that hold a zero byte compare as their text before it, so they are
    // not written back.
    if (std::memchr(data, 0, size)) return 0;
    const std::string written = Write(ini);
    CIniReader again;
    again.ParseText(written);
    if (!Same(ini, again)) std::abort();
    return 0;
}
