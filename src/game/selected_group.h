#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"

// The creatures the player has selected, by id, in portrait order. So far what the scripts' object
// functions read of it.
class CSelectedGroup {
public:
    // The first member; -1 when the group is empty.
    int32_t GetFirstId() const {
        return m_lstMembers.IsEmpty() ? -1 : int32_t(reinterpret_cast<intptr_t>(m_lstMembers.GetHead()));
    }

    int32_t m_bChanged = 0;
    CPointerList m_lstMembers;
};
