// The actions that open conversations and stores: both creatures checked, the speaker walked into
// range where the action asks for it, the host's consent in a session, the world screen's
// conversation, and the hand-over that ends the other's action and counts the talk.
#include <algorithm>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/dialogue/dialogue.h"
#include "game/game_options.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_display.h"
#include "messages/display/message_start_dialog.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_add_trigger.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

constexpr int16_t kActionAddressParty = 265;
constexpr int16_t kActionTalkWithText = 137;
constexpr int16_t kActionTalkForcedWithText = 266;
constexpr int16_t kActionTalkAnonymous = 334;
constexpr int16_t kActionTalkOwnDialogue = 198;
constexpr int16_t kActionTalkForcedOwnDialogue = 267;
constexpr int16_t kActionTalkLeader = 293;
constexpr int16_t kActionTalkForcedLeader = 294;
constexpr int16_t kTriggerTalkedTo = 7;
constexpr int16_t kTriggerNoDialogue = 269;
constexpr int kFeedbackNotFreeToTalk = 67;
constexpr int32_t kTextHostRefused = 0xF00468;
constexpr int32_t kTextNothingToSay = 0xF00041;
constexpr int32_t kTextNotServed = 0xF003E0;
// Any one of these three bits is enough to make a dialogue non-pausing.
constexpr uint32_t kDialogueNonPausingFlags = 0x7;
// Record flag: a multiplayer character that talks with the multiplayer dialogues.
constexpr uint32_t kFlagMultiplayerDialogues = 0x800;
constexpr uint16_t kLargeListenerAnimation = 0xE00E;
constexpr int32_t kLargeListenerReach = 16;
constexpr int32_t kStatTalksWhileCharmed = 149;
constexpr int32_t kStatInvisibleToSight = 63;
constexpr uint16_t kOpcodeRevealInvisible = 136;
constexpr uint16_t kOpcodeRevealImprovedInvisible = 160;
constexpr uint16_t kOpcodeSpeaksWhenUnhappy = 360;
constexpr int32_t kUnhappyLimit = -300;
constexpr int kLineUnhappy = 6;
constexpr uint32_t kStatePanic = 0x4;
constexpr uint32_t kStateBerserk = 0x2;
constexpr uint32_t kStatesNoTalk = 0x4 | 0x8 | 0x100000 | 0x80000000u;
constexpr uint8_t kEnemyAllegiance = 255;
constexpr int kVoiceGroupNoTalk = 34;
constexpr int kVoiceGroupBusy = 21;
constexpr int kVoiceGroupEnemyNoTalk = 33;
// An approach that has not moved the creature for three seconds found no way there.
constexpr int16_t kTalkApproachStallLimit = 45;
// Marks "go on" among the settle answers, which are action results otherwise.
constexpr int16_t kSettledGoOn = 100;

// Null is tested first, so callers can pass on the result of AsCreature unchecked.
bool IsAbsentForTalk(const CGameSprite* other) {
    return other == nullptr || !other->m_bActiveBySchedule || !other->m_bActive || !other->m_bActiveInArea ||
           !other->m_bActive3;
}

bool ForcesDialoguePause() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_options.m_bForceDialogPause != 0;
}

// The option overrides the dialogue's own flags: flags of 0x4 give a non-pausing dialogue with the
// option off and a pausing one with it on.
bool IsNonPausingDialogue(const CResourceName& name) {
    return (GetDialogueFlags(name) & kDialogueNonPausingFlags) != 0 && !ForcesDialoguePause();
}

bool IsOwnerFreeToTalk(int32_t id) { return IsObjectOwnerModeFree(id); }

// Asked with the speaker's speak-enable flag held at 1, which is put back after.
bool CanSpeakHeld(CGameSprite& speaker, CGameSprite& asked, int32_t& text) {
    // The flag held is the speaker's even when another creature is asked, as ConverseAction does
    // with its listener.
    const uint8_t kept = speaker.m_bTalkable;
    speaker.m_bTalkable = 1;
    const bool can = asked.CanSpeak(false, text);
    speaker.m_bTalkable = kept;
    return can;
}

// A charmed creature may still speak when its stat 149 is not 0, so both conditions are needed for
// silence.
bool IsCharmedSilent(const CGameSprite& speaker) {
    const CCreatureStats& stats = speaker.GetActiveStats();
    return (stats.m_dwStateFlags & CGameSprite::kStateCharmed) != 0 && stats.GetStat(kStatTalksWhileCharmed) == 0;
}

