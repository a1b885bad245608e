#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/text_map.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"
#include "resources/text/string_overrides.h"

class CStringTableFile;
class CMappedFile;

// While set, fetched texts carry their reference ("%ld : %s", "%ld : NOTEXT"): the setting
// "Strref On" of "Program Options", set by the application at start.
extern bool g_bStrrefOn;

// The voice sound of a string: the sound resource's name and its two variation values.
struct CStringSoundRef {
    CResourceName m_name;
    uint32_t m_nFirstVariation = 0;
    uint32_t m_nSecondVariation = 0;
};

struct CStringFetchResult {
    CTextString m_text;
    CStringSoundRef m_sound;
};

// String references to text and sound: two string-table files (the default wording and the
// alternative one the game selects), text tokens, engine strings from 0xF00000 remapped through a
// table, and override strings that take precedence over both files.
class CStringTable {
public:
    static constexpr int32_t kEngineStringBase = 0xF00000;

    CStringTable();
    ~CStringTable();
    CStringTable(const CStringTable&) = delete;
    CStringTable& operator=(const CStringTable&) = delete;

    // Maps the file (language folders first) as table 0 or 1. A missing or malformed file leaves
    // that table closed; table 1 then falls back to table 0.
    bool OpenTable(int index, const char* virtualPath);
    // References whose low 24 bits lie in [base, base + count) become references[r - base].
    void SetRemap(int32_t base, int count, const int32_t* references);

    bool Fetch(int32_t reference, CStringFetchResult& result, bool noPrefix = false);
    // The selected table's sound of the reference; neither overrides nor the remap apply.
    bool FetchSound(int32_t reference, CStringSoundRef& sound);
    void LoadOverrides() { m_overrides.Load(); }

    // With the token flag (4): tokens in angle brackets replaced from the token map, spans in
    // square brackets dropped, backslash escapes resolved, carriage returns dropped and trailing
    // line feeds removed. Otherwise the text as it is.
    CTextString SubstituteTokens(const CTextString& text, uint16_t entryFlags) const;

    // Token name (without the brackets, case-sensitive) -> text.
    CTextMap& GetTokens() { return m_tokens; }
    CStringOverrides& GetOverrides() { return m_overrides; }
    // 0 the default file, 1 the alternative file.
    uint8_t GetSelectedTable() const { return m_nSelectedTable; }
    void SetSelectedTable(uint8_t table) { m_nSelectedTable = table ? 1 : 0; }
    bool IsTableOpen(int index) const;

private:
    struct CTable;
    const CTable* SelectedTable() const;

    CTextMap m_tokens;
    uint8_t m_nSelectedTable = 0;
    CStringOverrides m_overrides;
    std::unique_ptr<CTable> m_tables[2];
    CTable* m_pTable[2] = {nullptr, nullptr};  // table 1 is table 0 when the alternative is missing
    std::vector<int32_t> m_remap;
    int32_t m_nRemapBase = 0;
};
