#pragma once

#include <cstdint>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "resources/resource_name.h"

// A creature on its way into an area: where it enters, facing which way, and after how many
// ticks.
struct CAreaTransferEntry : CObjectBase {
    int32_t m_nCreatureId = -1;
    CResourceName m_area;
    CPosition m_destination;
    int16_t m_nFacing = 0;
    int32_t m_nCountdown = 0;
};

// Creatures waiting to enter an area. The game holds two queues: the waiting one, for areas not
// loaded, and the delayed one, counted down each tick.
class CAreaTransferQueue {
public:
    CAreaTransferQueue() = default;
    ~CAreaTransferQueue();
    CAreaTransferQueue(const CAreaTransferQueue&) = delete;
    CAreaTransferQueue& operator=(const CAreaTransferQueue&) = delete;

    // Takes ownership; earlier entries of the same creature are dropped first.
    void Add(CAreaTransferEntry* entry);
    // The delayed queue's tick: entries whose countdown has run out enter their area when it is
    // loaded, else move to the waiting queue.
    void Update();
    int GetCount() const { return m_entries.GetCount(); }

    CPointerList m_entries;  // CAreaTransferEntry, owned
};
