// The creature's per-tick step: its counters and states kept in step on every machine, and on the
// machine that owns it the script schedule, the instant actions and the step of its current action.
#include <cstdio>
#include <limits>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/id_lists.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/display/message_dialogue.h"
#include "messages/creature/message_sprite_update.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/overhead_text.h"
#include "world/scripting/spell_numbers.h"

namespace {

using sprite_actions::In;
using sprite_actions::SendToSelf;
using sprite_actions::SessionActive;

// Advances a creature by one tick. ProcessScripts updates the shared state first and then, for an
// owned creature, takes one of several paths by clock, presence, morale, hold and helplessness.
// ScheduleScripts decides when scripts run, and StepAction executes the current action and lets
// its result choose between keeping it and taking the next one from the queue. These parts share
// the queue, m_interruptPending, the order countdowns and the tick counters, so on a running clock
// the counters move before anything that tests them.
constexpr int32_t kHoldInStore = 150;
constexpr int32_t kAboveHead = 90;
constexpr int32_t kHitPointsKind = 4;
constexpr uint32_t kHitPointsWhite = 0xFFFFFF;
constexpr uint32_t kExtraFlagNoFacing = 0x4000;
constexpr int32_t kPermissionHitPoints = 6;
constexpr int32_t kPermissionOrders = 3;

// Statistics the step reads.
constexpr int32_t kStatHeld = 58;
constexpr int32_t kStatStunned = 70;
constexpr int32_t kStatHoldImmune = 82;
constexpr int32_t kStatLeader = 138;
constexpr int32_t kStatPaused = 188;

// The sequences a held creature keeps; the idle sequence leaves these alone.
constexpr int16_t kHeldSequences[] = {7, 5, 9, 16, 1, 2};
constexpr int16_t kNoIdleSequence[] = {6, 9, 5, 4, 1, 16, 36, 35};
// The casts that a repeated-cast state casts once more.
constexpr int16_t kRepeatableCasts[] = {31, 95, 113, 114, 160, 181, 191, 192};
constexpr int16_t kCastSpellAgain = 113;
constexpr int16_t kCastSpellAtPointAgain = 114;
constexpr const char* kSpellNotRepeated = "SPWI504";
constexpr int16_t kTriggerAttacked = 2;
constexpr int16_t kTriggerHit = 32;

bool InMode(const CVelGame* game, int32_t mode) { return game != nullptr && game->m_nInterfaceState == mode; }

bool StoreOrRest(const CVelGame* game) {
    return InMode(game, CGameSprite::kModeStore) || InMode(game, CGameSprite::kModeRest);
}

// A 16-bit countdown counted down on every running tick; it stops at its lowest value rather than
// wrap to one that reads as a fresh order.
void CountDown(int16_t& countdown) {
    if (countdown > std::numeric_limits<int16_t>::min()) --countdown;
}

}  // namespace

// ---- the step ----

