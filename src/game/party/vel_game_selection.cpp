// Selecting party members, allies and familiars, and the action bar's set for the selection.
#include <cstdint>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "rules/duskmantle.h"
#include "game/vel_game.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

constexpr int kSelectSoundLine = 20;

// Without a world screen the key counts as not held, so the selection code needs no check of its
// own.
bool ShiftHeld() {
    CScreenWorld* world = EngineWorld();
    return world != nullptr && world->GetShift() != 0;
}

bool CtrlHeld() {
    CScreenWorld* world = EngineWorld();
    return world != nullptr && world->GetCtrl() != 0;
}

// The creature's own selection: the group of its area's game, its lines and its linked circle.
void Select(CSelectedGroup&, CGameSprite& creature) { creature.Select(); }

void Unselect(CSelectedGroup&, CGameSprite& creature) { creature.Unselect(); }

}  // namespace

// True means the id may be selected and its creature exists, not that the selection changed: a
// creature that can't receive orders still gives true. Picking one already selected unselects it
// unless Shift is held. A creature outside the visible area is taken only while nothing is
// selected, so one pick doesn't mix areas.
bool CVelGame::SelectCharacter(int32_t id, bool playSound) {
    if (GetPortraitSlotOfId(id) < 0 && !IsAlly(id) && !IsFamiliar(id)) return false;
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return false;
    CGameArea* visible = GetVisibleArea();
    if (m_selectedGroup.Contains(id) && !ShiftHeld()) {
        Unselect(m_selectedGroup, *creature);
    } else if ((creature->m_pArea == visible || m_selectedGroup.GetCount() == 0) && creature->CanReceiveOrders(false) &&
               creature->m_pArea != nullptr) {
        // The view follows the creature to its area. The old area's input state is reset while it
        // is still the visible one, and the new area is activated only once it is shown. An area
        // without a slot leaves the view as it is, and the creature is selected all the same.
        if (creature->m_pArea != visible) {
            const int slot = GetAreaSlotOf(creature->m_pArea);
            if (slot >= 0) {
                if (visible != nullptr) visible->ResetInputState();
                SetVisibleArea(uint8_t(slot));
                creature->m_pArea->OnActivate();
            }
        }
        Select(m_selectedGroup, *creature);
    }
    // Also reached after unselecting, so the line is spoken either way.
    if (playSound && creature->CanReceiveOrders(false)) creature->PlaySoundSetEntry(kSelectSoundLine, 0, 1, 0);
    CScreenWorld* world = EngineWorld();
    // The open container belongs to one user, so picking anyone else closes it.
    if (world != nullptr && world->m_bContainerPanelOpen && m_nContainerUserId != id) world->StopContainer();
    return true;
}

bool CVelGame::SelectAll(bool playSound) {
    const CGameArea* visible = GetVisibleArea();
    const bool ctrl = CtrlHeld();
    const bool shift = ShiftHeld();
    bool touched = false;
    CGameSprite* speaker = nullptr;
    // Without Ctrl, creatures in the visible area are added and selected ones elsewhere are
    // dropped. Ctrl turns this into a toggle: with A selected and B not, A is dropped and B added.
    // With Shift held as well, B stays out, so only removals happen.
    const auto take = [&](int32_t id) {
        CGameSprite* creature = FindCreatureById(id);
        if (creature == nullptr) return;
        const bool selected = m_selectedGroup.Contains(id);
        if (creature->m_pArea == visible && !ctrl) {
            if (!creature->CanReceiveOrders(false) || selected) return;
            Select(m_selectedGroup, *creature);
            touched = true;
            // Only the first creature added without Ctrl speaks, so a whole party doesn't talk at
            // once.
            if (playSound && speaker == nullptr) speaker = creature;
        } else if (selected) {
            Unselect(m_selectedGroup, *creature);
            touched = true;
        } else if (creature->m_pArea == visible && !shift) {
            Select(m_selectedGroup, *creature);
            touched = true;
        }
    };
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) take(m_aPortraitIds[place]);
    // Copied first: selecting never changes these lists, but the ids are looked up anew each time.
    for (CPointerList* list : {&m_lstFamiliars, &m_lstAllies}) {
        std::vector<int32_t> ids;
        for (CPointerList::Position p = list->GetHeadPosition(); p != nullptr;) ids.push_back(EntryToId(list->GetNext(p)));
        for (int32_t id : ids) take(id);
    }
    if (touched && speaker != nullptr) speaker->PlaySoundSetEntry(kSelectSoundLine, 0, 1, 0);
    UpdateActionBarForSelection();
    return touched;
}

void CVelGame::UnselectAll() {
    // Works on a copy of the ids because unselecting changes the group. An id whose creature is
    // gone can't unselect itself and is taken out directly.
    for (int32_t id : m_selectedGroup.CopyIds()) {
        if (CGameSprite* creature = FindCreatureById(id)) Unselect(m_selectedGroup, *creature);
        else m_selectedGroup.RemoveId(id);
    }
}

void CVelGame::UpdateActionBarForSelection() {
    // Reset before the mode check, so mode 3 starts from a cleared bar too, although it then
    // leaves the rest to its own context bar.
    m_actionBar.m_nLastButton = 0;
    m_actionBar.m_nActiveKind = CVelButtonArray::kEmptyKind;
    if (g_nEngineMode == 3) {
        if (g_QRM != nullptr) g_QRM->UpdateWorldContextBar();
        return;
    }
    int32_t state = 0;
    const int count = m_selectedGroup.GetCount();
    if (count > 1) {
        state = 109;
    } else if (count == 1) {
        const CGameSprite* creature = FindCreatureById(m_selectedGroup.GetFirstId());
        // A missing creature gives -1, which matches no class below and ends at 112. Class 19
        // shares state 1 with class 1, class 210 shares 0 with an empty selection, and several
        // creatures give 109 whatever their classes.
        const int classId = creature != nullptr ? creature->m_objectSpecifier.GetClass() : -1;
        if ((classId >= 1 && classId <= 18) || classId == 20 || classId == 21) state = classId;
        else if (classId == 19) state = 1;
        else if (classId == 210) state = 0;
        else state = 112;
    }
    m_actionBar.SetState(state);
    CScreenWorld* world = EngineWorld();
    if (world != nullptr && world->m_bContainerPanelOpen) world->StopContainer();
}