// Works on a copy: the creature's own specifier stays as it is, and the copy gets the id that
// narrows it to this one creature.
CObjectSpecifier NamingSpecifier(CGameSprite& creature) {
    CObjectSpecifier specifier = creature.GetObjectSpecifier();
    specifier.m_instanceID = creature.m_id;
    return specifier;
}

void ExchangeLastTalkers(CGameSprite& a, CGameSprite& b) {
    a.m_lastTalker = NamingSpecifier(b);
    b.m_lastTalker = NamingSpecifier(a);
}

// The creature named in the trigger is separate from sender and receiver, because each talker has
// to be told about the other one.
void SendTalkTrigger(int16_t id, CGameSprite& named, int32_t sourceId, int32_t targetId) {
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(id, NamingSpecifier(named)), sourceId, targetId));
}

// An effect of the opcode from the creature on itself, at its own position.
void SendTalkSelfEffect(CGameSprite& creature, uint16_t opcode) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nTiming = 1;
    // When no effect can be created nothing is sent.
    if (CActiveEffect* effect = CActiveEffect::Create(record, creature.m_pos, creature.m_id, creature.m_pos, -1))
        SendToRouter(new CMessageAddEffect(effect, creature.m_id, creature.m_id));
}

// An invisible speaker shows itself as it speaks up.
void RevealSpeaker(CGameSprite& speaker) {
    // The two tests are independent, so a speaker hidden in both ways sends itself both effects.
    const CCreatureStats& stats = speaker.GetActiveStats();
    if (stats.m_dwStateFlags & CGameSprite::kStateInvisible) SendTalkSelfEffect(speaker, kOpcodeRevealInvisible);
    if (stats.GetStat(kStatInvisibleToSight) != 0) SendTalkSelfEffect(speaker, kOpcodeRevealImprovedInvisible);
}

void ShowSpeakerText(CGameSprite& speaker, int32_t speakerRef, int32_t text) {
    speaker.DisplayFeedbackString(speakerRef, FetchString(text), speaker.GetNameColour(), feedback::kTextColour);
}

// The world screen opens owner's dialogue (name) with the initiator.
bool OpenConversation(CGameSprite& owner, CGameSprite& initiator, const CResourceName& name) {
    CScreenWorld* world = sprite_actions::World();
    // No world screen counts as a conversation that did not open, which lets callers handle both
    // cases with one test.
    return world != nullptr && world->StartDialog(initiator, owner, false, false, name, 0, -1, 0, 0, CResourceName(), CTextString());
}

// The host's consent for a dialogue that pauses the game: an action result to return, or
// kSettledGoOn. Outside a session nobody is asked.
int16_t AskHostForPause(uint8_t permissionCheck, CGameSprite* refusedSpeaker) {
    CMultiplayerMessages* messages = GetApplicationMessages();
    if (messages == nullptr) return kSettledGoOn;
    // Answer 2 gives 0, so the order stays and the host is asked again on a later call. Answers 3
    // and 0 both fail the action, but only 3 shows a text, and only when the caller named a
    // speaker for it. Any other answer lets the dialogue open.
    switch (messages->RequestPacketDr(permissionCheck)) {
    case 2: return 0;
    case 3:
        if (refusedSpeaker != nullptr) ShowSpeakerText(*refusedSpeaker, -1, kTextHostRefused);
        return -2;
    case 0: return -2;
    default: return kSettledGoOn;
    }
}

}  // namespace

// ---- shared pieces ----

int32_t CGameSprite::GetConversationReach(CGameSprite& other, bool farReach) {
    int32_t own = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    int32_t theirs = CCreatureAnimation::GetAnimationSizeValue(other.m_animation);
    // In engine mode 3 a stored value can raise either size but not lower it.
    if (g_nEngineMode == 3) {
        own = std::max<int32_t>(own, m_storedStats.m_kept91[1]);
        theirs = std::max<int32_t>(theirs, other.m_storedStats.m_kept91[1]);
    }
    // Half of each size, rounded down, less one: sizes 3 and 3 give 1 + 1 - 1 = 1, and sizes 1 and
    // 1 give -1. The narrowing to int8_t keeps the result within -128 to 127.
    int32_t reach = int8_t(((own - 1) >> 1) + ((theirs - 1) >> 1) - 1);
    // Only the other creature's animation counts here, so the reach can differ depending on which
    // of the two asks.
    if (farReach && g_nEngineMode == 3 && other.GetAnimationId() == kLargeListenerAnimation)
        reach = int8_t(reach + kLargeListenerReach);
    return reach;
}

