#pragma once

#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "core/types/text_string.h"
#include "resources/objects/resource.h"

struct CIniPair {
    CTextString m_key;
    CTextString m_value;
};

// One [section] of an INI text: its key/value pairs in file order.
class CIniSection {
public:
    explicit CIniSection(const CTextString& name) : m_name(name) {}

    // The first pair of that key, compared without regard to case; null when none.
    CIniPair* FindKey(const char* key);
    // Replaces the value of the first pair with that key, else appends a pair.
    void SetValue(const CTextString& key, const CTextString& value);

    const CTextString& GetName() const { return m_name; }
    const std::deque<CIniPair>& GetPairs() const { return m_pairs; }

private:
    CTextString m_name;
    std::deque<CIniPair> m_pairs;  // a deque: pairs handed out stay put when more are appended
};

// An INI text (resource type 2050): sections of key/value pairs, used for creature animation
// descriptions and the like. Names and keys are matched without regard to case.
class CIniReader {
public:
    CIniReader();
    ~CIniReader();
    CIniReader(const CIniReader&) = delete;
    CIniReader& operator=(const CIniReader&) = delete;

    // Reads the resource of that name; returns the number of key/value lines stored (0 when the
    // resource is missing).
    int Load(const char* name);
    // The reader behind Load, over the resource's bytes.
    int ParseText(std::string_view text);
    void Clear();

    CIniSection* FindSection(const char* name);
    CIniPair* FindValue(const char* section, const char* key);
    // As FindValue, trying the section found last first.
    CIniPair* FindValueCached(const char* section, const char* key);

    size_t GetSectionCount() const { return m_sections.size(); }
    CIniSection* GetSection(size_t index) const { return m_sections[index].get(); }

private:
    CIniTextRef m_resource;
    std::vector<std::unique_ptr<CIniSection>> m_sections;
    CIniSection* m_pCached = nullptr;
};
