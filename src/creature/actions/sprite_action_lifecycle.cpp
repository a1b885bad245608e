// The life of a creature's current action: made current, cleared, its target kept with the
// selection markers' counts, told when it is cut short, and the destination marker that follows
// the queued walks.
#include <algorithm>
#include <iterator>

#include "animation/creature_animation.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/id_lists.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "projectiles/missile.h"
#include "resources/names/resource_helpers.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "screens/world/screen_world.h"

namespace {

using sprite_actions::In;

constexpr int16_t kSelectWeapon = 92;
// These four ids are the ones OnActionInterrupted has work for; other ids need nothing undone when
// they are cut short.
constexpr int16_t kPlaySoundSetLine = 40;
constexpr int16_t kLeaveArea = 108;
constexpr int16_t kConverse = 139;
constexpr int16_t kUseTravelRegion = 93;
constexpr int16_t kGuardPoint = 27;

// The actions a creature keeps its modal state through.
constexpr int16_t kKeepModalState[] = {0, 18, 22, 23, 63, 83, 84, 89, 90, 93, 99, 215};
// The dialogue and trap actions whose id the other machines learn.
constexpr int16_t kReportedActions[] = {8, 28, 108, 137, 176, 179, 198, 266, 267, 293, 294, 334};
// The waits that leave a pausing creature in its pause.
constexpr int16_t kKeepPause[] = {63, 146, 160, 181};
// The sequences an action that becomes current does not break into the ready sequence.
constexpr int16_t kKeepSequence[] = {1, 2, 5, 7, 9, 10, 16, 23, 24, 25, 26, 35, 36, 61, 66, 70, 71, 72, 73};
// The sequences ClearAllActions leaves as they are.
constexpr int16_t kNoPauseAfterClear[] = {1, 5, 6, 9, 16};
// The walks the destination marker follows through the queue, and the waits it looks past.
constexpr int16_t kMarkedWalks[] = {23, 88, 395};
constexpr int16_t kMarkerWaits[] = {83, 84};
// The actions whose target the per-tick refresh releases.
constexpr int16_t kReleaseTarget[] = {23, 27, 395};

}  // namespace

// Works in a fixed order: the old action is told it was cut short, the handlers' scratch state is
// wiped, and only then is the new action stored. The modal state, marker and saved weapon are
// settled from the incoming copy before it is stored.
void CGameSprite::SetCurrentAction(const CScriptAction& action) {
    // The action may be a queue entry or the current action itself: what follows changes both.
    const CScriptAction incoming = action;
    // Read before the interruption below, which for action 108 replaces m_currentAction with the
    // empty action.
    const int16_t oldId = m_currentAction.m_actionID;
    const int16_t newId = incoming.m_actionID;
    // A last result of -1 skips the interruption, so an action that ended that way gets no
    // clean-up; a different result means it was still under way.
    if (m_lastActionResult != -1) OnActionInterrupted(m_currentAction);
    m_lastActionResult = -1;

    // A real action closes the container panel, but only when this creature is the one using it;
    // another creature's open panel stays.
    if (newId != kActionEmpty) {
        CScreenWorld* world = sprite_actions::World();
        const CVelGame* game = Game();
        if (world != nullptr && world->m_bContainerPanelOpen && game != nullptr && game->m_nContainerUserId == m_id)
            world->StopContainer();
    } else {
        ForgetLastResponse();
    }

    // The handlers' scratch state; the casting and attack-round ticks run on.
    m_lastPathTarget = CPosition{-1, -1};
    m_nPathThrottle = 0;
    m_bPathRequested = 0;
    m_bSwingNow = 0;
    m_bOffhandSwing = 0;
    m_bInAttackRound = 0;
    m_nApproachFailures = 0;
    m_nNoAreaTicks = 0;
    m_bCastingStarted = 0;
    m_bCastingAuraShown = 0;
    m_pSpellMissile.reset();
    m_nUsedItemSlot = -1;
    m_nUsedAbility = 0;
    m_bUseInRange = 0;
    m_nDialogueState = 0;
    m_nTalkApproachStalls = 0;
    m_ptTalkApproachLast = CPosition{-1, -1};
    m_aFeedbackPair[0] = m_aFeedbackPair[1] = 0;
    m_actionTicks = 0;
    m_interruptPending = 0;

    if (!In(kKeepModalState, newId) && m_savedFields.m_nModalState != 0) SetModalState(0, 1);
    if (oldId != kActionEmpty || newId != kActionEmpty) UpdateDestinationMarker(incoming, 0);
    // Selecting a weapon leaves the saved slot and ability at what the last other action recorded,
    // so several selections in a row do not overwrite them.
    if (newId != kSelectWeapon) {
        m_savedWeaponSlot = m_inventory.m_selectedWeaponSlot;
        m_savedWeaponAbility = m_inventory.m_selectedAbility;
    }
    m_currentAction = incoming;

    // Unlisted ids are reported as 0, and only once. Going from 137 to 23 sends 0; going on from
    // 23 to 3 sends nothing, because the reported id is already 0.
    if (newId != m_nReportedActionId) {
        const bool reported = In(kReportedActions, newId);
        if (reported || m_nReportedActionId != 0) {
            const int16_t value = reported ? newId : int16_t(0);
            // Kept here at once as well: a second change within the tick compares with it, and
            // the messages run in order after it.
            m_nReportedActionId = value;
            sprite_actions::SendToSelf(*this, new CMessageSetCurrentActionId(value, m_id, m_id));
        }
    }

    // The old target goes with the old action. Its marker is updated before the id is cleared,
    // since the id is what finds the creature; the id is cleared even when no creature is found.
    if (m_targetId != -1) {
        if (m_bSelected && CanReceiveOrders(false))
            if (CGameSprite* target = FindCreatureById(m_targetId)) target->m_selectionMarker.UpdateStyleCount(1);
        m_targetId = -1;
    }
    m_pCastingSpell.reset();
    m_pUsedItem = nullptr;
    // The empty action stops here, so it keeps the ready missile, the idle ticks and the current
    // sequence as they were.
    if (newId == kActionEmpty) return;

    m_pReadyMissile.reset();
    m_bPathRequested = 0;
    // Objects are resolved in the stored action, not in the caller's, so a queue entry passed in
    // keeps its specifiers unresolved.
    if (!sprite_actions::InNoDecodeList(newId)) m_currentAction.ResolveObjects(*this);
    m_nPathThrottle = int16_t(RandomBiasedIndex(8, -GetActiveStats().GetStat(32)));
    m_nIdleTicks = 0;
    // The first exception needs both a listed wait and a creature already in its pause; the second
    // looks at the running sequence alone, whatever the action.
    if (!(In(kKeepPause, newId) && m_sequence == kSequencePause) && !In(kKeepSequence, m_sequence))
        SetSequence(CCreatureAnimation::SEQ_READY);
    if (m_nOrderCountdown > 73) m_selectionMarker.m_countdown[0] = 15;
}

