#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "resources/objects/resource.h"

class CByteReader;

struct CRandomStringEntry {
    static constexpr size_t kSize = 8;  // stored: u32 reference, u32 weight
    int32_t m_nReference = -1;
    int32_t m_nWeight = 1;        // at least 1
    int64_t m_nRunningTotal = 0;  // of the weights up to and including this entry

    bool Read(CByteReader& reader);
};

// A string list (resource type 2051): string references with weights, for a weighted random pick.
class CRandomStringList {
public:
    // Reads the resource of that name; returns the entry count (0 when it is missing).
    int Load(const char* name);
    // The reader behind Load, over the resource's bytes.
    int ParseData(std::span<const uint8_t> data, std::string_view name);
    void Clear();

    // -1 when empty; else the first entry whose running total reaches
    // ((total + 1) * (EngineRand() & 0x7FFF)) >> 15.
    int32_t PickRandom() const;
    // The same pick for a given random value.
    int32_t PickFor(int randomValue) const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int64_t GetTotalWeight() const { return m_nTotalWeight; }
    const CRandomStringEntry& GetEntry(int index) const { return m_entries[index]; }

private:
    CStringListRef m_resource;
    std::vector<CRandomStringEntry> m_entries;
    int64_t m_nTotalWeight = 0;
};