// Distance is the larger of the two cell differences, so a diagonal step costs the same as a
// straight one. With sizes 3 and 3 the range is 1 + 2 = 3: three cells pass with 9 <= 9, four fail
// with 16.
bool CGameSprite::IsInConversationRange(CGameSprite& other, bool farReach) {
    const CPosition a = CPathGrid::CellOfPoint(m_pos), b = CPathGrid::CellOfPoint(other.m_pos);
    const int32_t cells = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
    const int32_t range = GetConversationReach(other, farReach) + 2;
    return cells * cells <= range * range;
}

// Both creatures must be in the same area. The line is tested with this creature's sight terrain
// and visual range, not the other's.
bool CGameSprite::HasConversationLine(const CGameSprite& other) {
    return m_pArea != nullptr && other.m_pArea == m_pArea &&
           m_pArea->HasLineOfSight(other.m_pos, m_pos, GetSightTerrainTable(), GetDefaultVisualRange());
}

// Run once the conversation is open or accepted. The result is -1 in every case, so callers return
// it directly as their own.
int16_t CGameSprite::HandOverConversation(CGameSprite& other) {
    SendToRouter(new CMessageInterruptAction(m_id, other.m_id));
    // This asks about the speaker alone, and a charmed speaker keeps both talk counts from rising,
    // the listener's included.
    const bool charmed = (GetActiveStats().m_dwStateFlags & kStateCharmed) != 0;
    // The message carries the finished count, not an increment: with a count of 4 it sends 5.
    // Player characters are not counted.
    if (m_objectSpecifier.m_EA != CObjectSpecifier::kEAPlayerCharacter && !charmed)
        SendToRouter(new CMessageSetTalkCount(m_talkCount + 1, m_id, m_id));
    if (other.m_objectSpecifier.m_EA != CObjectSpecifier::kEAPlayerCharacter && !charmed)
        SendToRouter(new CMessageSetTalkCount(other.m_talkCount + 1, m_id, other.m_id));
    // Each side's trigger names the other one: this creature hears of the listener, the listener
    // of this creature.
    SendTalkTrigger(kTriggerTalkedTo, other, m_id, m_id);
    SendTalkTrigger(kTriggerTalkedTo, *this, m_id, other.m_id);
    return -1;
}

// One step of walking up to the other creature. It gives -2 when there is no use in going on, and
// otherwise a result that keeps the caller's action alive for another call.
int16_t CGameSprite::ApproachToTalk(CGameSprite& other, bool inRange) {
    // A search that finds no way leaves the creature where it is, asking again and again: after a
    // while without a step that is a failed approach, or the action would never end.
    const bool stood = m_ptTalkApproachLast.x == m_pos.x && m_ptTalkApproachLast.y == m_pos.y;
    // Stored on every call, so the test above compares with the call just before. A single step
    // sets the count back to 0; the 45th still call in a row fails.
    m_ptTalkApproachLast = m_pos;
    m_nTalkApproachStalls = stood ? int16_t(m_nTalkApproachStalls + 1) : 0;
    if (m_nTalkApproachStalls >= kTalkApproachStallLimit) return -2;
    const int16_t walked = MoveToObject(&other);
    // Arrived within range and still without a line: there is nowhere nearer to go.
    if (walked == -1) return inRange ? -2 : 1;
    return walked;
}

// ---- 8 and 265 ----

