#pragma once

#include <cstdint>
#include <memory>

#include "resources/names/resource_name.h"

struct CResourceNameRecord {
    CResourceName m_name;
    int16_t m_nLevel = 0;
    int32_t m_nA = 0;
    int32_t m_nB = 0;
};

// Resource names to three numbers, in an open-addressing table of the variable tables' design that
// doubles when full. The game fills one with the overlay animations the visual-effect object treats
// specially.
class CResourceNameHash {
public:
    // 100 slots holding the overlay animations.
    CResourceNameHash();
    ~CResourceNameHash();
    CResourceNameHash(const CResourceNameHash&) = delete;
    CResourceNameHash& operator=(const CResourceNameHash&) = delete;

    int Hash(const CResourceName& name) const;
    // Into the first slot from the hash slot that is free or holds the same name.
    void Add(const CResourceNameRecord& record);
    const CResourceNameRecord* Find(const CResourceName& name) const;
    void Resize(int slotCount);
    void FillOverlayAnimations();

    int GetSlotCount() const { return m_nSlots; }

private:
    std::unique_ptr<CResourceNameRecord[]> m_records;
    int m_nSlots = 0;
};