void CGameSprite::ProcessScripts(bool runNow) {
    if (runNow) m_runScriptsNow3 = 1;
    CVelGame* game = Game();
    const bool session = SessionActive();
    // Outside a session the creature always counts as owned. A machine that does not own it leaves
    // the step after the dead state and the selection have been dealt with.
    const bool owned = !session || IsOwnedLocally();

    UpdateAllegianceAndGrants();
    if (m_bToMainLayer > 0) {
        --m_bToMainLayer;
        MoveToMainLayer();
    }
    if (m_bToBackLayer > 0) {
        --m_bToBackLayer;
        if (GetDrawLayer() == 1) GetActiveStats().m_dwStateFlags |= kStateLyingDown;
        MoveToBackLayer();
    }
    for (int32_t& countdown : m_aUpkeepCountdowns)
        if (countdown > 0) --countdown;

    ShowHitPointsText(false, 75, 75);
    if (owned) SyncRememberedObjects();
    UpdateDreamScript();
    CheckModeRemoval();
    UpdateSeparateSides();
    UpdateLinkedCreature();

    if (owned) {
        const CWarp* active = g_pHollin != nullptr ? g_pHollin->GetActiveEngine() : nullptr;
        const CWarp* store = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr;
        if (m_bInStore != 0 && (active == nullptr || active != store))
            SendToSelf(*this, new CMessageSetInStore(0, m_id, m_id));
        if (m_nHoldState != 0 && !StoreOrRest(game)) SendToSelf(*this, new CMessageSetDialogHold(0, 1, m_id, m_id));
    }
    // The leader does not keep the MULTIG dialogue that SetPostDialogueAction may have set, unless
    // the game asks for it to stay.
    if (game != nullptr && game->m_bKeepMultiplayerDialogue == 0 && game->GetLeaderId() == m_id &&
        m_dialog == CResourceName("MULTIG"))
        m_dialog = CResourceName();
    if (m_bActiveInArea == 0) ResetStatesForCutscene();

    // The flag blocks scripts and waiting interrupts, so it is dropped once an order is counting
    // or there is no action left for it to cover.
    if (m_nOrderCountdown > 0 || (m_currentAction.m_actionID == kActionEmpty && m_actionQueue.empty()))
        m_storedStats.m_nFlags &= ~kFlagOrderPending;
    if (m_nOrderFlagCountdown > 0) --m_nOrderFlagCountdown;
    UpdateMoveScaleForMode();
    // The masked number lies in 0 to 32767 and the result in 0 to 32766: 32767 times 32767 is
    // 1073676289, and shifted right by 15 that is 32766. The product still fits in 32 bits.
    m_randomValue = ((EngineRand() & 0x7FFF) * 0x7FFF) >> 15;

    // A result of 1 means that the dead creature has already been refreshed and has run its
    // instant actions. A dead creature without an area gets 0 and goes on.
    if (UpdateDeadState() == 1) return;
    // Ends a walk sequence that is left over after the path has gone, though not on the back layer
    // or while statistic 138 names something other than -1.
    if (!HasPath() && m_sequence == CCreatureAnimation::SEQ_WALK && GetDrawLayer() != kBackLayer &&
        GetActiveStats().GetStat(kStatLeader) == -1)
        SetSequence(CCreatureAnimation::SEQ_READY);
    if (m_bSelected != 0 && !CanReceiveOrders(false)) {
        Unselect();
        if (game != nullptr) game->UpdateActionBarForSelection();
    }
    if (!owned) return;

    IsFreeForDialogue();
    CheckWakeUpTriggers();
    TakeNextActionIfIdle();
    BroadcastStateIfDue();
    if (!StoreOrRest(game)) ShowQueuedFeedback();
    if (sprite_actions::ClockRunning()) {
        UpdateFatigue();
        if (m_nRunningCountdown > 0) --m_nRunningCountdown;
    }
    UpdateContingencies();

    // With the clock stopped, the script tick and the order countdowns are not advanced here, so
    // the schedules built on them go on from where they stood.
    if (!sprite_actions::ClockRunning()) {
        RunPausedStep();
        return;
    }

    // An inactive creature (held, stunned, imprisoned) still refreshes, so that the effects that
    // hold it can run out; one that is not present in its area only keeps its scripts due.
    if (m_bActive == 0 || m_bActiveMarker == 0) {
        AdvanceClocks();
        CountDown(m_nOrderCountdown);
        CountDown(m_nSecondOrderCountdown);
        RefreshState(1);
        return;
    }
    if (m_bActiveInArea == 0) {
        AdvanceClocks();
        CountDown(m_nOrderCountdown);
        CountDown(m_nSecondOrderCountdown);
        ScheduleScripts();
        RunInstantActions(true);
        return;
    }
    if (m_bActiveBySchedule == 0) return;

    ApplySpeedFighting();
    AdvanceClocks();
    CountDown(m_nOrderCountdown);
    CountDown(m_nSecondOrderCountdown);

    if (game != nullptr && game->GetPortraitSlotOfId(m_id) != -1) {
        if (InMode(game, kModeStore)) {
            // In a store the wait is renewed only when the countdown has fallen below 2, which
            // spares a message on every tick.
            if (m_nHoldCountdown < 2) SendToSelf(*this, new CMessageSetTalkWait(kHoldInStore, -1, m_id, m_id));
        } else {
            SendToSelf(*this, new CMessageSetTalkWait(0, -1, m_id, m_id));
        }
    }
    CheckHappiness();
    UpdateItemExpiry();
    UpdateSightRange();
    ResetStatesForCutscene();

    // Read once and used again after the refresh. A hold whose countdown reaches 0 below still
    // keeps the creature from acting on this tick.
    const bool held = IsHeldStill();
    bool involuntary = false;
    // Failing morale comes before a hold: a creature that panics neither counts its hold down nor
    // reaches the script schedule on this tick.
    if (!IsDeadNow() && CheckMorale() == 0) {
        StartPanic();
    } else if (held) {
        EndPanic();
        --m_nHoldCountdown;
        if (!In(kHeldSequences, m_sequence))
            SendToSelf(*this, new CMessageSetSequence(CCreatureAnimation::SEQ_READY, m_id, m_id));
        // The creature turns towards the object it is held for. The message is sent only when the
        // direction differs, so a creature that already faces it sends nothing.
        if (const CGameEntity* object = FindObjectById(m_nHoldObjectId)) {
            if (GetDirectionTo(object->m_pos) != m_nFacing && (m_storedStats.m_nExtraFlags & kExtraFlagNoFacing) == 0)
                SendToSelf(*this, new CMessageFacePoint(object->m_pos, m_id, m_id));
        }
        if (HasPath()) SendToSelf(*this, new CMessageStopAction(m_id, m_id));
    } else {
        involuntary = true;
        EndPanic();
        // Spreads the work over 15 ticks by id: creature 7 has its turn on ticks 7, 22 and 37.
        if (uint32_t(m_id) % 15 == m_scriptTick % 15) UpdateTimers(1);
        // Any other result skips sight, modal state, triggers and the script schedule for this
        // tick.
        if (UpdateInvoluntaryActions() == 0) {
            UpdateEnemyInSight();
            UpdateModalState();
            // Cleared ahead of the schedule, so that scripts do not react to these triggers while
            // an order is counting.
            if (m_nOrderCountdown > 0 || m_nSecondOrderCountdown > 0) ClearTriggers();
            ScheduleScripts();
        }
    }

    // The refresh comes after the scripts and before the action, so the checks below work on fresh
    // statistics. A result of 0, or a creature without a list node, ends the tick before any
    // action runs.
    const int refreshed = RefreshState(1);
    if (involuntary && g_nEngineMode != 3) UpdateLyingDown();
    if (refreshed == 0 || GetListNode() == nullptr || held) return;
    // Asked again because the creature may have died since the check at the top, for instance
    // during the refresh.
    if (IsDeadNow()) {
        RunInstantActions(true);
        return;
    }
    const CCreatureStats& stats = GetActiveStats();
    // Time stop freezes everyone but its actor and those with the immunity statistic.
    const bool frozenByTimeStop = game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != m_id &&
                                  stats.GetStat(CCreatureStats::kStatTimeStopImmune) == 0;
    if (stats.GetStat(kStatHeld) != 0 || stats.GetStat(kStatStunned) != 0 || (stats.m_dwStateFlags & kStateHelpless) != 0 ||
        stats.GetStat(kStatPaused) != 0 || frozenByTimeStop) {
        // Instant actions still run for a helpless creature. Passing false leaves any other
        // current action waiting, whereas death passes true and gives it up.
        RunInstantActions(false);
        return;
    }
    // Runs instant actions back to back in one tick. With three of them queued ahead of a move,
    // three steps run now and the move waits for the next tick. Results 0 and 1 mean that the
    // action is still waiting, and repeating it here could spin without end.
    int16_t result = 0;
    do {
        result = StepAction(true);
    } while (result != 0 && result != 1 && IsInstantHere(m_currentAction.m_actionID) && !IsIdleWithNothingQueued());
}

