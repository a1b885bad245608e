// The creature's action executor: the hand-over of 178, the pre-steps its movement, approach and
// attack actions share, the dispatch over the creature's action table, and the actions the
// executor carries out itself.
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/actions/sprite_action_table.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"

namespace {

// Runs one step of a creature's current action. ExecuteAction replaces a run-next-queued action
// with the next one, looks its id up in the action table, applies the shared pre-steps and then
// calls the entry's handler or, failing that, the scripted object's executor. A handler gets a
// resolved target only if its entry has a target filter. The result is kept in m_lastActionResult
// and returned, and StepAction decides from it whether the action goes on.
constexpr int16_t kRunAway = 29;
constexpr int16_t kRunAwayModeThree = 355;
constexpr int16_t kRunAwayTimed = 184;
constexpr int16_t kRunAwayTimedModeThree = 354;
constexpr int16_t kMoveRelative = 107;
constexpr int16_t kAttack = 3;
constexpr int16_t kAttackVariant = 98;
constexpr int16_t kAttackRoundStart = 105;
constexpr int16_t kCosmeticAttack = 38;
constexpr int16_t kCosmeticAttackAlt = 339;

}  // namespace

int16_t CGameSprite::ExecuteAction() {
    m_executingAction = 1;
    if (m_currentAction.m_actionID == kActionRunNextQueued) {
        CScriptAction next;
        TakeNextAction(next);
        SetCurrentAction(next);
    }
    const SSpriteActionEntry* entry = FindSpriteActionEntry(m_currentAction.m_actionID);
    int16_t result = -1;
    if (entry != nullptr) {
        RunActionPreSteps(*entry);
        // The rewrite of mode 3 dispatches the new id from this tick on.
        entry = FindSpriteActionEntry(m_currentAction.m_actionID);
    }
    if (entry != nullptr && entry->m_handler != nullptr) {
        CGameEntity* target =
            entry->m_targetFilter != kNoTarget ? ResolveActionTargetFromList(entry->m_targetFilter, false) : nullptr;
        result = (this->*entry->m_handler)(target);
    } else {
        result = ExecuteBaseAction();
    }
    m_lastActionResult = result;
    m_executingAction = 0;
    return result;
}

int16_t CGameSprite::ExecuteBaseAction() { return RunCurrentAction(); }

// The entry's id is copied first, so every test below compares the id the entry was found under,
// even after mode 3 has rewritten the current action.
void CGameSprite::RunActionPreSteps(const SSpriteActionEntry& entry) {
    const int16_t id = entry.m_id;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const CVelGame* game = Game();
    // Party members walk or run as the player chose.
    const bool party = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (animation != nullptr && entry.m_run >= 0 && !party &&
        ((entry.m_flags & SpriteActionFlags::kRunModeInModeThree) == 0 || g_nEngineMode == 3)) {
        animation->SetRunMode(entry.m_run, entry.m_runFlag);
        if ((id == kAttack || id == kAttackVariant) && (g_nEngineMode == 1 || g_nEngineMode == 2))
            animation->SetRunMode(1, 0);
    }
    if (animation != nullptr && id == kMoveRelative) animation->SetRunMode(0, 0);
    if ((entry.m_flags & SpriteActionFlags::kMarker) != 0) UpdateDestinationMarker(m_currentAction, 0);
    if (g_nEngineMode == 3) {
        // In mode 3 action 29 becomes 355 and 184 becomes 354. The new id stays in the current
        // action, so a later tick finds its entry directly.
        if (id == kRunAway) m_currentAction.m_actionID = kRunAwayModeThree;
        if (id == kRunAwayTimed) m_currentAction.m_actionID = kRunAwayTimedModeThree;
    }
    // Applies while no tick of the action is counted yet. StepAction adds one to any round counter
    // from -1 up before it calls the executor, so -1 here reads as 0 on the next step.
    if (m_actionTicks == 0) {
        if (id == kCosmeticAttack || id == kCosmeticAttackAlt) m_nAttackRoundTick = 0;
        if (id == kAttackRoundStart) m_nAttackRoundTick = -1;
    }
}

// ---- the executor's own cases ----

int16_t CGameSprite::EmptyAction(CGameEntity*) {
    ++m_nIdleTicks;
    return -1;
}

int16_t CGameSprite::EndAction(CGameEntity*) { return -1; }

// The executor has resolved and stored the target already.
int16_t CGameSprite::HoldTargetAction(CGameEntity*) { return 0; }

int16_t CGameSprite::HoldAction(CGameEntity*) { return 0; }

int16_t CGameSprite::ResolveTargetAction(CGameEntity*) { return -1; }

int16_t CGameSprite::ClearPendingPointerAction(CGameEntity*) {
    // A result of 1 keeps the action current until m_bWaitSignal is set elsewhere. The signal is
    // used up here, so one signal ends one wait.
    if (m_bWaitSignal == 0) return 1;
    m_bWaitSignal = 0;
    return -1;
}