int16_t CGameSprite::StartDialogueAction(CGameEntity* target) {
    CGameSprite* other = AsCreature(target);
    if (IsAbsentForTalk(other) || m_pArea == nullptr) return -2;
    const bool addresses = m_currentAction.m_actionID == kActionAddressParty;
    // Worked out before SetDialogName below runs, because the test asks for a creature that has no
    // dialogue of its own yet.
    const bool multiplayerCharacter = !m_dialog.IsSet() && (m_storedStats.m_nFlags & kFlagMultiplayerDialogues) != 0 &&
                                      !sprite_actions::IsPartyMember(m_id);
    const bool nonPausing = IsNonPausingDialogue(multiplayerCharacter ? CResourceName("MULTIG") : m_dialog);
    // A non-pausing dialogue waits with 0 until the listener's owner is free; action 265 does not
    // wait.
    if (nonPausing && !addresses && !IsOwnerFreeToTalk(other->m_id)) return 0;
    int32_t text = -1;
    if (!CanSpeakHeld(*this, *this, text)) return -2;
    if (IsCharmedSilent(*this)) return -2;
    // settle sets the waiting state after sending the request, and each later call stops here
    // until the state changes. Once accepted, the conversation is not opened again here; only the
    // hand-over is left to do.
    if (m_nDialogueState == kDialogueWaiting) return 0;
    if (m_nDialogueState == kDialogueRefused) return -2;
    if (m_nDialogueState == kDialogueAccepted) return HandOverConversation(*other);

    if (multiplayerCharacter) SetDialogName(CResourceName("MULTIJ"));
    // In a session a non-pausing dialogue with a creature of another machine opens there; a
    // pausing one needs the host's consent first.
    const auto settle = [&]() -> int16_t {
        if (!sprite_actions::SessionActive()) return kSettledGoOn;
        if (nonPausing) {
            if (other->IsOwnedLocally()) return kSettledGoOn;
            SendToRouter(new CMessageStartDialog(m_dialog, m_id, m_id, other->m_id));
            m_nDialogueState = kDialogueWaiting;
            return 0;
        }
        return AskHostForPause(0, nullptr);
    };

    const bool line = HasConversationLine(*other);
    const bool inRange = IsInConversationRange(*other, true);
    if (inRange && line) {
        ExchangeLastTalkers(*this, *other);
        if (const int16_t settled = settle(); settled != kSettledGoOn) return settled;
        if (!OpenConversation(*this, *other, m_dialog)) return -2;
        // An attitude of -300 or lower plays the voice line, unless an effect of opcode 360 sits
        // in either list. This happens only when the talk opens in range, not after a failed
        // approach.
        if (m_nAttitude <= kUnhappyLimit && !m_equippedEffects.ContainsOpcode(kOpcodeSpeaksWhenUnhappy) &&
            !m_timedEffects.ContainsOpcode(kOpcodeSpeaksWhenUnhappy))
            PlaySoundSetEntry(kLineUnhappy, 0, 1, 0);
        return HandOverConversation(*other);
    }
    const int16_t walked = ApproachToTalk(*other, inRange);
    // A failed approach does not end the matter: with a line of sight at the start of this call
    // the talk still opens from where the creature stands. Without one the action fails.
    if (walked != -2) return walked;
    if (!line) return -2;
    if (const int16_t settled = settle(); settled != kSettledGoOn) return settled;
    if (!OpenConversation(*this, *other, m_dialog)) return -2;
    return HandOverConversation(*other);
}

// ---- 139 ----

