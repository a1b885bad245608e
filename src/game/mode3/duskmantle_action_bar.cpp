// The mode-3 rules' action-bar buttons: the companions' thief buttons and special abilities.
#include <span>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "rules/duskmantle.h"

namespace {

// Fills the mode-3 action bar, describes its buttons and handles clicks on them.
// FillCompanionActionBar writes button kinds and stores ability records in m_actionButtons under
// the same positions. FillActionButton and OnActionButtonClick read those records by index, so the
// bar must be filled for the selected creature first. The creature's m_currentButton carries the
// chosen ability between clicks and redraws.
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
    // Every slot is set to empty first, so the early returns below leave no slot unset.
    for (int i = 0; i < kActionButtons; ++i) kinds[i] = kEmptyButton;
    if (creature == nullptr) return 0;
    // Shared by the thief buttons and the ability loop, so abilities follow directly after. A
    // protagonist of class 4 who lacks only SPIN103 gets 4, 12, 11, 70, 70 and the result 5.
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
        // Record and kind share one position, and a skipped ability does not advance it, so the
        // bar has no gaps.
        m_actionButtons[next] = record;
        kinds[next++] = kSpecialAbilityButton;
    }
    return next;
}

void CDuskmantle::FillActionButton(SActionBarButton& button, int index, uint32_t& tooltip) {
    CVelGame* game = ::Game();
    CGameSprite* creature = game != nullptr ? FindCreatureById(game->m_selectedGroup.GetFirstId()) : nullptr;
    // On this path the tooltip keeps the caller's value.
    if (creature == nullptr || index < 0 || index >= kActionButtons) {
        button.m_bPresent = 0;
        return;
    }
    const SButton& record = m_actionButtons[index];
    button.m_bPresent = button.m_bOwnIcon = 1;
    button.m_bDisabled = 0;
    button.m_icon = record.m_icon.IsSet() ? record.m_icon : CResourceName("AMGENB1");
    if (record.m_showCount != 0) button.m_nCount = record.m_count;
    CUsableAbilityRef& current = creature->m_currentButton;
    if (current.m_spellResRef.IsSet() && current.m_spellResRef == record.m_ref.m_spellResRef) {
        // Describing a button can change the creature: in game state 0 a matching selection is
        // dropped unless its target type is 5.
        if (current.m_targetType == 5 || game->m_nState != 0) button.m_bActive = 1;
        else current.Reset();
    }
    tooltip = record.m_nameRef;
}

void CDuskmantle::OnActionButtonClick(CVelButtonArray& bar, int button, int index) {
    CVelGame* game = ::Game();
    // The range test on button must precede the read of its count. The two numbers differ: button
    // addresses the bar, index addresses m_actionButtons.
    if (index < 0 || index >= kActionButtons || button < 0 || button >= CVelButtonArray::kButtons ||
        bar.m_buttons[button].m_nCount < 1 || game == nullptr)
        return;
    CGameSprite* creature = FindCreatureById(game->m_selectedGroup.GetFirstId());
    if (creature == nullptr) return;
    const SButton& record = m_actionButtons[index];
    // A second click on the chosen ability cancels it: the selection and action queue are cleared,
    // a default action is queued and the game returns to state 0.
    if (creature->m_currentButton.m_spellResRef.IsSet() &&
        creature->m_currentButton.m_spellResRef == record.m_ref.m_spellResRef) {
        creature->m_currentButton.Reset();
        SendToRouter(new CMessageClearActionQueue(creature->m_id, creature->m_id));
        SendToRouter(new CMessageInsertAction(CScriptAction(), creature->m_id, creature->m_id));
        game->SetState(0, 0);
        bar.UpdateButtons();
        return;
    }
    game->SetState(0, 0);
    // The pending id holds the ability's position in m_actionButtons, not an object id.
    game->m_nPendingId = index;
    creature->m_currentButton = record.m_ref;
    bar.SetState(bar.m_nCurrentState);
}

// The player acts with exactly the creatures that have the thief's skills.
bool CDuskmantle::CanCommandCreature(const CGameSprite& creature) { return HasThiefSkills(creature); }