void CGameSprite::RunPausedStep() {
    // An order is waiting to replace the current action, so the marker is refreshed for the front
    // of the queue instead. If the queue is empty then, no marker is refreshed.
    const bool pending = m_interruptPending != 0 && (m_storedStats.m_nFlags & kFlagOrderPending) == 0 &&
                         (m_nOrderCountdown > 0 || m_nSecondOrderCountdown > 0);
    if (!pending)
        RefreshDestinationMarker(m_currentAction, 0);
    else if (!m_actionQueue.empty())
        RefreshDestinationMarker(m_actionQueue.front(), 1);
    // Orders given during a pause become current at once, though an ordinary action does not run
    // until the clock does.
    if (m_currentAction.m_actionID == kActionEmpty && !m_actionQueue.empty()) {
        MakeNextActionCurrent();
        m_interruptPending = 0;
    }
    if (m_interruptPending != 0 && (m_storedStats.m_nFlags & kFlagOrderPending) == 0) {
        MakeNextActionCurrent();
        m_interruptPending = 0;
    }
    // In mode 3 a participant in the dialogue carries on with its action although the clock stands
    // still.
    if (g_nEngineMode == 3 && TakesPartInDialogue()) StepAction(true);
    if (IsInstantHere(m_currentAction.m_actionID)) StepAction(false);
}

