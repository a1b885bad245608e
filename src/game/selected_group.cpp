#include "game/selected_group.h"

#include <cstddef>

int32_t CSelectedGroup::GetFirstId() const {
    return m_lstMembers.IsEmpty() ? -1 : int32_t(reinterpret_cast<intptr_t>(m_lstMembers.GetHead()));
}

bool CSelectedGroup::Contains(int32_t id) const {
    return m_lstMembers.Find(reinterpret_cast<void*>(intptr_t(id))) != nullptr;
}
