#pragma once

#include <cstddef>
#include <cstdint>

#include "core/types/object_base.h"
#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The entries of a creature's known and memorized spell lists and its per-level memorization
// record, as the creature file holds them. Lists hold them as CObjectBase so that the owner
// empties them with DeleteAllObjects.
struct CCreatureSpell : CObjectBase {
    static constexpr size_t kSize = 12;
    CResourceName m_resRef;
    uint16_t m_level = 0;  // 0-based level of the list it sits in
    uint16_t m_kind = 0;   // 0 priest, 1 wizard, 2 innate

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct CCreatureSpellSlots : CObjectBase {
    static constexpr size_t kSize = 16;
    static constexpr uint16_t kPriest = 0;
    static constexpr uint16_t kWizard = 1;
    // Innate records put no limit on the copies memorized.
    static constexpr uint16_t kInnate = 2;

    uint16_t m_level = 0;
    uint16_t m_maxSlots = 0;
    uint16_t m_slots = 0;
    uint16_t m_kind = 0;
    uint32_t m_firstMemorized = 0;
    uint32_t m_memorizedCount = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct CCreatureMemorizedSpell : CObjectBase {
    static constexpr size_t kSize = 12;
    static constexpr uint32_t kReady = 1;
    static constexpr uint32_t kDisabled = 2;

    CResourceName m_resRef;
    uint32_t m_flags = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};
