// The world context bar of engine mode 3 and the two tests that decide whether its panels open.
#include <cstring>

#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/duskmantle.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

constexpr int32_t kSpellListState = 116;
constexpr int32_t kSpecialAbilityState = 118;
constexpr int32_t kContextState = 115;

// Null covers both a missing game and an empty or stale selection, so the two tests below need one
// check.
CGameSprite* FirstSelected() {
    CVelGame* game = ::Game();
    return game != nullptr ? FindCreatureById(game->m_selectedGroup.GetFirstId()) : nullptr;
}

// The spell screens' casters: mage, sorcerer and bard cast arcane spells; cleric, druid, shaman,
// paladin and ranger divine ones.
bool IsCaster(int classId) {
    switch (classId) {
    case 1: case 19: case 5: case 3: case 11: case 21: case 6: case 12: return true;
    default: return false;
    }
}

// One filled level is enough, so the scan stops at the first list with an entry.
bool AnyEntries(const CPointerList* lists, int count) {
    for (int i = 0; i < count; ++i)
        if (lists[i].GetCount() > 0) return true;
    return false;
}

bool HasReadyInnate(CGameSprite& creature, const char* name) {
    const CPointerList& list = creature.m_memorizedInnateSpells[0];
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        const auto* spell = static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p));
        // The same innate may be memorised several times, so the search goes on past copies that
        // are used up or disabled until one is ready.
        if (spell->m_resRef == CResourceName(name) && (spell->m_flags & CCreatureMemorizedSpell::kReady) != 0 &&
            (spell->m_flags & CCreatureMemorizedSpell::kDisabled) == 0)
            return true;
    }
    return false;
}

// A script text loaded as a chunk and, when it loads, run; its failures are ignored.
void RunQuietly(const char* text) { UIRunScriptText(text, true); }

}  // namespace

bool CDuskmantle::SpellContextClickable() {
    CGameSprite* creature = FirstSelected();
    if (creature == nullptr || !IsCaster(creature->m_objectSpecifier.GetClass())) return false;
    // Entries are counted whether or not they are still ready to cast, unlike the innate test
    // below.
    return AnyEntries(creature->m_memorizedWizardSpells, CGameSprite::kWizardLevels) ||
           AnyEntries(creature->m_memorizedPriestSpells, CGameSprite::kPriestLevels);
}

bool CDuskmantle::SpecialAbilitiesContextClickable() {
    CGameSprite* creature = FirstSelected();
    if (creature == nullptr) return false;
    // Companions 1, 3 and 6 qualify outright. Companion 0 needs class 4 or one of three innates
    // ready, and anybody else is refused.
    switch (GetCompanionIndex(creature->m_scriptName.c_str())) {
    case 1: case 3: case 6: return true;
    case 0:
        if (creature->m_objectSpecifier.GetClass() == 4) return true;
        return HasReadyInnate(*creature, "SPIN104") || HasReadyInnate(*creature, "SPIN103") ||
               HasReadyInnate(*creature, "SPIN108");
    default: return false;
    }
}

void CDuskmantle::UpdateWorldContextBar() {
    CVelGame* game = ::Game();
    if (game == nullptr) return;
    CVelButtonArray& bar = game->m_actionBar;
    const uint8_t mode = game->m_nContextBarMode;
    if (mode == 0) {
        bar.SetState(0);
        return;
    }
    // State 0 is what mode 0 leaves behind, so the bar is moved to its context state first; the
    // value read next then reflects that change.
    if (bar.m_nCurrentState == 0) bar.SetState(kContextState);
    const int32_t state = bar.m_nCurrentState;
    // An open panel whose test has stopped holding, for instance after the selection changed, is
    // closed by popping the menu. The refresh is skipped, as it would work on a panel that is
    // going away.
    if (mode == 1 && ((state == kSpellListState && !SpellContextClickable()) ||
                      (state == kSpecialAbilityState && !SpecialAbilitiesContextClickable()))) {
        RunQuietly("Velmora_PopMenu('WORLD_CONTEXT_BAR')");
        return;
    }
    bar.RefreshState();
    // The resize follows the refresh, so that it works from the updated buttons, and is skipped
    // when the menu is not open.
    if (UIIsMenuOnStack("WORLD_CONTEXT_BAR")) RunQuietly("resizeContextBar()");
}
