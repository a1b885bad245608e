// String lists over any bytes: the entries are the whole ones present (never more than the count
// says), weights are at least 1, running totals climb to the total weight, and every pick is one
// of the list's references (the lowest random value picks the first).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "resources/text/random_string_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CRandomStringList list;
    const int count = list.ParseData({data, size}, "fuzz.src");
    uint32_t stored = 0;
    if (size >= 4) std::memcpy(&stored, data, 4);
    const size_t whole = size >= 4 ? (size - 4) / CRandomStringEntry::kSize : 0;
    if (count != list.GetCount() || size_t(count) != std::min<size_t>(stored, whole)) std::abort();
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        const CRandomStringEntry& entry = list.GetEntry(i);
        if (entry.m_nWeight < 1) std::abort();
        total += entry.m_nWeight;
        if (entry.m_nRunningTotal != total) std::abort();
    }
    if (list.GetTotalWeight() != total) std::abort();
    if (count == 0) return list.PickFor(0) == -1 && list.PickRandom() == -1 ? 0 : (std::abort(), 0);
    if (list.PickFor(0) != list.GetEntry(0).m_nReference) std::abort();
    for (int random : {1, 0x3FFF, 0x7FFF, -1, 0x12345}) {
        const int32_t pick = list.PickFor(random);
        bool found = false;
        for (int i = 0; i < count && !found; ++i) found = list.GetEntry(i).m_nReference == pick;
        if (!found) std::abort();
    }
    return 0;
}
