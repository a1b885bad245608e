// The identifier-list reader over any text, with and without the index: every entry is found
// again by its number and its name, and no symbol outgrows the word limit.
#include <cstdlib>
#include <string_view>

#include "script/id_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool indexed : {false, true}) {
        CIdTable table;
        table.ParseText(text, indexed);
        for (size_t i = 0; i < table.GetCount() && i < 64; ++i) {
            const CIdTableEntry& entry = table.GetEntry(i);
            if (entry.m_symbol.GetLength() > 255 || entry.m_name.GetLength() > entry.m_symbol.GetLength()) std::abort();
            const CIdTableEntry* byId = table.FindById(entry.m_id);
            if (table.IsIndexed() && entry.m_id == 0) {
                if (byId) std::abort();
            } else if (!byId || byId->m_id != entry.m_id) {
                std::abort();
            }
            const CIdTableEntry* byName = table.FindBySymbol(entry.m_name, true);
            if (!byName || !(byName->m_name == entry.m_name)) std::abort();
        }
    }
    return 0;
}
