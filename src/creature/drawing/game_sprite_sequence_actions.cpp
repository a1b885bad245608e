// The actions that play and wait for sequences, turn the creature, change its colours and
// appearance, and go through the motions of an attack round without a target.
#include <algorithm>
#include <cmath>

#include "core/app/vastel_hollin.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace sequence_actions {

constexpr int16_t kActionAnimationStateOn = 128;
constexpr int16_t kActionPlaySoundSetLineRunning = 290;
constexpr int16_t kActionFaceRandom = 415;
constexpr int16_t kActionCosmeticOnce = 339;
constexpr int16_t kActionRunAway = 184;
constexpr int16_t kActionRandomWander = 200;
constexpr int16_t kActionCopyStored = 285;
constexpr int16_t kSequenceEmerge = 14;
constexpr int16_t kSequenceBurrow = 15;
constexpr int16_t kSequenceHold = 4;
constexpr int16_t kSequenceSpeak = 5;
constexpr int16_t kSequenceSpeakLoop = 9;
constexpr int kSoundSetKindSpeech = 13;
// Top bit of m_dwFlags, raised by PlaySequenceUntilReadyAction on its first tick and lowered again
// once the creature is back in its ready sequence.
constexpr uint32_t kFlagSequenceHeld = 0x80000000;
constexpr int32_t kTicksPerSecond = 15;

// Both ends count: 23 and 26 are turn sequences, 22 and 27 are not.
bool InTurnSequences(int32_t sequence) { return sequence >= 23 && sequence <= 26; }

// The sequence travels as a message from the creature to itself, cut to eight bits, so values must
// lie in 0 to 255. Callers that run every tick compare m_sequence first, so that a sequence
// already playing is not sent again.
void SendSequence(CGameSprite& creature, int16_t sequence) {
    sprite_actions::SendToSelf(creature, new CMessageSetSequence(uint8_t(sequence), creature.m_id, creature.m_id));
}

}  // namespace sequence_actions

int16_t CGameSprite::PlaySequenceAndWaitAction(CGameEntity*) {
    const int16_t sequence = int16_t(m_currentAction.m_parameter1);
    // A turn requested during a turn counts as done: asking for 24 while 26 plays ends the action
    // at once and leaves 26 running. The test applies before a wait has begun; once
    // m_bWaitingForSequence is set, PlaySequenceAndWait must finish what it started.
    if (m_bWaitingForSequence == 0 && sequence_actions::InTurnSequences(sequence) && sequence_actions::InTurnSequences(m_sequence)) return -1;
    return PlaySequenceAndWait(sequence);
}

// Repeats a sequence until m_parameter2 seconds have passed, but looks at the clock only when a
// play-through ends, so the last one is never cut short. With 4 seconds and a sequence of 25
// ticks, the ends fall at 25, 50 and 75 ticks, which are 1, 3 and 5 whole seconds, and the action
// stops at 75.
int16_t CGameSprite::WaitForSequenceAction(CGameEntity*) {
    const uint32_t now = sprite_actions::GameTime();
    // m_bTimedSequence separates the first call from the later ones. It must be cleared on the way
    // out, or the next timed action would inherit this start time and skip setting its own
    // sequence.
    if (m_bTimedSequence == 0) {
        m_bTimedSequence = 1;
        m_nTimedSequenceStart = now;
        m_nAwaitedSequence = SetSequence(int16_t(m_currentAction.m_parameter1));
        return 1;
    }
    if (!IsSequenceFinished()) return 1;
    // The subtraction is unsigned, so the elapsed time stays right when the game time wraps past
    // its 32 bits. The division drops the remainder: 59 ticks count as 3 seconds, 60 as 4.
    if (int64_t(now - m_nTimedSequenceStart) / sequence_actions::kTicksPerSecond >= m_currentAction.m_parameter2) {
        m_bTimedSequence = 0;
        m_nAwaitedSequence = -1;
        return -1;
    }
    // Played through before its time: once more from the start.
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) animation->SetSequence(uint16_t(m_sequence));
    return 1;
}

