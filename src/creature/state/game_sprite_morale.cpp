// What a creature does when it is not fully in control of itself (panic, berserk, helplessness,
// confusion, charm), sleeping creatures lying down, and party members' remarks on their mood.
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "screens/world/screen_world.h"

namespace {

using sprite_actions::SendToSelf;
using sprite_actions::SessionActive;

// Overrides a creature's actions while panic, berserk, helplessness, confusion or charm rules it,
// moves sleepers between draw layers, and turns happiness into remarks or departure. Forced
// actions are built in one shared scratch record and go through ForceAction, which empties the
// queue and the path before inserting them. State is read from the active stats, while StartPanic
// marks the stored ones, so code that ends a state clears the flag in both. Remarks are not spoken
// here but wait in the world screen's reaction list.
constexpr uint32_t kStateSleeping = 0x1;
constexpr uint32_t kStatePanic = 0x4;
constexpr uint32_t kStateHelplessStill = 0x100000;
constexpr uint32_t kStateConfused = 0x80000000u;
constexpr int kExtendedNoLieDown = 249;
// The area's back list, where the lying lie.
constexpr uint8_t kLyingLayer = 1;

constexpr int16_t kActionStopAndQueueFollowUp = 24;
constexpr int16_t kActionRunAway = 354;
constexpr int16_t kActionBerserkAttack = 124;
constexpr int16_t kActionAttack = 3;
constexpr int16_t kActionRandomWalk = 85;
constexpr int16_t kActionAttackOneRound = 94;
constexpr int16_t kActionLookAround = 130;
constexpr int16_t kActionAttackReevaluate = 134;
constexpr int16_t kActionAttackRunning = 400;
constexpr int32_t kForever = 0x7FFFFFFF;

constexpr int kFeedbackPanicStops = 18;
constexpr int kFeedbackPanicRuns = 19;
constexpr int kFeedbackPanicBerserk = 20;
constexpr int kSoundSetPanic = 2;

constexpr uint16_t kOpcodeConfusion = 128;
constexpr uint16_t kOpcodeWander = 110;
constexpr uint16_t kOpcodeNoBreakingPoint = 360;
constexpr int32_t kConfusionRounds = 75;
constexpr int32_t kDefaultWanderDuration = 10;

constexpr uint8_t kEATurnedHostile = 255;
constexpr uint8_t kEAStandsStill = 254;

constexpr int kGroupPleased = 3;
constexpr int kGroupAnnoyed = 4;
constexpr int kGroupAngry = 5;
constexpr int kGroupLeaving = 6;
constexpr int16_t kTriggerLeaving = 92;
constexpr int16_t kBreakingPoint = -300;
constexpr int16_t kAngryAt = -160;
constexpr int16_t kAnnoyedAt = -80;
constexpr int16_t kPleasedAt = 80;
constexpr uint32_t kRecordFlagNoRemarks = 0x800;

// The one record every forced action is built in before the queue takes its copy.
CScriptAction& ScratchAction() {
    static CScriptAction scratch;
    return scratch;
}

// Overwrites the whole record, so no target or parameter of an earlier action survives. The
// reference is good only until the next call, which reuses the same record for whichever creature
// asks.
CScriptAction& FreshScratch(int16_t id, int32_t parameter1 = 0) {
    CScriptAction& scratch = ScratchAction();
    scratch = CScriptAction(id, parameter1);
    scratch.m_point = CPosition{-1, -1};
    return scratch;
}

// A random whole number from 0 to range - 1: the highest draw, 32767, gives 99 for a range of 100.
// The product is formed in 64 bits because 32767 * 100000 does not fit in 32.
int32_t Scaled(int32_t range) { return int32_t((int64_t(EngineRand() & 0x7FFF) * range) >> 15); }

// Looks through both the timed effects and those of worn equipment.
bool HasOpcode(const CGameSprite& c, uint16_t opcode) {
    return c.m_timedEffects.ContainsOpcode(opcode) || c.m_equippedEffects.ContainsOpcode(opcode);
}

bool ExpansionActive(const CVelGame* game) { return game != nullptr && game->m_bExpansionActive != 0; }

}  // namespace

void CGameSprite::ForceAction(const CScriptAction& action) {
    // The clearing has to come before the insertion, or it would throw out the new action as well.
    ClearActionQueue(false);
    ClearPath();
    m_interruptPending = 1;
    InsertAction(action);
}

// ---- panic ----