void CGameSprite::AdvanceClocks() {
    ++m_scriptTick;
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    const uint32_t due = uint32_t(m_id) % 100;
    // A slowed creature's second counter moves on even ticks only. It leaves its due value on the
    // very next tick, however, so that an event tied to that value does not fall due twice.
    if ((state & kStateSlowed) != 0) {
        if ((m_scriptTick & 1) == 0 || m_scriptTick2 % 100 == due) ++m_scriptTick2;
    } else if ((state & kStateHasted) != 0) {
        // Two steps, but never past the value at which the creature's own events fall due.
        const uint32_t skipped = m_scriptTick2 + 1;
        // For id 205 the due value is 5: from 4 the counter goes to 5, and from 5 it goes to 7.
        m_scriptTick2 = skipped % 100 == due ? skipped : skipped + 1;
    } else {
        ++m_scriptTick2;
    }
}

bool CGameSprite::IsHeldStill() const {
    const CCreatureStats& stats = GetActiveStats();
    // A running countdown alone does not hold a creature. At or past the evil cutoff, lying down,
    // not talkable or immune, it acts as usual, and ProcessScripts does not count the hold down.
    return m_nHoldCountdown > 0 && m_objectSpecifier.m_EA < CObjectSpecifier::kEAEvilCutoff &&
           (stats.m_dwStateFlags & kStateLyingDown) == 0 && m_bTalkable != 0 && stats.GetStat(kStatHoldImmune) == 0;
}

bool CGameSprite::IsDeadNow() const { return (GetActiveStats().m_dwStateFlags & kStateDead) != 0; }

bool CGameSprite::IsIdleWithNothingQueued() const {
    return m_currentAction.m_actionID == kActionEmpty && m_actionQueue.empty();
}

bool CGameSprite::TakesPartInDialogue() const {
    const CScreenWorld* world = sprite_actions::World();
    const CDialogue* dialogue = world != nullptr ? world->m_pConversation : nullptr;
    return dialogue != nullptr && dialogue->m_lstParticipants.GetCount() > 0 && dialogue->IsParticipant(m_id);
}

// ---- one action step ----

