/*
 * Splits INI text into sections of key/value pairs and finds them again by name. ParseText sends
 * each header through FindSection and each pair through SetValue, so a repeated section is
 * continued and a repeated key takes the later value. FindSection also moves m_pCached, which
 * FindValueCached tries first. Sections and pairs that were handed out stay in place until Clear,
 * which ParseText calls at its start.
 */
#include "resources/text/ini_reader.h"
#include "core/types/text_scan.h"

#include <strings.h>

namespace {

bool SameNoCase(const CTextString& a, const char* b) {
    return b != nullptr && strcasecmp(a.c_str(), b) == 0;
}

}  // namespace

CIniPair* CIniSection::FindKey(const char* key) {
    for (CIniPair& pair : m_pairs)
        if (SameNoCase(pair.m_key, key)) return &pair;
    return nullptr;
}

void CIniSection::SetValue(const CTextString& key, const CTextString& value) {
    if (CIniPair* pair = FindKey(key.c_str())) {
        pair->m_value = value;
        return;
    }
    m_pairs.push_back({key, value});
}

CIniReader::CIniReader() = default;
CIniReader::~CIniReader() = default;

void CIniReader::Clear() {
    m_sections.clear();
    // The cached section was owned by the list just emptied, so the pointer must go with it.
    m_pCached = nullptr;
}

int CIniReader::ParseText(std::string_view text) {
    Clear();
    int count = 0;
    CIniSection* current = nullptr;
    while (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string_view raw = text.substr(0, end);
        // The rest still begins with its line end; the loop below drops the whole run of them, so
        // "\r\n" counts as one break and blank lines vanish.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
        while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);

        const std::string_view line = TrimWhiteRight(TrimWhiteLeft(raw));
        // Three characters is the shortest useful line, as in "a=b".
        if (line.size() <= 2 || line.front() == '/' || line.front() == ';') continue;
        if (line.front() == '[') {
            // A line with '[' but no ']' falls through and may still be a pair: "[a=b" stores the
            // key "[a".
            const size_t close = line.find(']', 1);
            if (close != std::string_view::npos) {
                const CTextString name = ToText(TrimWhiteRight(TrimWhiteLeft(line.substr(1, close - 1))));
                current = FindSection(name.c_str());
                if (!current) {
                    m_sections.push_back(std::make_unique<CIniSection>(name));
                    current = m_sections.back().get();
                }
                continue;
            }
        }
        const size_t equals = line.find('=');
        // The first '=' splits the line, so "x=1=2" gives "x" the value "1=2". A line with nothing
        // before or after it is dropped.
        if (equals == std::string_view::npos || equals == 0 || equals >= line.size() - 1) continue;
        if (!current) continue;
        current->SetValue(ToText(TrimWhiteRight(line.substr(0, equals))),
                          ToText(TrimWhiteLeft(line.substr(equals + 1))));
        // Counts stored lines, not distinct keys: "a=1" and then "a=2" count as two but leave one
        // pair.
        ++count;
    }
    m_pCached = m_sections.empty() ? nullptr : m_sections.front().get();
    return count;
}

CIniSection* CIniReader::FindSection(const char* name) {
    for (const std::unique_ptr<CIniSection>& section : m_sections) {
        if (SameNoCase(section->GetName(), name)) {
            m_pCached = section.get();
            return m_pCached;
        }
    }
    return nullptr;
}

CIniPair* CIniReader::FindValue(const char* section, const char* key) {
    CIniSection* found = FindSection(section);
    return found ? found->FindKey(key) : nullptr;
}

CIniPair* CIniReader::FindValueCached(const char* section, const char* key) {
    // Section names are unique in the list, so a key missing here needs no wider search.
    if (m_pCached && SameNoCase(m_pCached->GetName(), section)) return m_pCached->FindKey(key);
    return FindValue(section, key);
}
