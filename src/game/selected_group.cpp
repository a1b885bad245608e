/*
 * Applies group orders to the selected creatures, holding them as ids that are looked up anew for
 * each order, so one that no longer resolves is skipped and stays in the list.
 */
#include "game/selected_group.h"

#include <cstddef>

#include "game/object_id_table.h"
#include "script/script_action.h"
#include "world/game_scripted_object.h"

namespace {

// Null when the id finds no object or an unscripted one; IsScripted has to come before the cast,
// which checks nothing itself.
CGameScriptedObject* ScriptedMember(void* entry) {
    CGameEntity* object = FindObjectById(int32_t(reinterpret_cast<intptr_t>(entry)));
    return object != nullptr && object->IsScripted() ? static_cast<CGameScriptedObject*>(object) : nullptr;
}

}  // namespace

int32_t CSelectedGroup::GetFirstId() const {
    return m_lstMembers.IsEmpty() ? -1 : int32_t(reinterpret_cast<intptr_t>(m_lstMembers.GetHead()));
}

bool CSelectedGroup::Contains(int32_t id) const {
    return m_lstMembers.Find(reinterpret_cast<void*>(intptr_t(id))) != nullptr;
}

void CSelectedGroup::CancelCurrentAction() {
    for (CPointerList::Position p = m_lstMembers.GetHeadPosition(); p;)
        if (CGameScriptedObject* member = ScriptedMember(m_lstMembers.GetNext(p))) member->ClearAllActions(0);
}

// The move goes ahead of what a member already has queued; CancelCurrentAction is what drops a
// queue.
void CSelectedGroup::MoveTo(const CPosition& point, int16_t, const CPosition&, int32_t moveValue) {
    for (CPointerList::Position p = m_lstMembers.GetHeadPosition(); p;) {
        CGameScriptedObject* member = ScriptedMember(m_lstMembers.GetNext(p));
        if (member == nullptr) continue;
        CScriptAction move(kActionMoveTo, moveValue);
        move.m_point = point;
        member->InsertAction(move);
    }
}

void CSelectedGroup::SetFormationDestinations(const CPosition&, int16_t, const CPosition&) {}
