#pragma once

#include <cstdint>

#include "core/types/object_base.h"
#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "resources/names/resource_name.h"

class CGameArea;

// A creature on its way into an area: where it enters, facing which way (0-15), the second point
// of the move (where it stood when it was queued; the move effect's target point), and after how
// many frames (0 in the queue that waits for the area to load).
struct CAreaTransferEntry : CObjectBase {
    int32_t m_nCreatureId = -1;
    CResourceName m_area;
    CPosition m_destination{};
    CPosition m_from{};
    uint8_t m_nFacing = 0;
    int32_t m_nDelay = 0;
};

// Creatures waiting to enter an area. The game holds two queues: the load queue, served when an
// area finishes loading, and the delay queue, counted down each frame.
class CAreaTransferQueue {
public:
    // The creature's stored flag while a move effect stands for its entry in a stored image.
    static constexpr uint32_t kTransferFlag = 0x4000;
    // The move-to-area effect an entry becomes when its creature is written with an area.
    static constexpr uint16_t kMoveToAreaOpcode = 186;

    CAreaTransferQueue() = default;
    ~CAreaTransferQueue();
    CAreaTransferQueue(const CAreaTransferQueue&) = delete;
    CAreaTransferQueue& operator=(const CAreaTransferQueue&) = delete;

    // Takes ownership; earlier entries of the same creature are dropped first.
    void Add(CAreaTransferEntry* entry);
    // The delay queue's frame: each delay above 0 counts down, and an entry at 0 enters its area
    // with its facing when that is loaded, else moves to the load queue.
    void Update();
    // The entries naming the area (all 8 bytes) enter it; an entry whose creature cannot be
    // found stays queued, and the entries behind it are still served.
    void DeliverToArea(CGameArea& area);
    // Every entry whose creature exists becomes a move-to-area effect on that creature, which is
    // flagged and listed as leaving the area so the area writes it out with the effect pending.
    // The queue itself is unchanged.
    void FlushToEffects(CGameArea& area);
    // Clears the transfer flag of every queued creature that exists.
    void ClearTransferFlags();
    int GetCount() const { return m_entries.GetCount(); }

    CPointerList m_entries;  // CAreaTransferEntry, owned
};
