#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/types/text_string.h"
#include "resources/objects/resource.h"
#include "resources/text/table_load.h"

// One line of an identifier list.
struct CIdTableEntry {
    int32_t m_id = 0;
    CTextString m_symbol;  // the word as written, with any bracketed parameter list
    CTextString m_name;    // the symbol before its first "(", trimmed
};

// An identifier list (resource type 1008): numbers paired with symbols, one pair a line after a
// header line. Answers look-ups by number and by symbol.
class CIdTable {
public:
    CIdTable();
    ~CIdTable();
    CIdTable(const CIdTable&) = delete;
    CIdTable& operator=(const CIdTable&) = delete;

    // Reads the named list without an index.
    static std::unique_ptr<CIdTable> CIdTableFromResource(const char* name);

    // Reads the list of that name (an empty name, or a missing resource, gives an empty table);
    // what an earlier read held is dropped first.
    ETableLoad Load(const char* name, bool buildIndex);
    // The reader behind Load, over the resource's text.
    void ParseText(std::string_view text, bool buildIndex);

    // Indexed: the last entry with that id, for 0 < id < index size. Otherwise the first entry.
    const CIdTableEntry* FindById(int32_t id) const;
    // The first entry whose name equals the trimmed text (upper case on both sides unless
    // caseSensitive).
    const CIdTableEntry* FindBySymbol(const char* text, bool caseSensitive) const;

    size_t GetCount() const { return m_entries.size(); }
    const CIdTableEntry& GetEntry(size_t index) const { return *m_entries[index]; }
    bool IsIndexed() const { return m_indexed; }
    uint32_t GetIndexSize() const { return m_indexSize; }

private:
    void Clear();

    CResourceHolder<1008> m_resource;
    std::vector<std::unique_ptr<CIdTableEntry>> m_entries;  // file order
    bool m_indexed = false;
    // m_index[id] when the ids are dense enough for an array; a hash map over the same ids when a
    // list names a very high id, so that no list can make the table allocate by its numbers.
    std::vector<const CIdTableEntry*> m_index;
    std::unordered_map<int32_t, const CIdTableEntry*> m_sparseIndex;
    uint32_t m_indexSize = 0;  // highest id + 1
};

// Reads one line as "%i %s" would: an optionally signed decimal, "0x" hexadecimal or leading-0
// octal number, then a word of at most 255 characters; nothing after a NUL byte is read. A part
// that cannot be read keeps its value (the number first: when it fails, the word is not read
// either).
void ScanIdLine(std::string_view line, int32_t& id, CTextString& word);