int16_t CGameSprite::ConverseAction(CGameEntity* target) {
    CGameSprite* other = AsCreature(target);
    if (IsAbsentForTalk(other)) return -2;
    // Tested before any walking, so a busy listener ends the order at once, with feedback that
    // carries its name.
    if (!other->IsFreeForDialogue()) {
        ShowFeedback(kFeedbackNotFreeToTalk, 0, 0, 0, other->GetNameStrRef(), 0, CTextString());
        return -2;
    }
    int32_t ownText = -1, theirText = -1;
    const bool speaks = CanSpeakHeld(*this, *this, ownText);
    // If the speaker itself cannot speak the listener is not asked, so theirText stays -1 and
    // nothing is shown. Only the listener's reason reaches the player.
    if (!speaks || !CanSpeakHeld(*this, *other, theirText)) {
        if (theirText != -1) ShowSpeakerText(*this, -1, theirText);
        return -2;
    }
    const uint32_t theirState = other->GetActiveStats().m_dwStateFlags;
    if ((theirState & (kStatePanic | kStatesNoTalk)) != 0) return -2;
    // A berserk listener is refused only while this creature has an enemy in sight; the other
    // states above refuse at any time.
    if ((theirState & kStateBerserk) != 0 && m_bEnemyInSight != 0) return -2;

    // From the exchange on: the host's consent, the listener's own dialogue or its refusal.
    const auto talk = [&]() -> int16_t {
        // Only a pausing dialogue needs consent here, and this speaker is passed along so that a
        // refusal shows its text.
        if (sprite_actions::SessionActive() && !IsNonPausingDialogue(other->m_dialog))
            if (const int16_t settled = AskHostForPause(1, this); settled != kSettledGoOn) return settled;
        // A listener without a dialogue gets trigger 269 so that its script can react, and the
        // action ends with -1, not as a failure.
        if (!other->m_dialog.IsSet()) {
            SendTalkTrigger(kTriggerNoDialogue, *this, m_id, other->m_id);
            return -1;
        }
        // The roles are turned round compared with StartDialogueAction: the listener owns the
        // dialogue and this creature is the initiator.
        if (OpenConversation(*other, *this, other->m_dialog)) return HandOverConversation(*other);
        // When the dialogue does not open, a listener with voice lines in group 34 or 21, or in
        // group 33 if it is an enemy, ends the action with -1 and no text. Any other gives -2,
        // with a text outside engine mode 3.
        if (other->HasSoundSetLines(kVoiceGroupNoTalk) || other->HasSoundSetLines(kVoiceGroupBusy) ||
            (other->HasSoundSetLines(kVoiceGroupEnemyNoTalk) && other->m_objectSpecifier.m_EA == kEnemyAllegiance))
            return -1;
        if (g_nEngineMode != 3) {
            const int32_t name = other->GetNameStrRef();
            ShowSpeakerText(*this, name >= 0 ? name : -1, kTextNothingToSay);
        }
        return -2;
    };

    const bool line = HasConversationLine(*other);
    const bool inRange = IsInConversationRange(*other, false);
    if (inRange && line) {
        // The creature stops before it reveals itself and before talk() may ask the host, so it
        // stands still while an answer is awaited.
        sprite_actions::SendToSelf(*this, new CMessageStopAction(m_id, m_id));
        RevealSpeaker(*this);
        ExchangeLastTalkers(*this, *other);
        return talk();
    }
    const int16_t walked = ApproachToTalk(*other, inRange);
    if (walked != -2) return walked;
    if (!line) return -2;
    RevealSpeaker(*this);
    // After a failed approach the last talkers are exchanged only in engine mode 3, while the path
    // in range above does it in every mode.
    if (g_nEngineMode == 3) ExchangeLastTalkers(*this, *other);
    return talk();
}

// ---- 137, 198, 266, 267, 293, 294, 334 ----

int16_t CGameSprite::TalkToTargetAction(CGameEntity* target) {
    // Neither range nor line of sight is tested and nothing walks: the conversation opens from
    // wherever the two stand.
    CGameSprite* other = AsCreature(target);
    if (IsAbsentForTalk(other)) return -2;
    int32_t text = -1;
    if (!CanSpeakHeld(*this, *this, text)) return -2;
    const int16_t id = m_currentAction.m_actionID;
    // The forced ids 266, 267 and 294 differ from the others in one point: they do not wait for
    // the listener's owner to be free.
    const bool forced = id == kActionTalkForcedWithText || id == kActionTalkForcedOwnDialogue || id == kActionTalkForcedLeader;
    const bool ownDialogue = id == kActionTalkOwnDialogue || id == kActionTalkForcedOwnDialogue;
    // Ids 137, 266 and 334 also store the named dialogue on the creature. Ids 293 and 294 use it
    // for this conversation alone, and 198 and 267 read the one already stored.
    const bool setsDialogue = id == kActionTalkWithText || id == kActionTalkForcedWithText || id == kActionTalkAnonymous;
    const CResourceName dialogue = ownDialogue ? m_dialog : CResourceName(m_currentAction.m_text1);
    const bool nonPausing = IsNonPausingDialogue(dialogue);
    if (nonPausing && !forced && !IsOwnerFreeToTalk(other->m_id)) return 0;
    if (IsCharmedSilent(*this)) return -2;
    if (m_nDialogueState == kDialogueWaiting) return 0;
    if (m_nDialogueState == kDialogueRefused) return -2;
    if (m_nDialogueState == kDialogueAccepted) return HandOverConversation(*other);

    if (setsDialogue) SetDialogName(dialogue);
    // Comes before the session checks, so the last talkers are exchanged even if the host refuses
    // or the request is still on its way.
    ExchangeLastTalkers(*this, *other);
    if (sprite_actions::SessionActive()) {
        if (!nonPausing) {
            // An answer of 0 leaves the dialogue state untouched, so the next call runs through
            // the whole method and asks again.
            if (const int16_t settled = AskHostForPause(0, nullptr); settled != kSettledGoOn) return settled;
        } else if (!other->IsOwnedLocally()) {
            SendToRouter(new CMessageStartDialog(m_dialog, m_id, m_id, other->m_id));
            m_nDialogueState = kDialogueWaiting;
            return 0;
        }
    }
    // The third parameter and the second text of 293 and 294 are the conversation screen's, which
    // takes no more than the dialogue yet.
    if (!OpenConversation(*this, *other, dialogue)) return -2;
    return HandOverConversation(*other);
}