void CGameSprite::StartPanic() {
    // Requests are counted even when panic is already running; everything after the next test
    // happens once per panic.
    ++m_nPanicRequests;
    if (m_bMoraleFailure != 0) return;
    m_bMoraleFailure = 1;
    // In a session only the machine that owns the creature marks it for an update.
    if (!SessionActive() || IsOwnedLocally()) m_bUpdatePending = 1;
    PlaySoundSetEntry(kSoundSetPanic, 1, 0, 0);
    // The roll runs from 0 to 99: 0 to 9 stops the creature, 10 to 89 makes it run, and 90 to 99
    // sends it berserk. The last case sets no panic flag but marks an enemy as in sight.
    const int32_t roll = Scaled(100);
    if (roll < 10) {
        ShowFeedback(kFeedbackPanicStops, 0, 0, 0, 0, 0, CTextString());
        FreshScratch(kActionStopAndQueueFollowUp);
        m_storedStats.m_nStateFlags |= kStatePanic;
    } else if (roll < 90) {
        ShowFeedback(kFeedbackPanicRuns, 0, 0, 0, 0, 0, CTextString());
        FreshScratch(kActionRunAway, kForever);
        m_storedStats.m_nStateFlags |= kStatePanic;
    } else {
        ShowFeedback(kFeedbackPanicBerserk, 0, 0, 0, 0, 0, CTextString());
        m_bEnemyInSight = 1;
        FreshScratch(kActionBerserkAttack, kForever);
    }
    ForceAction(ScratchAction());
}

void CGameSprite::EndPanic() {
    // Does nothing unless StartPanic has set the failure mark, so it can be called repeatedly.
    if (m_bMoraleFailure == 0) return;
    m_bMoraleFailure = 0;
    if (!SessionActive() || IsOwnedLocally()) m_bUpdatePending = 1;
    // The forced action may be set to run forever, so it does not end by itself. The queue is
    // emptied and a stop is sent before the next action is fetched and made current.
    ClearActionQueue(false);
    SendToSelf(*this, new CMessageStopAction(m_id, m_id));
    CScriptAction& scratch = ScratchAction();
    TakeNextAction(scratch);
    SetCurrentAction(scratch);
    // Cleared in the stored and the active stats, so that readers of the active ones see the end
    // at once.
    m_storedStats.m_nStateFlags &= ~kStatePanic;
    GetActiveStats().m_dwStateFlags &= ~kStatePanic;
}

// ---- involuntary behaviour ----