// Action 128 brings the creature up, any other id sends it under. The method requests the sequence
// and returns 0 on each call until the animation's own emerged state matches the request, which is
// the sole sign of completion.
int16_t CGameSprite::AnimationStateAction(CGameEntity*) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr) return -1;
    const bool on = m_currentAction.m_actionID == sequence_actions::kActionAnimationStateOn;
    const bool emerged = animation->IsEmerged() != 0;
    // Only the burrowing type goes under ground; every other type stands emerged for good.
    if (!on && (GetAnimationId() & 0xF000) != kBurrowingType) return -1;
    if (emerged == on) return -1;
    const int16_t wanted = on ? sequence_actions::kSequenceEmerge : sequence_actions::kSequenceBurrow;
    if (m_sequence != wanted) sequence_actions::SendSequence(*this, wanted);
    return 0;
}

// The facing is either random, computed here and passed on to FaceAction, or set directly,
// depending on the action id and the engine mode. The random case comes before the null test
// because it needs no target.
int16_t CGameSprite::FaceTargetAction(CGameEntity* target) {
    if (m_currentAction.m_actionID == sequence_actions::kActionFaceRandom) {
        // One of sixteen facings, 0 to 15, handed to FaceAction through the action's own
        // parameter.
        m_currentAction.m_parameter1 = RandomBelow(16);
        return FaceAction(target);
    }
    if (target == nullptr) return -2;
    if (g_nEngineMode == 3) {
        // The y difference is taken the other way round from x because y grows downwards, so the
        // angle runs counter-clockwise from east.
        const double degrees =
            std::atan2(double(m_pos.y - target->m_pos.y), double(target->m_pos.x - m_pos.x)) * 180.0 / 3.14159265358979;
        const int32_t angle = int32_t(std::lround(degrees < 0 ? degrees + 360 : degrees));
        // Turns the angle into sixteen clockwise facings of 22.5 degrees that start at south. A
        // target due south has angle 270, giving 360 % 360 = 0 and facing 0; west has 180, giving
        // 90 and facing 4; north gives 8; east gives 270 and facing 12. The second modulo keeps
        // the result in 0 to 359, so the facing cannot exceed 15.
        m_currentAction.m_parameter1 = int32_t(double(((630 - angle) % 360 + 360) % 360) / 22.5);
        return FaceAction(target);
    }
    TurnToward(GetDirectionTo(target->m_pos));
    // In a running session the update is marked just by the machine that owns the creature;
    // outside a session no ownership is needed.
    if (m_pArea != nullptr && (!sprite_actions::SessionActive() || IsOwnedLocally())) m_bUpdatePending = 1;
    return -1;
}

// The line is spoken on the first tick, while m_parameter1 counts how long the speaking sequence
// lasts. A value of 3 gives three waiting calls, and the fourth sends the awake sequence and ends.
// Zero or less ends within the first call, with the line already started.
int16_t CGameSprite::PlaySoundSetLineAction(CGameEntity*) {
    if (m_sequence != sequence_actions::kSequenceSpeak && m_sequence != sequence_actions::kSequenceSpeakLoop) sequence_actions::SendSequence(*this, sequence_actions::kSequenceSpeak);
    if (m_actionTicks == 0) PlaySoundSetEntry(sequence_actions::kSoundSetKindSpeech, 1, 1, 0);
    if (m_currentAction.m_parameter1 > 0) {
        --m_currentAction.m_parameter1;
        return m_currentAction.m_actionID == sequence_actions::kActionPlaySoundSetLineRunning ? 1 : 0;
    }
    sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_AWAKE);
    return -1;
}