// ---- 168 ----

int16_t CGameSprite::StartInteractionAction(CGameEntity* target) {
    CGameSprite* other = AsCreature(target);
    // Tests m_bPresent where the other talk actions test the schedule and m_bActive3.
    if (other == nullptr || !other->m_bPresent || !other->m_bActive || !other->m_bActiveInArea) return -2;
    // Looked up by script name and then kept, so later interactions skip the rule book once a name
    // is set.
    if (!m_interactionDialog.IsSet())
        if (const CRuleBook* rules = sprite_actions::GameRuleBook())
            m_interactionDialog = CResourceName(rules->GetInteractionDialogFile(m_scriptName));
    // Unlike the other talk actions, this one waits for the listener's owner whether or not the
    // dialogue pauses.
    if (!IsOwnerFreeToTalk(other->m_id)) return 0;
    ExchangeLastTalkers(*this, *other);
    if (m_nDialogueState == kDialogueWaiting) return 0;
    if (m_nDialogueState == kDialogueRefused) return -2;
    // Only the triggers are sent, not the full hand-over: an interaction neither interrupts the
    // listener's action nor raises a talk count.
    if (m_nDialogueState == kDialogueAccepted) {
        SendTalkTrigger(kTriggerTalkedTo, *other, m_id, m_id);
        SendTalkTrigger(kTriggerTalkedTo, *this, m_id, other->m_id);
        return -1;
    }
    if (sprite_actions::SessionActive()) {
        // The two checks follow one another here. A pausing dialogue needs the host's consent
        // first and, with a listener owned elsewhere, is still sent on to open there.
        if (!IsNonPausingDialogue(m_interactionDialog))
            if (const int16_t settled = AskHostForPause(0, nullptr); settled != kSettledGoOn) return settled;
        if (!other->IsOwnedLocally()) {
            SendToRouter(new CMessageStartDialog(m_interactionDialog, m_id, m_id, other->m_id));
            m_nDialogueState = kDialogueWaiting;
            return 0;
        }
    }
    // The triggers below go out only after the screen has opened, so a failed start tells neither
    // script of a talk.
    if (!OpenConversation(*this, *other, m_interactionDialog)) return -2;
    SendTalkTrigger(kTriggerTalkedTo, *other, m_id, m_id);
    SendTalkTrigger(kTriggerTalkedTo, *this, m_id, other->m_id);
    return -1;
}

// ---- 138 and 150 ----

int16_t CGameSprite::SetDialogueAction(CGameEntity*) {
    // The name is set here first, and in a session the message then passes on the stored name.
    SetDialogName(CResourceName(m_currentAction.m_text1));
    if (sprite_actions::SessionActive()) SendToRouter(new CMessageSetDialogName(m_dialog, m_id, m_id));
    return -1;
}

int16_t CGameSprite::StartStoreAction(CGameEntity* target) {
    CGameSprite* customer = AsCreature(target);
    if (customer == nullptr) return -2;
    // A customer outside the party gets the refusal text, yet the result is -1 and not -2: the
    // order counts as carried out.
    if (!sprite_actions::IsPartyMember(customer->m_id)) {
        SendToRouter(new CMessageDisplayStringRef(-1, kTextNotServed, 0xFF, 0xFF, -1, m_id, m_id));
        return -1;
    }
    // Without a world screen no store opens, and the action still ends with -1.
    if (CScreenWorld* world = sprite_actions::World())
        world->StartStore(m_secondSpecifier, customer->m_secondSpecifier, CResourceName(m_currentAction.m_text1), 1, 1,
                          1);
    return -1;
}