int CGameSprite::UpdateInvoluntaryActions() {
    // Returns 0 when the creature is left to itself and 1 when this method has decided for it. The
    // order of the branches is their priority: berserk, helpless, confused, charmed.
    if (!CanActNow()) return 0;
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    const int16_t current = m_currentAction.m_actionID;
    const auto standStill = [&] {
        // Forced only when something else is running, otherwise the queue would be cleared and
        // refilled on each call.
        if (current != kActionEmpty) ForceAction(FreshScratch(kActionEmpty));
    };
    const auto anyObject = [](int16_t id) -> CScriptAction& {
        CScriptAction& scratch = FreshScratch(id);
        scratch.m_targetSpecifier = CObjectSpecifier();
        return scratch;
    };

    bool taken = true;
    // Berserk rules only while an enemy is marked as in sight; without one the later states get
    // their turn. An attack already under way is left alone so that it is not restarted.
    if ((state & kStateBerserk) != 0 && m_bEnemyInSight != 0) {
        UpdateEnemyInSight();
        if (current != kActionAttack && current != kActionBerserkAttack)
            ForceAction(FreshScratch(kActionBerserkAttack, kForever));
    } else if ((state & kStateHelplessStill) != 0) {
        standStill();
    } else if ((state & kStateConfused) != 0) {
        const int32_t period = g_nEngineMode == 3 ? kConfusionRounds : GetRoundLength();
        // Each creature picks a new behaviour once per period, at a tick set by its id: with a
        // period of 75, id 160 acts when the tick modulo 75 is 10. This spreads the creatures over
        // the ticks. Between picks the last action runs on, and the creature still counts as not
        // in control.
        if (period > 0 && m_scriptTick2 % uint32_t(period) == uint32_t(m_id) % uint32_t(period)) {
            const int32_t r = Scaled(10);
            if (g_nEngineMode == 3) {
                // One pick in ten turns confusion into wandering. The new effect takes over the
                // timing and duration of the confusion effect, or a duration of 10 if none is
                // found.
                if (r == 0) {
                    CActiveEffect* confusion = m_timedEffects.FindByOpcode(kOpcodeConfusion);
                    CEffectBlock record;
                    InitEffectRecord(record, kOpcodeWander);
                    record.m_nParam2 = 8;
                    record.m_nTiming = confusion != nullptr ? uint16_t(confusion->m_body.m_nTiming) : 0;
                    record.m_nDuration = confusion != nullptr ? confusion->m_body.m_nDuration : kDefaultWanderDuration;
                    AddEffect(CActiveEffect::Create(record, m_pos, m_id, m_pos, -1), kTimedEffects, 1, 1);
                    // Cleared in both sets of stats, so neither goes on reporting confusion after
                    // the change.
                    GetActiveStats().m_dwStateFlags &= ~kStateConfused;
                    m_storedStats.m_nStateFlags &= ~kStateConfused;
                    // The position is looked up after AddEffect because that call may have changed
                    // the same list.
                    const CPointerList::Position keep = confusion != nullptr ? m_timedEffects.Find(confusion) : nullptr;
                    m_timedEffects.RemoveMatching(this, kOpcodeConfusion, keep, -1, CResourceName());
                    ForceAction(FreshScratch(kActionRandomWalk, kForever));
                } else if (r <= 5) {
                    ForceAction(FreshScratch(kActionLookAround, kForever));
                } else if (r == 6) {
                    ForceAction(anyObject(kActionAttack));
                } else if (r == 7) {
                    ForceAction(anyObject(kActionAttackOneRound));
                } else if (r == 8) {
                    ForceAction(anyObject(kActionAttackRunning));
                } else {
                    ForceAction(FreshScratch(kActionEmpty));
                }
            } else if (r <= 2) {
                ForceAction(FreshScratch(kActionRunAway, kForever));
            } else if (r <= 5) {
                ForceAction(FreshScratch(kActionEmpty));
            } else {
                ForceAction(anyObject(kActionAttackOneRound));
            }
        }
    } else if ((state & kStateCharmed) != 0 && m_storedSpecifier.m_EA <= CObjectSpecifier::kEAGoodCutoff &&
               (m_objectSpecifier.m_EA == kEATurnedHostile || m_objectSpecifier.m_EA == kEAStandsStill)) {
        // Reached only by a charmed creature whose stored allegiance is on the good side but whose
        // present one is 254 or 255. With 254 it stands still; with 255 it attacks the good side,
        // and an attack already aimed there is not issued again.
        if (m_objectSpecifier.m_EA == kEAStandsStill) {
            standStill();
        } else if (!(current == kActionAttackReevaluate &&
                     m_currentAction.m_targetSpecifier.m_EA <= CObjectSpecifier::kEAGoodCutoff)) {
            CScriptAction& scratch = FreshScratch(kActionAttackReevaluate, 10);
            scratch.m_targetSpecifier = CObjectSpecifier();
            scratch.m_targetSpecifier.m_EA = CObjectSpecifier::kEAGoodCutoff;
            ForceAction(scratch);
        }
    } else {
        taken = false;
    }
    if (!taken) {
        // The first call after the state has passed still returns 1: it gives up control and stops
        // the forced action. Later calls return 0 from here.
        if (m_bInvoluntaryControl == 0) return 0;
        m_bInvoluntaryControl = 0;
        if (m_currentAction.m_actionID != kActionEmpty) ForceAction(FreshScratch(kActionEmpty));
        ProcessTriggers();
        return 1;
    }
    m_bInvoluntaryControl = 1;
    ProcessTriggers();
    return 1;
}

// ---- lying down ----

void CGameSprite::UpdateLyingDown() {
    CCreatureStats& stats = GetActiveStats();
    const uint32_t state = stats.m_dwStateFlags;
    // Awake and alive but still on the back layer: the creature has to get up. The dead are
    // excluded and stay where they lie.
    if ((state & (kStateSleeping | kStateDead)) == 0 && GetDrawLayer() == kLyingLayer) {
        // Skipped while a move to the main layer is still pending, so the move is not asked for
        // twice.
        if (m_nPendingMainMoves <= 0) {
            // The move takes the creature off the back layer only while it still counts as lying.
            stats.m_dwStateFlags |= kStateSleeping;
            MoveToMainLayer();
            GetActiveStats().m_dwStateFlags &= ~kStateSleeping;
        }
        if (g_nEngineMode == 3) SendToSelf(*this, new CMessageSetSequence(1, m_id, m_id));
        return;
    }
    if ((state & kStateSleeping) == 0) return;
    // The extended state bit only prevents the change of layer; the sleeping sequence below is
    // still set for such a creature.
    if (GetDrawLayer() != kLyingLayer && m_nPendingBackMoves <= 0 && !stats.TestStateBit(kExtendedNoLieDown))
        MoveToBackLayer();
    // Sent only when the sequence differs, otherwise a sleeper would send a message on each call.
    if (m_sequence != CCreatureAnimation::SEQ_SLEEP)
        SendToSelf(*this, new CMessageSetSequence(CCreatureAnimation::SEQ_SLEEP, m_id, m_id));
}