// The low three bits of m_parameter1 select the colour range and the low byte of m_parameter2 the
// colour. For example, 11 is binary 1011 and selects range 3. Three bits can also yield 7, which
// is past the last range and gives -2.
int16_t CGameSprite::SetColorRangeAction(CGameEntity*) {
    const int32_t value = m_currentAction.m_parameter1 & 0x7FFF;
    // Bit 0x4000 ends the action before any colour is touched, so 0x4003 changes nothing although
    // its low bits name range 3.
    if (value & 0x4000) return -1;
    const uint8_t range = uint8_t(value & 7);
    if (range > 6) return -2;
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get())
        animation->SetColorRange(range, uint8_t(m_currentAction.m_parameter2 & 0xFF));
    return -1;
}

// A target that is not a creature gets no visual, and the action ends just the same.
int16_t CGameSprite::PlayHitVisualOnTargetAction(CGameEntity* target) {
    if (CGameSprite* creature = AsCreature(target)) creature->PlayDamageVisual(5, 0, 45);
    return -1;
}

int16_t CGameSprite::PlaySequenceUntilReadyAction(CGameEntity*) {
    // The first call returns before the ready test. The creature may still be standing in its
    // ready sequence then, and the action would end before the requested one had played.
    if (m_actionTicks == 0) {
        m_dwFlags |= sequence_actions::kFlagSequenceHeld;
        sequence_actions::SendSequence(*this, int16_t(m_currentAction.m_parameter1));
        return 0;
    }
    if (m_sequence != CCreatureAnimation::SEQ_READY) return 0;
    m_dwFlags &= ~sequence_actions::kFlagSequenceHeld;
    return -1;
}

// Sequence 4 is held until another part of the game sets m_nHoldState, which releases the creature
// into its ready sequence. With both the counter and the hold value at zero there is nothing to
// hold and the action ends at once.
int16_t CGameSprite::HoldSequence4Action(CGameEntity*) {
    if (m_nHoldCountdown == 0 && m_nHoldValue == 0) {
        m_nHoldState = 0;
        return -1;
    }
    if (m_sequence != sequence_actions::kSequenceHold) sequence_actions::SendSequence(*this, sequence_actions::kSequenceHold);
    // Despite its name the field counts upwards, one per held tick. From the second tick on it is
    // non-zero, which keeps the exit at the top from ending a hold in progress.
    ++m_nHoldCountdown;
    if (m_nHoldState != 0) {
        m_nHoldState = 0;
        m_nHoldCountdown = 0;
        sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_READY);
        return -1;
    }
    return 0;
}

int16_t CGameSprite::StopAndQueueFollowUpAction(CGameEntity*) {
    const CVelGame* game = Game();
    const CScreenWorld* world = sprite_actions::World();
    // Neither the stop nor the follow-up happens while a cutscene counts down or the world is
    // held; the action simply ends.
    if ((game != nullptr && game->m_nCutsceneCountdown > 0) || (world != nullptr && world->m_bHold != 0)) return -1;
    if (m_actionTicks == 0) {
        sprite_actions::SendToSelf(*this, new CMessageStopAction(m_id, m_id));
        sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_READY);
    }
    // Engine mode 3 queues action 184 with parameter 450, the other modes queue action 200 without
    // one. This action then ends, leaving the queued one to take over.
    if (g_nEngineMode == 3)
        InsertAction(CScriptAction(sequence_actions::kActionRunAway, 450));
    else
        InsertAction(CScriptAction(sequence_actions::kActionRandomWander));
    return -1;
}

