/*
 * Turns a stored list of weighted references into running totals and picks from them. ParseData
 * refills the list from raw bytes, and both pick methods read only those totals, so entries must
 * stay in stored order.
 */
#include "resources/text/random_string_list.h"

#include <algorithm>
#include <string>

#include "core/types/byte_reader.h"
#include "core/types/random.h"

bool CRandomStringEntry::Read(CByteReader& reader) {
    return reader.I32(m_nReference) && reader.I32(m_nWeight);
}

void CRandomStringList::Clear() {
    m_entries.clear();
    m_nTotalWeight = 0;
}

int CRandomStringList::ParseData(std::span<const uint8_t> data, std::string_view name) {
    Clear();
    CByteReader reader(data, name);
    uint32_t count = 0;
    if (!reader.U32(count)) return 0;
    count = static_cast<uint32_t>(std::min<size_t>(count, reader.Remaining() / CRandomStringEntry::kSize));
    m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CRandomStringEntry entry;
        entry.Read(reader);  // cannot run short: the count was cut to the whole entries present
        // Raising weights below 1 keeps the running totals strictly rising, so no entry is
        // unreachable in PickFor.
        if (entry.m_nWeight <= 0) entry.m_nWeight = 1;
        m_nTotalWeight += entry.m_nWeight;
        entry.m_nRunningTotal = m_nTotalWeight;
        m_entries.push_back(entry);
    }
    return GetCount();
}

// With weights 1 and 3 the total is 4: a value of 16384 gives t = 5 * 16384 >> 15 = 2, which
// passes total 1 and stops at total 4, the second entry.
int32_t CRandomStringList::PickFor(int randomValue) const {
    if (m_entries.empty()) return -1;
    // In 64 bits: the product overflows 32 bits once the weights add up to more than 65535.
    const int64_t t = ((m_nTotalWeight + 1) * int64_t(randomValue & 0x7FFF)) >> 15;
    for (const CRandomStringEntry& entry : m_entries)
        if (entry.m_nRunningTotal >= t) return entry.m_nReference;
    return m_entries.back().m_nReference;
}

int32_t CRandomStringList::PickRandom() const {
    if (m_entries.empty()) return -1;
    return PickFor(EngineRand());
}
