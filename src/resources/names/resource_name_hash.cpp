/*
 * Maps resource names to small records in an open-addressing table with linear probing. The
 * constructor makes 100 slots and fills in a fixed list of 19 names. Add and Find walk from the
 * hash slot in the same way, and a full table is doubled and rehashed. A slot with an unset name
 * counts as free, so the table needs no separate marker.
 */
#include "resources/names/resource_name_hash.h"

#include <algorithm>

#include "resources/names/variable_hash.h"

namespace {

struct SOverlay {
    const char* name;
    int16_t level;
    int32_t a;
    int32_t b;
};

constexpr SOverlay kOverlayAnimations[] = {
    {"SPFIRESR", 15, 0, 1},  {"SPFIRESB", 14, 1, 0},  {"SPFIREST", 15, 0, 2},
    {"SPFIRESA", 14, 2, 0},  {"SPPOWATK", 10, 1, 0},  {"SPAURAFT", 10, 1, 0},
    {"SPTURNI2", 15, 1, 0},  {"SPMAGGLO", 15, 0, 8},  {"DEATHWRD", 15, 0, 8},
    {"MINORGLB", 15, 8, 0},  {"SPARM2", 5, 8, 0},     {"SPARMOUR", 5, 8, 0},
    {"SPBLDBTM", 15, 16, 0}, {"SPBLDTOP", 15, 16, 0}, {"SPGLBBLD", 15, 0, 16},
    {"SPMINDAT", 10, 0, 4},  {"SPFLAYER", 10, 0, 4},  {"SPELEMND", 10, 0, 4},
    {"SPCONFUS", 5, 4, 0},
};

}  // namespace

CResourceNameHash::CResourceNameHash() : m_records(new CResourceNameRecord[100]), m_nSlots(100) {
    FillOverlayAnimations();
}

CResourceNameHash::~CResourceNameHash() = default;

int CResourceNameHash::Hash(const CResourceName& name) const {
    return static_cast<int>(HashVariableName(name.View(), static_cast<uint32_t>(m_nSlots), 8));
}

void CResourceNameHash::Add(const CResourceNameRecord& record) {
    for (;;) {
        const int start = Hash(record.m_name);
        int slot = start;
        do {
            CResourceNameRecord& target = m_records[slot];
            // A record with the same name is replaced whole, so filling the overlay list again
            // adds no second copies.
            if (!target.m_name.IsSet() || target.m_name == record.m_name) {
                target = record;
                return;
            }
            slot = (slot + 1) % m_nSlots;
        } while (slot != start);
        // Back at the starting slot means the table is full; the search then starts over, since
        // the hash depends on the slot count. Pointers from an earlier Find are dangling
        // afterwards.
        Resize(m_nSlots * 2);
    }
}

const CResourceNameRecord* CResourceNameHash::Find(const CResourceName& name) const {
    if (!name.IsSet()) return nullptr;
    const int start = Hash(name);
    int slot = start;
    do {
        const CResourceNameRecord& record = m_records[slot];
        // Single records are not removed, so a free slot proves that the name is absent.
        if (!record.m_name.IsSet()) return nullptr;
        if (record.m_name == name) return &record;
        slot = (slot + 1) % m_nSlots;
    } while (slot != start);
    return nullptr;
}

void CResourceNameHash::Resize(int slotCount) {
    std::unique_ptr<CResourceNameRecord[]> old = std::move(m_records);
    const int oldSlots = m_nSlots;
    m_nSlots = std::max(slotCount, 1);
    m_records.reset(new CResourceNameRecord[m_nSlots]);
    for (int i = 0; i < oldSlots; ++i)
        if (old[i].m_name.IsSet()) Add(old[i]);
}

void CResourceNameHash::FillOverlayAnimations() {
    for (const SOverlay& o : kOverlayAnimations)
        Add({CResourceName(o.name), o.level, o.a, o.b});
}
