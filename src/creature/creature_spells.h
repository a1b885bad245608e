#pragma once

#include <cstdint>

#include "core/types/object_base.h"
#include "resources/resource_name.h"

// The entries of a creature's known and memorized spell lists and its per-level memorization
// record. Lists hold them as CObjectBase so that the owner empties them with DeleteAllObjects.
struct CCreatureKnownSpell : CObjectBase {
    CResourceName m_resRef;
    uint16_t m_level = 0;  // 0-based level of the list it sits in
    uint16_t m_kind = 0;   // 0 priest, 1 wizard, 2 innate
};

struct CCreatureMemorizationInfo : CObjectBase {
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
};

struct CCreatureMemorizedSpell : CObjectBase {
    static constexpr uint16_t kReady = 1;
    static constexpr uint16_t kDisabled = 2;

    CResourceName m_resRef;
    uint16_t m_flags = 0;
};
