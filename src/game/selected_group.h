#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/pointer_list.h"

// The creatures the player has selected, by id in portrait order.
class CSelectedGroup {
public:
    // The move action a group order gives.
    static constexpr int16_t kActionMoveTo = 27;

    int GetCount() const { return m_lstMembers.GetCount(); }
    // The first member, -1 when none.
    int32_t GetFirstId() const;
    bool Contains(int32_t id) const;

    // Every member's current action and queue are dropped.
    void CancelCurrentAction();
    // The group move to a point: each member that can be looked up gets the move action to the
    // point, with the move value, at the head of its queue. The formation's offsets and facings
    // and the drag start come with the formation code.
    void MoveTo(const CPosition& point, int16_t formation, const CPosition& dragStart, int32_t moveValue = 0);
    // The destination markers of a formation around the point; the members' markers come with
    // the formation code, so nothing is stored yet.
    void SetFormationDestinations(const CPosition& point, int16_t formation, const CPosition& dragStart);

    // Set whenever membership or order changes.
    int32_t m_bChanged = 0;
    // Ids stored as pointer-sized values.
    CPointerList m_lstMembers;
};
