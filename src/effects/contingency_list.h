#pragma once

#include <cstdint>
#include <memory>

#include "core/types/pointer_list.h"
#include "resources/names/resource_name.h"
#include "script/object_specifier.h"

class CActiveEffect;
class CScriptTrigger;

// A stored spell trigger: up to three spells a creature casts by itself when its condition comes
// true, at its target, with a copy of the effect that set it up. So far only what the statistic
// block does with it: construct, copy and delete.
class CContingency {
public:
    CContingency();
    ~CContingency();
    CContingency(const CContingency& other);
    // Copies every field; the effect copy is cloned.
    CContingency& operator=(const CContingency& other);

    CResourceName m_spells[3];
    int32_t m_nTrigger = 0;
    CObjectSpecifier m_target;
    uint32_t m_dwFlags = 0;
    int32_t m_nTargetStrref = -1;
    int32_t m_nConditionStrref = -1;
    std::unique_ptr<CActiveEffect> m_pEffect;
};

// A creature's contingency entries; the list owns them.
class CContingencyList : public CPointerList {
public:
    CContingencyList();
    ~CContingencyList() override;

    // Takes ownership.
    void AddEntry(CContingency* entry) { AddTail(entry); }
    // Deletes every entry (its effect copy and texts with it) and empties the list.
    void DeleteAll();
    // Empties this list, then appends an entry built and assigned from each of the other's.
    void AssignFrom(const CContingencyList& other);
    // The creature's contingency step of its trigger processing, and an event that has just
    // happened to it. Entries fire by casting their spells, which comes with the contingency
    // effects; until then neither changes an entry.
    void Update() {}
    void OnTriggerEvent(const CScriptTrigger&) {}
};
