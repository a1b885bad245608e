/*
 * Copies and frees contingency entries and the list that owns them. The list stores bare pointers,
 * so its destructor and AssignFrom both clear it through DeleteAll, and AssignFrom leaves the
 * cloning of each entry's effect to the entry's own assignment.
 */
#include "effects/contingency_list.h"

#include "effects/active_effect.h"

CContingency::CContingency() = default;
CContingency::~CContingency() = default;

CContingency::CContingency(const CContingency& other) { *this = other; }

CContingency& CContingency::operator=(const CContingency& other) {
    if (this == &other) return *this;
    for (int i = 0; i < 3; ++i) m_spells[i] = other.m_spells[i];
    m_nTrigger = other.m_nTrigger;
    m_target = other.m_target;
    m_dwFlags = other.m_dwFlags;
    m_nTargetStrref = other.m_nTargetStrref;
    m_nConditionStrref = other.m_nConditionStrref;
    // A unique_ptr cannot be copied, so the effect clones itself; an effect class whose Copy
    // returns null leaves this entry without one.
    m_pEffect.reset(other.m_pEffect ? other.m_pEffect->Copy() : nullptr);
    return *this;
}

CContingencyList::CContingencyList() = default;
CContingencyList::~CContingencyList() { DeleteAll(); }

void CContingencyList::DeleteAll() {
    for (Position p = GetHeadPosition(); p;) delete static_cast<CContingency*>(GetNext(p));
    RemoveAll();
}

void CContingencyList::AssignFrom(const CContingencyList& other) {
    // Without this test DeleteAll would free the very entries about to be copied.
    if (this == &other) return;
    DeleteAll();
    for (Position p = other.GetHeadPosition(); p;) {
        auto* entry = new CContingency();
        *entry = *static_cast<const CContingency*>(other.GetNext(p));
        AddTail(entry);
    }
}