int16_t CGameSprite::StepAction(bool idle) {
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    const int32_t round = GetRoundLength();
    // A negative tick means that no cast is being counted. A slowed creature counts on every other
    // frame, chosen by its id, but leaves 0 without delay.
    if (m_nCastingTick >= 0) {
        const uint32_t frame = g_pHollin != nullptr ? uint32_t(g_pHollin->m_nFrameCounter) : 0;
        // Held at its top: a counter that wrapped negative would stop, and its cast never end.
        if (((state & kStateSlowed) == 0 || m_nCastingTick == 0 || (frame & 1) == (uint32_t(m_id) & 1)) &&
            m_nCastingTick < std::numeric_limits<int16_t>::max())
            ++m_nCastingTick;
        // A round that passes without the casting having started returns the counter to -1. Once
        // it has started, the counter may run past the round's length.
        if (m_nCastingTick >= round && m_bCastingStarted == 0) m_nCastingTick = -1;
    }
    // The value -2 means that no round is running, and -1 becomes 0 here. With a round of 100, the
    // step that would make 99 into 100 stores -2.
    if (m_nAttackRoundTick >= -1 && ++m_nAttackRoundTick >= round) m_nAttackRoundTick = -2;

    // The round counters above have moved all the same. The 0 also ends the loops in the callers.
    if ((state & (kStateDead | kStateLyingDown)) != 0 && !IsInstantHere(m_currentAction.m_actionID)) return 0;

    // Written anew before each action, since an action such as RememberTargetSpecifierAction can
    // put another creature's specifier here.
    m_objectSpecifier.m_instanceID = m_id;
    m_secondSpecifier.m_instanceID = m_id;
    m_storedSpecifier.m_instanceID = m_id;
    if (m_currentAction.m_actionID != kActionEmpty && CanReceiveOrders(false))
        if (CScreenWorld* world = sprite_actions::World()) world->m_aPendingOrderFields[0] = world->m_aPendingOrderFields[1] = 0;

    int16_t result = ExecuteAction();
    // A finished cast from the list is made once more. The bit in the stored flags marks the
    // second cast: it is set before that cast and, when the cast ends too, found set, cleared, and
    // the loop left. A second cast that needs more ticks keeps the bit until it ends in a later
    // step.
    while (result == -1 && (GetActiveStats().m_dwStateFlags & kStateRepeatedCast) != 0 &&
           !(m_currentAction.m_text1 == kSpellNotRepeated) && In(kRepeatableCasts, m_currentAction.m_actionID)) {
        if ((m_storedStats.m_nStateFlags & kStateRepeatedCast) != 0) {
            m_storedStats.m_nStateFlags &= ~kStateRepeatedCast;
            break;
        }
        CScriptAction again = m_currentAction;
        // The two plain cast ids continue under 113 and 114; the other ids in the list stay as
        // they are.
        if (again.m_actionID == kActionCastSpell) again.m_actionID = kCastSpellAgain;
        if (again.m_actionID == kActionCastSpellAtPoint) again.m_actionID = kCastSpellAtPointAgain;
        // Has to be resolved before parameter1 is overwritten: with an empty text that parameter
        // is the spell's number, and the caster level on the next line depends on the spell.
        const CResourceName spell = again.m_text1.IsEmpty() ? SpellIdToResourceName(again.m_parameter1)
                                                            : CResourceName(again.m_text1.c_str());
        again.m_parameter1 = GetCasterLevel(CSpellFileRef(spell));
        again.m_parameter2 = 0;
        again.m_parameter3 = 0;
        again.m_text2 = CTextString();
        m_storedStats.m_nStateFlags |= kStateRepeatedCast;
        // The counters go back to the start, so the second cast does not begin with the time
        // already spent on the first.
        m_actionTicks = 0;
        m_nCastingTick = 0;
        m_bCastingStarted = 0;
        m_bCastingAuraShown = 0;
        // In place: the cast goes on as one action, nothing of its start is made again.
        m_currentAction = again;
        result = ExecuteAction();
    }

    // Noted before the next action can take its place. An attack is left out, so the id reported
    // before it stays.
    if (m_currentAction.m_actionID != kActionAttack) m_nReportedActionId = m_currentAction.m_actionID;

    // All three negative results end the action and bring up the next one. A result of 1 keeps it
    // but lets a waiting order replace it, while 0 only counts the tick.
    if (result == -1 || result == -2 || result == -3) {
        MakeNextActionCurrent();
        if (m_currentAction.m_actionID == kActionEmpty) ForgetLastResponse();
    } else if (result == 1 && m_interruptPending != 0 &&
               ((m_storedStats.m_nFlags & kFlagOrderPending) == 0 || m_noScripts1 != 0)) {
        // The path belongs to the action being given up, so it is stopped before the next one
        // becomes current.
        if (HasPath()) SendToSelf(*this, new CMessageStopAction(m_id, m_id));
        CountActionTick();
        MakeNextActionCurrent();
        m_interruptPending = 0;
    } else {
        CountActionTick();
    }

    // EmptyAction raises the idle count, so the posture can change only after more than 60 idle
    // ticks. Steps made for instant actions pass false and leave the posture alone.
    if (idle && m_nIdleTicks > 60 && !In(kNoIdleSequence, m_sequence)) {
        const bool inCombat = m_pArea != nullptr && m_pArea->m_nBattleTimer > 0;
        if (!HasPath() && m_sequence != CCreatureAnimation::SEQ_READY && GetDrawLayer() != kBackLayer && inCombat) {
            SendToSelf(*this, new CMessageSetSequence(CCreatureAnimation::SEQ_READY, m_id, m_id));
        } else if (g_nEngineMode != 3) {
            if (!HasPath() && m_sequence != kSequencePause && GetDrawLayer() != kBackLayer)
                SendToSelf(*this, new CMessageSetSequence(kSequencePause, m_id, m_id));
            else if (m_sequence != CCreatureAnimation::SEQ_WALK)
                SendToSelf(*this, new CMessageSetSequence(CCreatureAnimation::SEQ_WALK, m_id, m_id));
        }
    }
    // Cleared after the action has run, so the action can still see a disruption that came since
    // the step before.
    m_bSpellDisrupted = 0;
    return result;
}