// Each tick asks the animation which phase of the round m_nAttackRoundTick falls in and picks the
// stance from the answer. Action 339 stops after one strike: phase 7 notes the strike in
// m_parameter1, and the next phase 0 then ends the action. The other ids carry on until phase 15.
int16_t CGameSprite::CosmeticAttackAction(CGameEntity*) {
    CScriptAction& action = m_currentAction;
    const bool once = action.m_actionID == sequence_actions::kActionCosmeticOnce;
    // Drawn once at the start of a round, so the phases stay consistent through it. The random
    // part is 0 to 5, which makes the speed 2 to 7.
    if (m_nAttackRoundTick == 0) m_nAttackSpeed = int16_t(std::clamp(5 + RandomBelow(6) - 3, 0, 10));
    const int32_t attacks = GetActiveStats().GetStat(8);
    uint8_t phase = 0;
    if (attacks <= 0) {
        if (once) return -1;
    } else if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
        // Stat values above 5 fold back onto the lower counts: 6 becomes 1 and 10 becomes 5, while
        // 5 stays 5.
        const int32_t strikes = attacks > 5 ? attacks - 5 : attacks;
        phase = animation->GetCombatRoundCode(uint8_t(strikes), uint8_t(m_nAttackSpeed), uint8_t(m_nAttackRoundTick));
    }
    const CVelGame* game = Game();
    // With cosmetic attacks disabled, phase 6 is treated as standing ready. The change must come
    // before the switch to take effect.
    if (phase == 6 && game != nullptr && game->m_options.m_bDisableCosmeticAttacks) phase = 0;
    switch (phase) {
    case 0:
        if (once && action.m_parameter1 != 0) return -1;
        if (m_sequence != CCreatureAnimation::SEQ_READY) sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_READY);
        return 1;
    case 15:
        return -1;
    case 6:
        // The single-strike action keeps its current sequence in this phase and starts the attack
        // sequence in phase 7 or 9.
        if (!once && m_sequence != CCreatureAnimation::SEQ_ATTACK) sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_ATTACK);
        return 0;
    case 7:
        if (m_sequence != CCreatureAnimation::SEQ_ATTACK) sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_ATTACK);
        if (once) action.m_parameter1 = 1;
        return 0;
    case 9:
        if (m_sequence != CCreatureAnimation::SEQ_ATTACK) sequence_actions::SendSequence(*this, CCreatureAnimation::SEQ_ATTACK);
        return 0;
    default:
        return 0;
    }
}

// Items come off first and the equipped appearance is rebuilt last, after the new animation is in
// place. Colours go into both the current and the stored set, so the two agree afterwards. The
// tooltip takes the model's name reference too.
void CGameSprite::TakeLooksOf(CGameSprite& model, uint16_t animationId) {
    UnequipAllItems(true);
    m_storedStats.m_nAnimationId = animationId;
    std::copy(std::begin(model.m_colors), std::end(model.m_colors), std::begin(m_colors));
    std::copy(std::begin(model.m_colors), std::end(model.m_colors), std::begin(m_storedStats.m_colors));
    // The new animation faces as the model does; the creature keeps its own facing.
    const int16_t facing = m_nFacing;
    m_nFacing = model.m_nFacing;
    ReplaceAnimation(animationId);
    m_nFacing = facing;
    m_name = model.GetName();
    m_storedStats.m_nNameStrRef = model.m_storedStats.m_nNameStrRef;
    m_storedStats.m_nTooltipStrRef = model.m_storedStats.m_nNameStrRef;
    UpdateEquippedAppearance(true);
}

int16_t CGameSprite::CopyAppearanceAction(CGameEntity* target) {
    CGameSprite* model = AsCreature(target);
    if (model == nullptr) return -2;
    // Action 285 copies the animation id the model has stored; the other ids copy the one it shows
    // now, which may differ.
    const uint16_t id = m_currentAction.m_actionID == sequence_actions::kActionCopyStored ? uint16_t(model->GetStoredAnimationId())
                                                                        : model->GetAnimationId();
    TakeLooksOf(*model, id);
    // The messages go out after TakeLooksOf, because m_colors holds the model's colours only from
    // then on.
    sprite_actions::SendToSelf(*this, new CMessageSetAnimation(id, m_id, m_id));
    sprite_actions::SendToSelf(*this, new CMessageSetColors(m_colors, true, m_id, m_id));
    return -1;
}