// The queue is emptied before the empty action is set, so the marker update inside
// SetCurrentAction finds no queued walks to follow.
void CGameSprite::ClearAllActions(int resetSequence) {
    ClearActionQueue(false);
    ClearTriggers();
    SetCurrentAction(g_emptyAction);
    if (resetSequence != 0 && !In(kNoPauseAfterClear, m_sequence) && GetDrawLayer() != kBackLayer)
        sprite_actions::SendToSelf(*this, new CMessageSetSequence(uint8_t(kSequencePause), m_id, m_id));
}

// Setting the same target again returns at once, so its marker is not updated twice. For a marked
// creature, changing from target 5 to 7 calls UpdateStyleCount(1) on 5 and then
// UpdateStyleCount(0) on 7; changing to -1 does only the first.
void CGameSprite::SetTargetObject(int32_t targetId) {
    if (targetId == m_targetId) return;
    const bool marked = m_bSelected && CanReceiveOrders(false);
    if (m_targetId != -1 && marked)
        if (CGameSprite* old = FindCreatureById(m_targetId)) old->m_selectionMarker.UpdateStyleCount(1);
    if (targetId == -1) {
        m_targetId = -1;
        return;
    }
    if (marked)
        if (CGameSprite* target = FindCreatureById(targetId)) {
            target->m_selectionMarker.UpdateStyleCount(0);
            // m_actionTicks is 0 from SetCurrentAction on, so the countdown starts only for a
            // target taken before the action's ticks are counted.
            if (m_actionTicks == 0 && m_nOrderCountdown > 73) target->m_selectionMarker.m_countdown[1] = 15;
        }
    m_targetId = targetId;
}