void CGameSprite::RunInstantActions(bool takeNext) {
    // With takeNext set, a current action that is not instant is given up and the next one brought
    // up, but not run until a later call. A queue of ordinary actions thus empties by one per
    // call.
    if (!IsInstantForRun(m_currentAction.m_actionID)) {
        if (takeNext) MakeNextActionCurrent();
        return;
    }
    int16_t result = 0;
    do {
        result = StepAction(false);
    } while (result != 0 && result != 1 && IsInstantForRun(m_currentAction.m_actionID) && !IsIdleWithNothingQueued());
}

bool CGameSprite::IsInstantForRun(int16_t actionId) const {
    // In a session travel is not instant, even when the cutscene rule below makes all other
    // actions so.
    if (actionId == kActionTravel && SessionActive()) return false;
    const CVelGame* game = Game();
    if (GetActiveStats().m_bAllActionsInstant != 0 && InMode(game, kInterfaceCutscene)) return true;
    return IsListedActionId(actionId);
}

// Narrower than IsInstantForRun: it leaves out the cutscene rule and goes by the list alone.
bool CGameSprite::IsInstantHere(int16_t actionId) const {
    return !(actionId == kActionTravel && SessionActive()) && IsListedActionId(actionId);
}

// ---- the script schedule ----

void CGameSprite::ScheduleScripts() {
    // False while an order counts or one of the three low reaction bits is set; the scripts are
    // then run with partyOnly set.
    const bool undisturbed = m_nOrderCountdown <= 0 && m_nSecondOrderCountdown <= 0 && (m_nReactionFlags & 7) == 0;
    const bool forced = m_runScriptsNow != 0 || m_runScriptsNow2 != 0 || m_runScriptsNow3 != 0;
    // Due every 16 ticks at the remainder of the id: creature 35 has its turn on ticks 3, 19 and
    // 35. Any of the three run-now flags makes it due at once.
    const bool due = m_scriptTick % 16 == uint32_t(m_id) % 16 || forced;
    const bool dead = IsDeadNow();
    if (due) {
        m_runScriptsNow = m_runScriptsNow2 = m_runScriptsNow3 = 0;
        // A dead creature gets one more evaluation. The flag is cleared when its scripts run and
        // set again only by a due run that gets past this test, which takes a living creature.
        if (!dead || m_bEvaluateWhileDead != 0) {
            ++m_scriptRuns;
            m_bEvaluateWhileDead = 1;
            // A busy creature that is off screen, with no new trigger and no cooldown, skips 15
            // due runs and evaluates on the sixteenth, about every 256 ticks. A charmed one skips
            // 5 and evaluates on the sixth.
            if (m_currentAction.m_actionID != kActionEmpty && m_newTrigger == 0 && m_skippedRuns < 15 &&
                m_triggerCooldown <= 0 && !IsOnScreen()) {
                ++m_skippedRuns;
            } else if ((GetActiveStats().m_dwStateFlags & kStateCharmed) != 0 && m_skippedRuns < 5) {
                ++m_skippedRuns;
            } else {
                if (dead) m_bEvaluateWhileDead = 0;
                // This run lowers the 5 to 4, so the next four evaluations are also kept from the
                // off-screen skip, or more if further triggers renew it.
                if (!m_pendingTriggers.empty()) m_triggerCooldown = 5;
                m_newTrigger = 0;
                RunScriptsStep(!undisturbed);
                if (m_triggerCooldown > 0) --m_triggerCooldown;
                m_skippedRuns = 0;
            }
            // Cleared even when the evaluation was skipped, so an order's countdown lasts no
            // longer than the next due run.
            m_nOrderCountdown = 0;
            m_nSecondOrderCountdown = 0;
        }
    }
    if (m_currentAction.m_actionID == kActionEmpty && !m_actionQueue.empty()) {
        MakeNextActionCurrent();
        m_interruptPending = 0;
    }
}