// ---- happiness ----

void CGameSprite::QueueRemark(int group, int32_t delay, bool walk, int16_t trigger) {
    CScreenWorld* world = sprite_actions::World();
    if (world == nullptr) return;
    // With walk set, a creature that already has a remark waiting adds none, and each remark of
    // another creature halves the chance. With three others waiting, one attempt in eight gets
    // through. Without walk the remark is always added.
    if (walk)
        for (const CScreenWorld::CReaction& entry : world->m_reactions)
            if (entry.m_nCreatureId == m_id || (EngineRand() & 0x7FFF) >= 0x4000) return;
    const int16_t line = ChooseRandomVoiceLine(group);
    CScreenWorld::CReaction entry;
    // The time stored is the length of the spoken line plus the delay.
    entry.m_nTime = uint32_t(GetSoundSetLineDuration(line) + delay);
    entry.m_nCreatureId = m_id;
    entry.m_nLine = line;
    entry.m_nTrigger = trigger;
    world->m_reactions.push_back(entry);
}

void CGameSprite::CheckHappiness() {
    CVelGame* game = Game();
    // Only party members can remark, and of these neither the leader nor one who cannot take
    // orders or carries the record flag against remarks.
    if (game == nullptr || game->GetPortraitSlotOfId(m_id) == -1) return;
    if (!CanReceiveOrders(false) || game->GetLeaderId() == m_id || (GetStoredFlags() & kRecordFlagNoRemarks) != 0)
        return;
    const bool expansion = ExpansionActive(game);
    // Right after a change the range is only 6, so c is 0 for random draws from 0 to 5461 of
    // 32768, about one call in six. The large ranges make remarks rare while nothing changes.
    const int32_t chance = m_bHappinessChanged != 0 ? 6 : expansion ? 100000 : 40000;
    const int32_t c = Scaled(chance);
    const int32_t e = Scaled(300);
    if (c == 0) {
        const int16_t h = m_savedFields.m_nHappiness, p = m_nPreviousHappiness;
        // Leaving is possible only without the expansion and without an effect of opcode 360,
        // whether timed or from equipment.
        const bool mayBreak = !expansion && !HasOpcode(*this, kOpcodeNoBreakingPoint);
        const auto breakingPoint = [&] {
            // Earlier remarks of this creature are removed first so that the farewell is its only
            // one. It is queued without the walk, so chance cannot suppress it, and before the
            // creature leaves the party.
            if (CScreenWorld* world = sprite_actions::World())
                std::erase_if(world->m_reactions, [&](const CScreenWorld::CReaction& r) { return r.m_nCreatureId == m_id; });
            QueueRemark(kGroupLeaving, e, false, kTriggerLeaving);
            LeaveParty();
        };
        // After a change the direction counts first: any rise is met with a pleased remark, even
        // at a low level. A fall from 50 to -20 is already annoyed, and one from -150 to -170 is
        // angry.
        if (m_bHappinessChanged != 0 && h != p) {
            if (h > p) QueueRemark(kGroupPleased, e, true, 0);
            else if (h <= kBreakingPoint && mayBreak) breakingPoint();
            else QueueRemark(h <= kAngryAt ? kGroupAngry : kGroupAnnoyed, e, true, 0);
        } else if (h <= kBreakingPoint && mayBreak) {
            // Without a change the level alone decides, lowest limit first. At -300 or less the
            // creature leaves if it may, and otherwise is angry as at -160; at -80 or less it is
            // annoyed, at 80 or more pleased, and from -79 to 79 it says nothing.
            breakingPoint();
        } else if (h <= kAngryAt) {
            QueueRemark(kGroupAngry, e, true, 0);
        } else if (h <= kAnnoyedAt) {
            QueueRemark(kGroupAnnoyed, e, true, 0);
        } else if (h >= kPleasedAt) {
            QueueRemark(kGroupPleased, e, true, 0);
        }
    }
    // Cleared whether or not a remark came of it, so one change gets one roll at the short odds.
    // The early returns above leave the mark standing for a later call.
    m_bHappinessChanged = 0;
}
