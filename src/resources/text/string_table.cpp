/*
 * Resolves a string reference to text and sound. Fetch asks the overrides first, then applies the
 * remap, reads the entry from the selected table and replaces tokens if the entry's flags ask for
 * it. Ownership and lookup are separate: m_tables owns the opened files, while m_pTable says what
 * each slot reads, and slot 1 may borrow slot 0's table. Code that replaces an owner must
 * therefore update the pointers as well.
 */
#include "resources/text/string_table.h"

#include <SDL_log.h>

#include <cstring>
#include <string>

#include "platform/utf8_text.h"
#include "resources/catalog/mapped_file.h"
#include "resources/text/string_table_file.h"

bool g_bStrrefOn = false;

// The view refers to the mapped bytes without copying them, so both live and die together.
// Declared second, the view is destroyed first.
struct CStringTable::CTable {
    CMappedFile m_file;
    CStringTableFile m_view;
};

CStringTable::CStringTable() : m_tokens(10) {}

CStringTable::~CStringTable() { m_tokens.RemoveAll(); }

bool CStringTable::IsTableOpen(int index) const {
    return index >= 0 && index < 2 && m_pTable[index] && m_pTable[index]->m_view.IsOpen();
}

bool CStringTable::OpenTable(int index, const char* virtualPath) {
    if (index < 0 || index > 1) return false;
    m_pTable[index] = nullptr;
    // If table 1 borrows table 0, its pointer dangles from here until the last step sets it again.
    // That step must therefore run even when the open fails.
    m_tables[index].reset();
    auto table = std::make_unique<CTable>();
    bool ok = table->m_file.Open(virtualPath);
    if (ok) {
        std::string error;
        ok = table->m_view.Open({table->m_file.Data(), table->m_file.Size()}, virtualPath, &error);
        if (!ok) SDL_Log("string table refused: %s", error.c_str());
    }
    if (ok) {
        // Moving the owner leaves the CTable at its address, so the raw pointer taken next stays
        // valid.
        m_tables[index] = std::move(table);
        m_pTable[index] = m_tables[index].get();
    } else if (index == 1) {
        m_pTable[1] = m_pTable[0];
    }
    // A table 1 that fell back follows a newly opened table 0.
    if (index == 0 && !m_tables[1]) m_pTable[1] = m_pTable[0];
    return ok;
}

void CStringTable::SetRemap(int32_t base, int count, const int32_t* references) {
    m_nRemapBase = base;
    if (count > 0 && references)
        m_remap.assign(references, references + count);
    else
        m_remap.clear();
}

const CStringTable::CTable* CStringTable::SelectedTable() const {
    const CTable* table = m_pTable[m_nSelectedTable ? 1 : 0];
    return table && table->m_view.IsOpen() ? table : nullptr;
}

bool CStringTable::Fetch(int32_t reference, CStringFetchResult& result, bool noPrefix) {
    result.m_text.Empty();
    result.m_sound = CStringSoundRef();
    // These two references mean no string: they succeed with empty text and no sound, and an
    // override for them is not consulted.
    if (reference == 0 || reference == -1) return true;
    if (m_overrides.Get(reference, result.m_text)) return true;

    // The override lookup used the full reference; from here the top 8 bits are ignored. With base
    // 0xF00000, reference 0x01F00002 has low part 0xF00002 and takes m_remap[2].
    const int32_t low = reference & 0xFFFFFF;
    if (low >= m_nRemapBase && int64_t(low) - m_nRemapBase < int64_t(m_remap.size()))
        reference = m_remap[size_t(low - m_nRemapBase)];

    const CTable* table = SelectedTable();
    if (!table) return false;
    const uint32_t index = uint32_t(reference) & 0xFFFFFF;
    CStringTableEntry entry;
    if (!table->m_view.GetEntry(index, entry)) {
        // The caller gets a visible text along with the false result, so showing it reveals the
        // bad index.
        result.m_text.Format("Invalid: %ld", long(index));
        return false;
    }
    if (entry.m_wFlags & CStringTableEntry::kHasSound) {
        result.m_sound.m_name = CResourceName(entry.SoundName());
        result.m_sound.m_nFirstVariation = entry.m_nFirstVariation;
        result.m_sound.m_nSecondVariation = entry.m_nSecondVariation;
    }
    if (entry.m_wFlags & CStringTableEntry::kHasText) {
        std::string_view bytes;
        std::string error;
        if (!table->m_view.GetText(entry, bytes, &error)) {
            SDL_Log("string %ld not read: %s", long(index), error.c_str());
            return false;
        }
        result.m_text = SubstituteTokens(CTextString(bytes.data(), int(bytes.size())), entry.m_wFlags);
        if (g_bStrrefOn && !noPrefix) {
            // A copy is needed because Format writes to the very string it would be reading from.
            const CTextString text = result.m_text;
            result.m_text.Format("%ld : %s", long(index), text.c_str());
        }
    } else if (g_bStrrefOn) {
        result.m_text.Format("%ld : NOTEXT", long(index));
    }
    return true;
}

// Has no early return for special references, unlike Fetch: 0 reads entry 0, and -1 asks for entry
// 0xFFFFFF.
bool CStringTable::FetchSound(int32_t reference, CStringSoundRef& sound) {
    sound = CStringSoundRef();
    const CTable* table = SelectedTable();
    if (!table) return false;
    CStringTableEntry entry;
    if (!table->m_view.GetEntry(uint32_t(reference) & 0xFFFFFF, entry)) return false;
    if (entry.m_wFlags & CStringTableEntry::kHasSound) {
        sound.m_name = CResourceName(entry.SoundName());
        sound.m_nFirstVariation = entry.m_nFirstVariation;
        sound.m_nSecondVariation = entry.m_nSecondVariation;
    }
    return true;
}

// A flagged text a[b]c\[d becomes ac[d: the bracketed span goes, and the backslash keeps the
// second bracket as a plain character.
CTextString CStringTable::SubstituteTokens(const CTextString& text, uint16_t entryFlags) const {
    if (!(entryFlags & CStringTableEntry::kHasTokens)) return text;
    std::string out;
    out.reserve(size_t(text.GetLength()));
    const char* p = text.c_str();
    const auto append = [&out](int codePoint) {
        char buffer[8];
        char* cursor = buffer;
        const int n = Utf8Encode(cursor, codePoint);
        out.append(buffer, size_t(n));
    };
    for (;;) {
        const int c = Utf8Decode(p);
        if (c == 0) break;
        if (c == '<') {
            const char* close = std::strchr(p, '>');
            // An opening bracket without its partner ends the result here, keeping what was
            // gathered so far.
            if (!close) break;
            const CTextString name(p, int(close - p));
            CTextString value;
            // The value is appended without being scanned, so brackets or escapes inside it stay
            // literal. An unknown token is logged and leaves nothing in the text.
            if (m_tokens.Lookup(name.c_str(), value))
                out.append(value.c_str(), size_t(value.GetLength()));
            else
                SDL_Log("Unable to find token: %s in map. String: %s", name.c_str(), text.c_str());
            p = close + 1;
        } else if (c == '[') {
            const char* close = std::strchr(p, ']');
            if (!close) break;
            p = close + 1;
        } else if (c == '\\') {
            // Decoding a whole code point keeps an escaped multi-byte character intact. No control
            // codes are formed: a backslash before n gives the letter n.
            const int next = Utf8Decode(p);
            if (next == 0) break;
            append(next);
        } else if (c != '\r') {
            append(c);
        }
    }
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return CTextString(out.data(), int(out.size()));
}
