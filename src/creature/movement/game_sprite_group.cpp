// What the party roster and the selected group's orders ask of a creature.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"

namespace {

// Copies the pointers out, sorts the copy and refills the list, so the entries themselves stay
// where they are. The sort is stable: equal names keep their order. The casts are unchecked, so
// the list must hold CCreatureSpell entries.
void SortByName(CPointerList& list) {
    std::vector<void*> entries;
    for (CPointerList::Position p = list.GetHeadPosition(); p;) entries.push_back(list.GetNext(p));
    std::stable_sort(entries.begin(), entries.end(), [](void* a, void* b) {
        const auto* x = static_cast<CCreatureSpell*>(static_cast<CObjectBase*>(a));
        const auto* y = static_cast<CCreatureSpell*>(static_cast<CObjectBase*>(b));
        return x->m_resRef.View() < y->m_resRef.View();
    });
    list.RemoveAll();
    for (void* entry : entries) list.AddTail(entry);
}

}  // namespace

// A stored reference of -1 means none is set. The slot is then coded below -1, so it cannot be
// mistaken for that mark: slot 0 gives -2, slot 3 gives -5.
int32_t CGameSprite::GetNameStrRef() const {
    const int32_t reference = int32_t(m_storedStats.m_nNameStrRef);
    if (reference != -1) return reference;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // A creature outside the party counts as slot 0.
    const int slot = game != nullptr ? std::max(0, game->FindCharacterSlot(m_id)) : 0;
    return -2 - slot;
}

void CGameSprite::SetSoundChannels() { UpdateSoundChannels(); }

void CGameSprite::SortKnownSpells() {
    for (CPointerList& list : m_knownPriestSpells) SortByName(list);
    for (CPointerList& list : m_knownWizardSpells) SortByName(list);
    for (CPointerList& list : m_knownInnateSpells) SortByName(list);
}

void CGameSprite::ClearPathSegments() {
    m_pathSegments.clear();
    m_pathSegmentLengths.clear();
}

void CGameSprite::SetSearchMapFootprint(int32_t size) {
    // The flag keeps the creature from being entered twice, which a single removal could not undo.
    if (m_bFootprintSet || m_pArea == nullptr || m_pos.x < 0 || m_pos.y < 0) return;
    if (m_objectSpecifier.m_EA == 255) return;
    m_pArea->m_cSearchMap.AddFootprint(CPathGrid::CellOfPoint(m_pos), uint8_t(size), m_footprintSize == 0);
    m_bFootprintSet = 1;
}

void CGameSprite::ClearSearchMapFootprint(int32_t size) {
    // Call this before m_pos, m_pArea or m_footprintSize changes: the cell and kind to remove are
    // worked out from their present values. The flag drops even without an area.
    if (!m_bFootprintSet) return;
    if (m_pArea != nullptr && m_pos.x >= 0 && m_pos.y >= 0)
        m_pArea->m_cSearchMap.RemoveFootprint(CPathGrid::CellOfPoint(m_pos), uint8_t(size), m_footprintSize == 0);
    m_bFootprintSet = 0;
}


