#pragma once

#include <cstdint>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "resources/resource_name.h"

class CGameArea;

// A creature on its way into an area: where it enters, facing which way, where it stood when it
// was queued, and after how many frames (0 in the queue that waits for the area to load).
struct CAreaTransferEntry : CObjectBase {
    int32_t m_nCreatureId = -1;
    CResourceName m_area;
    CPosition m_destination{};
    CPosition m_from{-1, -1};
    uint8_t m_nFacing = 0;
    int32_t m_nDelay = 0;
};

// Creatures waiting to enter an area. The game holds two queues: the load queue, served when an
// area finishes loading, and the delay queue, counted down each frame.
class CAreaTransferQueue {
public:
    CAreaTransferQueue() = default;
    ~CAreaTransferQueue();
    CAreaTransferQueue(const CAreaTransferQueue&) = delete;
    CAreaTransferQueue& operator=(const CAreaTransferQueue&) = delete;

    // Takes ownership; earlier entries of the same creature are dropped first.
    void Add(CAreaTransferEntry* entry);
    // The delay queue's frame: each delay counts down, and an entry below 1 enters its area when
    // that is loaded, else moves to the load queue.
    void Update();
    // The load queue's service once the area has loaded: its entries enter it.
    void OnAreaLoaded(CGameArea& area);
    int GetCount() const { return m_entries.GetCount(); }

    CPointerList m_entries;  // CAreaTransferEntry, owned
};