void CGameSprite::OnActionInterrupted(const CScriptAction& action) {
    const int16_t id = action.m_actionID;
    // While an action is executing, only the sound set line is undone; the region, dialogue and
    // leaving clean-up below is skipped.
    if (m_executingAction != 0) {
        if (id == kPlaySoundSetLine)
            sprite_actions::SendToSelf(*this, new CMessageSetSequence(CCreatureAnimation::SEQ_AWAKE, m_id, m_id));
        return;
    }
    switch (id) {
    case kLeaveArea: {
        if (action.m_text1.IsEmpty()) return;
        // Text and parameters are copied first because the argument is usually a reference to
        // m_currentAction, which is overwritten below before MoveToArea uses them.
        const CTextString area = action.m_text1;
        const CPosition point{action.m_parameter1, action.m_parameter2};
        const int32_t facing = action.m_parameter3;
        m_currentAction = g_emptyAction;
        sprite_actions::SendToSelf(*this, new CMessageClearLeavingFlag(m_id, m_id));
        m_bTransitionMark = 0;
        MoveToArea(area, point, facing, 0, 0);
        return;
    }
    case kPlaySoundSetLine:
        sprite_actions::SendToSelf(*this, new CMessageSetSequence(CCreatureAnimation::SEQ_AWAKE, m_id, m_id));
        return;
    case kConverse: {
        CGameEntity* found = ResolveActionTarget(action.m_targetSpecifier, ObjectKind::kCreature);
        // The kind is checked before the cast, as the resolved object is handed over as a general
        // entity.
        if (found != nullptr && found->GetObjectType() == ObjectKind::kCreature) {
            auto* partner = static_cast<CGameSprite*>(found);
            partner->m_nDialogueWait[0] = partner->m_nDialogueWait[1] = 0;
        }
        return;
    }
    // This resets state of the game and the display, not of the creature, so the fade is reset
    // even without a game.
    case kUseTravelRegion:
        if (CVelGame* game = Game()) {
            game->SetInterfaceFlags(-1);
            game->m_bAreaTransition = 0;
            game->m_nTransitionCreatureId = -1;
        }
        if (g_pHollin != nullptr)
            if (CDisplayMode* display = g_pHollin->GetDisplayMode()) display->ResetFade();
        return;
    default: return;
    }
}

// Follows the queue from the given position to the last of a run of walks and stores its point.
// For action 23 with 83, 88 and 3 queued, the run stops at 23, because the next entry is a wait
// and not a walk. For action 83 with 23 and 88 queued, the wait is passed over and the point of 88
// is stored.
void CGameSprite::UpdateDestinationMarker(const CScriptAction& action, size_t queuePosition) {
    auto next = m_actionQueue.begin();
    // A position past the end of the queue is cut to its size, which makes the action the last one
    // looked at.
    std::advance(next, std::min(queuePosition, m_actionQueue.size()));
    const CScriptAction* looked = &action;
    for (;;) {
        const int16_t id = looked->m_actionID;
        if (In(kMarkedWalks, id)) {
            if (next != m_actionQueue.end() && In(kMarkedWalks, next->m_actionID)) {
                looked = &*next++;
                continue;
            }
            // The group's formation placed the marker where this walk leads the creature.
            if (next != m_actionQueue.end() && m_bDestinationMarker != 0) return;
            m_orderDestination[0] = looked->m_point.x;
            m_orderDestination[1] = looked->m_point.y;
            return;
        }
        if (id == kGuardPoint) {
            m_orderDestination[0] = looked->m_point.x;
            m_orderDestination[1] = looked->m_point.y;
            return;
        }
        if (In(kMarkerWaits, id) && next != m_actionQueue.end()) {
            looked = &*next++;
            continue;
        }
        // Other actions, and a wait with nothing queued behind it, leave no destination, written
        // as -1 in both coordinates.
        m_orderDestination[0] = m_orderDestination[1] = -1;
        return;
    }
}

// Unlike SetCurrentAction, this leaves the destination alone while m_bDestinationMarker is set;
// the target is released either way.
void CGameSprite::RefreshDestinationMarker(const CScriptAction& action, size_t queuePosition) {
    if (m_bDestinationMarker == 0) UpdateDestinationMarker(action, queuePosition);
    if (!In(kReleaseTarget, action.m_actionID) || m_targetId == -1) return;
    if (m_bSelected && CanReceiveOrders(false))
        if (CGameSprite* target = FindCreatureById(m_targetId)) target->m_selectionMarker.UpdateStyleCount(1);
    m_targetId = -1;
}

void CGameSprite::EndDialogAction() {
    if (!CMessageInterruptAction::IsInterruptible(m_currentAction.m_actionID)) return;
    SetCurrentAction(g_emptyAction);
    sprite_actions::SendToSelf(*this, new CMessageStopAction(m_id, m_id));
}

// The marker update in SetCurrentAction takes the front of the queue as what follows the new
// action, so the action has to be taken out first.
void CGameSprite::MakeNextActionCurrent() {
    CScriptAction next;
    TakeNextAction(next);
    SetCurrentAction(next);
}
