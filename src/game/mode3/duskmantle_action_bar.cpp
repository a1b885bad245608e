// The mode-3 rules' action-bar buttons: the companions' thief buttons and special abilities.
#include <span>

#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/duskmantle.h"

namespace {

constexpr int32_t kEmptyButton = 100;
constexpr int32_t kSpecialAbilityButton = 70;
constexpr int32_t kThiefButtons[3] = {4, 12, 11};
constexpr const char* kProtagonistAbilities[] = {"SPIN104", "SPIN103", "SPIN108"};
constexpr const char* kCompanion3Abilities[] = {"SPIN104", "SPIN107"};
constexpr const char* kCompanion6Abilities[] = {"SPIN101", "SPIN102"};

}  // namespace

int CDuskmantle::FillCompanionActionBar(int32_t kinds[kActionButtons]) {
    CVelGame* game = ::Game();
    return FillCompanionActionBar(kinds, game != nullptr ? FindCreatureById(game->m_selectedGroup.GetFirstId()) : nullptr);
}

int CDuskmantle::FillCompanionActionBar(int32_t kinds[kActionButtons], CGameSprite* creature) {
    for (int i = 0; i < kActionButtons; ++i) kinds[i] = kEmptyButton;
    if (creature == nullptr) return 0;
    int next = 0;
    auto thiefButtons = [&] {
        for (int32_t kind : kThiefButtons) kinds[next++] = kind;
    };
    std::span<const char* const> abilities;
    switch (GetCompanionIndex(creature->m_scriptName.c_str())) {
    case 0:
        if (creature->m_objectSpecifier.GetClass() == 4) thiefButtons();
        abilities = kProtagonistAbilities;
        break;
    case 1: thiefButtons(); return next;
    case 3: abilities = kCompanion3Abilities; break;
    case 6: abilities = kCompanion6Abilities; break;
    default: return 0;
    }
    for (const char* name : abilities) {
        if (next >= kActionButtons) break;
        const CResourceName spell(name);
        CUsableAbility record;
        creature->FillSpellButton(spell, record);
        // An unfilled record names no spell; a filled one is unavailable when no book holds it.
        if (!(record.m_ref.m_spellResRef == spell) || record.m_disabled != 0) continue;
        m_actionButtons[next] = record;
        kinds[next++] = kSpecialAbilityButton;
    }
    return next;
}