void CGameSprite::RunScriptsStep(bool partyOnly) {
    const CVelGame* game = Game();
    if (m_scriptsSuspended != 0 || (game != nullptr && game->m_bScriptStop != 0) || !CanActNow() ||
        GetActiveStats().GetStat(kStatPaused) != 0 || (m_storedStats.m_nFlags & kFlagOrderPending) != 0)
        return;
    if (m_noScripts1 != 0 || m_nHoldState != 0) return;
    // A waiting order is made current and the instant actions are finished first, so the scripts
    // judge the state these leave behind.
    if (m_interruptPending != 0) {
        MakeNextActionCurrent();
        m_interruptPending = 0;
    }
    RunInstantActions(false);
    RunScripts(partyOnly);
}

bool CGameSprite::CanActNow() const {
    const CVelGame* game = Game();
    if (game != nullptr && game->m_nCutsceneState != 0) return false;
    return m_nHoldState == 0 && (GetActiveStats().m_dwStateFlags & kStateLyingDown) == 0;
}

void CGameSprite::TakeNextActionIfIdle() {
    if (m_currentAction.m_actionID == kActionEmpty && !m_actionQueue.empty()) {
        MakeNextActionCurrent();
        m_interruptPending = 0;
    }
    // With nothing current and nothing queued, the second order countdown and the suspension of
    // scripts both lapse.
    if (m_currentAction.m_actionID == kActionEmpty) {
        m_nSecondOrderCountdown = 0;
        m_scriptsSuspended = 0;
    }
}

int CGameSprite::UpdateDeadState() {
    if (!IsDeadNow()) return 0;
    // A different sequence in return means that the animation did not take the twitch, so it is
    // not asked for again.
    if (m_sequence != kSequenceDie && m_sequence != CCreatureAnimation::SEQ_TWITCH && m_bDieSequencePending != 0 &&
        SetSequence(CCreatureAnimation::SEQ_TWITCH) != CCreatureAnimation::SEQ_TWITCH)
        m_bDieSequencePending = 0;
    // A countdown of 3 goes to 2 and 1, asking for a refresh each time, and then to 0 without one.
    if (m_nDeathCountdown > 1) {
        --m_nDeathCountdown;
        m_bRefreshPending = 1;
    } else {
        m_nDeathCountdown = 0;
    }
    if (m_pArea == nullptr) return 0;
    if (RefreshState(1) != 0) RunInstantActions(true);
    return 1;
}

void CGameSprite::CheckWakeUpTriggers() {
    if (m_nHoldCountdown <= 0) return;
    // An attack or a hit ends the hold at once. This runs before ProcessScripts reads the hold, so
    // the creature is already free on the same tick.
    for (const auto& trigger : m_pendingTriggers)
        if (trigger->m_triggerID == kTriggerAttacked || trigger->m_triggerID == kTriggerHit) {
            m_nHoldCountdown = 0;
            return;
        }
}

void CGameSprite::BroadcastStateIfDue() {
    const CVelGame* game = Game();
    const bool party = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    const uint32_t id = uint32_t(m_id);
    // Party members are sent every 16 ticks, everyone every 32 while the broadcast value is 1, and
    // otherwise every 2048. The id spreads the load: party member 40 goes out on ticks 8, 24 and
    // 40.
    const bool due = (party && m_scriptTick % 16 == id % 16) ||
                     (game != nullptr && game->m_nBroadcastValue == 1 && m_scriptTick % 32 == id % 32) ||
                     m_scriptTick % 2048 == id % 2048;
    if (!due || (SessionActive() && !IsOwnedLocally())) return;
    // Standing again where it stands renews the creature's footprint and sight.
    if (party && m_sequence != CCreatureAnimation::SEQ_WALK) JumpToPosition(m_pos.x, m_pos.y, 0, 1, 0);
    SendToSelf(*this, new CMessageSpriteUpdate(*this, m_id, m_id));
}

