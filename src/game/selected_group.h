#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"

// The creatures the player has selected, by id in portrait order.
class CSelectedGroup {
public:
    int GetCount() const { return m_lstMembers.GetCount(); }
    // The first member, -1 when none.
    int32_t GetFirstId() const;
    bool Contains(int32_t id) const;

    // Set whenever membership or order changes.
    int32_t m_bChanged = 0;
    // Ids stored as pointer-sized values.
    CPointerList m_lstMembers;
};