// ---- texts over the creature ----

void CGameSprite::ShowHitPointsText(bool forced, int32_t lifetime, int32_t unused) {
    const CVelGame* game = Game();
    if (game == nullptr || m_pArea == nullptr || m_bActiveBySchedule == 0 || m_bActive == 0 || m_bActiveInArea == 0 ||
        game->GetPortraitSlotOfId(m_id) == -1)
        return;
    // Another player's creature shows its hit points to the host or to a player with one of the
    // two permissions, and to nobody while sides are separate.
    if (SessionActive() && !IsOwnedLocally()) {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        const int slot = network->m_nOwnSlot;
        const bool allowed = network->IsHost() || game->m_multiplayerSettings.GetPermission(slot, kPermissionHitPoints) ||
                             game->m_multiplayerSettings.GetPermission(slot, kPermissionOrders);
        if (!allowed || game->m_bSeparateSides != 0) return;
    }
    // Forcing overrides only this option; the activity, party and permission checks above still
    // apply.
    if (!forced && game->m_options.m_bHPOverHead == 0) return;
    const CCreatureStats& stats = GetActiveStats();
    const bool hidden = HidesHealth();
    // A creature that hides its health still gets a text, with question marks in place of both
    // numbers.
    char text[32] = "?/?";
    if (!hidden)
        std::snprintf(text, sizeof text, "%d/%d", int(GetStoredHitPoints()),
                      int(stats.GetStat(CCreatureStats::kStatMaxHitPoints)));
    ShowOverheadText(CTextString(text), lifetime, unused);
}

void CGameSprite::ShowOverheadText(const CTextString& text, int32_t lifetime, int32_t) {
    if (m_pArea == nullptr) return;
    // The creature's text is the area's text of its kind that names the creature.
    for (CPointerList::Position pos = m_pArea->m_lOverheadTexts.GetHeadPosition(); pos != nullptr;) {
        auto* existing = static_cast<COverheadText*>(m_pArea->m_lOverheadTexts.GetNext(pos));
        // Reusing the live text keeps the call made on every tick from piling up a new one each
        // time. An expired text is passed over, and a new one is made.
        if (existing->GetOwnerId() != m_id || existing->GetKind() != kHitPointsKind || existing->IsExpired()) continue;
        existing->SetText(text);
        existing->SetExpiry(lifetime);
        return;
    }
    auto* created = new COverheadText(text, m_pos.x, m_pos.y - kAboveHead, m_id, kHitPointsWhite, 0, kHitPointsKind);
    created->SetExpiry(lifetime);
    m_pArea->AddOverheadText(created, false, false);
}

bool CGameSprite::IsOnScreen() const {
    const CVelGame* game = Game();
    const CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (m_pArea == nullptr || m_pArea != visible) return false;
    const CScreenWorld* world = sprite_actions::World();
    const CVelmora& view = visible->m_cViewport;
    const CRectangle shown = world != nullptr ? world->GetViewRectangle() : view.m_rScreen;
    // A zoom of 0 or less counts as 1, which keeps the divisions below from dividing by zero.
    const float zoom = view.m_fZoom > 0.0f ? view.m_fZoom : 1.0f;
    // With the view at 500 and a zoom of 2, a creature at 700 lies 100 to the right of the
    // screen's left edge.
    const int32_t x = view.m_rScreen.left + int32_t(float(m_pos.x - view.m_ptViewPosition.x) / zoom);
    const int32_t y = view.m_rScreen.top + int32_t(float(m_pos.y - view.m_ptViewPosition.y) / zoom);
    // The left and top edges belong to the screen, the right and bottom ones do not.
    return x >= shown.left && x < shown.right && y >= shown.top && y < shown.bottom;
}
