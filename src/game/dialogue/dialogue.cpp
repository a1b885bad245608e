/*
 * Loads a dialogue resource into states and transitions, finds the state a conversation starts
 * with, shows its text and replies, and acts on the reply chosen. SetDialogue feeds LoadStates,
 * PickStartState announces a starting state by message, and PushChoicesToScript enters a state and
 * has BuildReplyList fill the message box. From then on Update watches m_nChosenReply, runs the
 * reply's actions and lets ContinueTo find the next speaker, or ends the conversation. m_bWaiting
 * links the two halves: PushChoicesToScript sets it once a state is on show, and Update clears it
 * when the choice is used up. Changes to creatures mostly go out as messages through Send rather
 * than as direct calls.
 */
#include "game/dialogue/dialogue.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue_file.h"
#include "game/dialogue/dialogue_state.h"
#include "game/object_id_table.h"
#include "game/progress/quest_log.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/creature/message_action_queue.h"
#include "messages/world/message_add_trigger.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "messages/world/message_script_state.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "ui/script_calls/dialogue_script_calls.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr uint32_t kErrorColour = 0xD7C8A0;
constexpr uint32_t kChosenReplyColour = 0xD7C8A0;
constexpr uint32_t kSpeakerTextColour = 0xBED7D7;
constexpr uint32_t kModeThreeNameColour = 0x75A1B8;
constexpr uint32_t kModeThreeTextColour = 0x7DA58C;
// A reply's text colour on the machine that may choose it; elsewhere the speaker's text colour.
constexpr uint32_t kChoosableColour = 0x212EFF;
constexpr uint32_t kModeThreeReplyNameColour = 0xCEC471;
constexpr uint32_t kFlagMessageBox = 64;
constexpr int kDialogueChannel = 7;
constexpr int32_t kContinueText = 0xF00015;
constexpr int32_t kEndText = 0xF00016;
// Shown over the area for kViewNoticeMs when the view has jumped or changed area during an active
// session; a glide gives no notice.
constexpr int32_t kViewNoticeText = 0xF00000;
constexpr int32_t kViewNoticeMs = 1000;
// 700 pixels, squared: farther than that and outside the view, the view jumps.
constexpr int64_t kViewJumpDistance = 490000;
constexpr int16_t kViewSpeedJump = 0;
constexpr int16_t kViewSpeedGlide = -4;
// The sound set entry a creature plays when none of its states has a starting condition that
// holds.
constexpr uint8_t kNoStartLine = 34;
constexpr int16_t kTalkDelay = 75;
// Placed around a reply's actions by ExecuteReplyActions, with 0 in front and 1 at the end.
constexpr int16_t kActionInterrupts = 86;
// Counts as part of the leading run in ExecuteActionsNow, although it is tested apart from the
// listed action ids.
constexpr int16_t kActionAddedStraight = 453;
constexpr int16_t kTriggerDialogueEnded = 0x101;
constexpr int32_t kInterfaceInConversation = 0x502;
// First of three neighbouring sequences, 20 to 22, from which ExecuteReplyActions draws one at
// random.
constexpr int16_t kTalkSequence = 20;
constexpr int16_t kSequenceDie = 5;
// Like kSequenceDie, a sequence that the talking animation must not replace.
constexpr int16_t kSequenceKept = 66;
constexpr int16_t kSequenceReady = 7;
// During an active session one idle step takes this many frames; otherwise a step is one frame.
constexpr int kIdleFramesPerStep = 10;
constexpr int32_t kSearchRangeCap = 700;
constexpr const char* kNoRepliesText = "NO VALID REPLIES OR LINKS";

bool ConfirmDialog() {
    const CVelGame* game = Game();
    return game != nullptr && game->m_options.m_bConfirmDialog != 0;
}

// The type tag is what makes the static_cast valid, so code holding a plain CGameEntity goes
// through here and tests for null.
CGameSprite* AsCreature(CGameEntity& object) {
    return object.GetObjectType() == CGameEntity::kTypeCreature ? static_cast<CGameSprite*>(&object) : nullptr;
}

bool IsProtagonist(CGameEntity& object) {
    const CGameSprite* creature = AsCreature(object);
    return creature != nullptr && creature->HasProtagonistFlags();
}

// The sound reference is overwritten even when the text has none, so a caller can test its name
// without clearing it first. Without the application object both results are simply the empty
// defaults.
CTextString FetchText(int32_t reference, CStringSoundRef* sound = nullptr) {
    CStringFetchResult fetched;
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().Fetch(reference, fetched);
    if (sound != nullptr) *sound = fetched.m_sound;
    return fetched.m_text;
}

// The marker ties a line to a reply: it is the transition's index for replies, kEndReply for the
// line shown when nothing holds, and -1 for plain text. The result is the line's handle, or 0 when
// there is no world screen.
int AddLine(const CTextString& name, const CTextString& text, uint32_t nameColour, uint32_t textColour, int32_t marker,
            int32_t dialogFlag) {
    CScreenWorld* world = EngineWorld();
    return world != nullptr ? world->AddMessageText(name, text, nameColour, textColour, marker, dialogFlag, 0, 0,
                                                    kFlagMessageBox, -1, 0, 0)
                            : 0;
}

// A compiler's errors go to the message box in debug mode only.
void ShowErrors(const CTextString& label, const CTextString& errors) {
    const CVelGame* game = Game();
    if (game == nullptr || game->m_options.m_bDebugMode == 0 || errors.IsEmpty()) return;
    AddLine(label, errors, kErrorColour, kErrorColour, -1, 0);
}

// What a compile produced. A text that failed to give any trigger never holds: an empty condition
// would hold for everybody.
void TakeCondition(const CScriptCompiler& compiler, CScriptCondition& out) {
    out.DeleteTriggers();
    if (compiler.m_condition) out.CopyTriggers(*compiler.m_condition);
    if (out.m_triggers.empty() && !compiler.m_errors.IsEmpty()) {
        // A negated True trigger fails for any object, so a text that did not compile hides its
        // reply or state. A text that compiles without errors to no triggers is left empty and
        // therefore holds.
        CScriptTrigger never(CGameScriptedObject::kTriggerTrue, 0);
        never.m_flags = CScriptTrigger::kFlagNegate;
        out.AddTriggerCopy(never);
    }
}

// A compile that gave no response leaves an empty one, which ExecuteReplyActions tests for before
// it wraps or queues anything.
void TakeResponse(const CScriptCompiler& compiler, CScriptResponse& out) {
    out = compiler.m_response ? *compiler.m_response : CScriptResponse();
}

// Non-scripted objects have no triggers to answer: only an empty condition holds for them.
bool Holds(CScriptCondition& condition, CGameEntity& object) {
    if (!object.IsScripted()) return condition.m_triggers.empty();
    auto& scripted = static_cast<CGameScriptedObject&>(object);
    // The condition is judged against the triggers waiting on the object at this moment, so the
    // same condition can give another answer on a later call.
    return condition.Evaluate(scripted.m_pendingTriggers, scripted) != 0;
}

// The fallback is returned exactly as given, so callers put the line feed into it themselves. With
// a table of three texts, index 2 gives the last text plus a line feed and index 3 gives the
// fallback.
std::string TextWithLineFeed(const std::vector<std::string>& table, uint32_t index, const char* missing) {
    // An index past the table counts as none.
    if (index == dialoguefile::kNone || index >= table.size()) return missing;
    return table[index] + "\n";
}

// The result points into the caller's text and must not outlive it. White space at the end stays;
// a text of nothing but white space comes back empty, which LoadStates relies on to spot blank
// triggers.
std::string_view TrimLeading(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' ||
                             text.front() == '\n' || text.front() == '\v' || text.front() == '\f'))
        text.remove_prefix(1);
    return text;
}

// Channel 7 with the owner; a sound that is not looping plays on after its object has gone.
void PrepareVoice(CSoundSample& sound, const CResourceName& name, void* owner) {
    sound.SetResource(name);
    sound.SetChannel(kDialogueChannel, owner);
    if (!sound.IsLooping()) sound.SetFireAndForget(true);
}

// The sample is a local that is gone when this returns, so the sound is heard to its end because
// PrepareVoice lets it play on without its object.
void PlayVoice(const CResourceName& name, void* owner) {
    if (!name.IsSet()) return;
    CSoundSample sound;
    PrepareVoice(sound, name, owner);
    sound.Play(false);
}

}  // namespace

// The order of the tests decides when several bits are set: open wins over information, and
// information over done. Flags with none of the three count as information.
int16_t CDialogueTransition::JournalKindOf(uint32_t flags) {
    if (flags & kJournalOpen) return CQuestLog::kKindOpen;
    if (flags & kJournalInformation) return CQuestLog::kKindInformation;
    if (flags & kJournalDone) return CQuestLog::kKindDone;
    return CQuestLog::kKindInformation;
}

// A state is itself the array of its transitions and owns them, so deleting the state is enough to
// free its replies.
CDialogueState::~CDialogueState() {
    for (int i = 0; i < GetSize(); ++i) delete static_cast<CDialogueTransition*>(GetAt(i));
    SetSize(0);
}

CDialogue::CDialogue() { Reset(); }

CDialogue::~CDialogue() { Reset(); }

// Frees the loaded states and returns the conversation fields to their starting values. The
// participants, the initiator and speaker ids and the header flags are left alone, which is why
// the load paths that fail clear the header flags themselves.
void CDialogue::Reset() {
    for (int i = 0; i < m_states.GetSize(); ++i) delete static_cast<CDialogueState*>(m_states.GetAt(i));
    m_states.SetSize(0);
    // This list holds the same pointers as m_states in another order. The states were deleted
    // through m_states, so here the entries are just dropped; deleting them too would free each
    // state twice.
    m_statesByTrigger.SetSize(0);
    // With the name cleared, SetDialogue no longer takes the old dialogue for loaded and reads the
    // resource again.
    m_resRef = CResourceName();
    m_itemName = CResourceName();
    m_sSpeakerNameOverride.Empty();
    m_nCurrentState = 0;
    m_bWaiting = 0;
    m_nChosenReply = kNoReply;
    m_nIdleCountdown = kIdleFrames;
    m_nIdleFrameCounter = 0;
    m_bAnonymous = 0;
    // Minus one in both coordinates means that no point is given, and BuildReplyList then centres
    // the view on the speaker.
    m_ptView = CPosition{-1, -1};
}

// The index is the state's number in the file, the same number that transitions carry as their
// next state. Out of range gives null, which Update and PushChoicesToScript test for.
CDialogueState* CDialogue::GetState(int index) const {
    return index >= 0 && index < m_states.GetSize() ? static_cast<CDialogueState*>(m_states.GetAt(index)) : nullptr;
}

CDialogueState* CDialogue::GetStateInTriggerOrder(int index) const {
    return index >= 0 && index < m_statesByTrigger.GetSize() ? static_cast<CDialogueState*>(m_statesByTrigger.GetAt(index))
                                                             : nullptr;
}

// Each message carries the world screen's setting of whether dialogue leaves the game unpaused;
// without a world screen that is false.
void CDialogue::Send(CEngineMessage* message) {
    const CScreenWorld* world = EngineWorld();
    SendToRouter(message, world != nullptr && world->m_bDialogWillNotPause != 0);
}

// ---- loading ----

void CDialogue::SetDialogue(const CResourceName& name, int32_t initiatorId, int32_t speakerId, int32_t nonCreature) {
    if (!name.IsSet()) {
        Reset();
        return;
    }
    AddParticipant(initiatorId);
    AddParticipant(speakerId);
    m_bNonCreatureSpeaker = nonCreature;
    if (name == m_resRef) {
        m_nInitiatorId = initiatorId;
        m_nSpeakerId = speakerId;
        return;
    }
    CResource* resource = dimmFindResource(name, kResourceType, false);
    const uint8_t* data = DemandResource(resource);
    if (data != nullptr && resource->m_nSize > 0) {
        LoadStates(std::span<const uint8_t>(data, size_t(resource->m_nSize)), initiatorId, speakerId, name, true);
        // Has to come after LoadStates, whose Reset clears the name.
        m_resRef = name;
    } else {
        // Bytes that failed the signature are still loaded: the refusal names them.
        if (resource != nullptr && resource->m_pData != nullptr && resource->m_nSize > 0) {
            dialoguefile::CDialogueFileLayout layout;
            std::string error;
            if (!layout.Read(std::span<const uint8_t>(resource->m_pData, size_t(resource->m_nSize)),
                             resource->GetFileName(), error))
                EngineLog("%s", error.c_str());
        }
        m_nHeaderFlags = 0;
        Reset();
    }
    // The states keep their own copies of the texts by now, so the bytes may go. The release
    // covers the failed load as well, since the resource was found either way.
    if (resource != nullptr) dimmReleaseData(resource);
}

void CDialogue::ReadInitiator(const CGameSprite& initiator) {
    m_nInitiatorNameColour = initiator.GetNameColour();
    m_sInitiatorName = const_cast<CGameSprite&>(initiator).GetName();
}

// Replaces all states with those in the data. With keepTexts the conditions and actions of replies
// stay as text until they are first needed; without it they are compiled here. Starting conditions
// are compiled here in both cases, because PickStartState tests them straight away.
void CDialogue::LoadStates(std::span<const uint8_t> data, int32_t initiatorId, int32_t speakerId,
                           const CResourceName& name, bool keepTexts) {
    if (data.empty()) return;
    Reset();
    // A file that is nothing but its header is an empty dialogue, not an error: the old states are
    // gone and no new ones come.
    if (data.size() == dialoguefile::kHeaderSize) return;
    dialoguefile::CDialogueFileLayout layout;
    std::string error;
    const std::string fileName = std::string(name.View()) + "." + dimmTypeToExtension(kResourceType);
    if (!layout.Read(data, fileName, error)) {
        EngineLog("%s", error.c_str());
        m_nHeaderFlags = 0;
        return;
    }
    m_nHeaderFlags = layout.m_header.m_nFlags;
    m_nInitiatorId = initiatorId;
    m_nSpeakerId = speakerId;
    AddParticipant(initiatorId);
    AddParticipant(speakerId);
    // No states are built without the initiator's object. One that exists but is not a creature
    // lets the load go on, with the initiator's name and colour left as they were.
    if (FindObjectById(initiatorId) == nullptr) return;
    if (const CGameSprite* initiator = FindCreatureById(initiatorId)) ReadInitiator(*initiator);

    for (size_t s = 0; s < layout.m_states.size(); ++s) {
        const dialoguefile::SState& record = layout.m_states[s];
        auto* state = new CDialogueState;
        state->m_nText = int32_t(record.m_nText);
        state->m_nTrigger = record.m_nTrigger;
        // The position in the file, kept because m_statesByTrigger has another order while next
        // states and messages go by this number.
        state->m_nStateNumber = int32_t(s);
        for (uint32_t t = 0; t < record.m_nTransitionCount; ++t) {
            // A state's transitions lie in one run of the common table: a first transition of 5
            // and a count of 3 take entries 5, 6 and 7.
            const dialoguefile::STransition& in = layout.m_transitions[record.m_nFirstTransition + t];
            auto* transition = new CDialogueTransition;
            transition->m_dwFlags = in.m_nFlags;
            // In mode 3 a reply that leads on runs its actions at once, whatever the file says.
            // Ending replies keep the flag as the file has it.
            if (g_nEngineMode == 3 && (in.m_nFlags & CDialogueTransition::kEndsConversation) == 0)
                transition->m_dwFlags |= CDialogueTransition::kActionsAtOnce;
            transition->m_nText = (in.m_nFlags & CDialogueTransition::kHasText) ? int32_t(in.m_nText) : -1;
            transition->m_nJournalText =
                (in.m_nFlags & CDialogueTransition::kAddsJournalEntry) ? int32_t(in.m_nJournalText) : -1;
            // A reply that claims a condition whose index is outside the table gets False() as its
            // text, so it stays hidden rather than open to everybody. A missing action text
            // becomes a bare line feed instead, which leaves nothing to run.
            if (in.m_nFlags & CDialogueTransition::kHasCondition) {
                transition->m_sConditionText =
                    CTextString(TextWithLineFeed(layout.m_transitionTriggers, in.m_nTrigger, "False()\n").c_str());
                transition->m_bConditionPending = 1;
            }
            if (in.m_nFlags & CDialogueTransition::kHasActions) {
                transition->m_sActionText = CTextString(TextWithLineFeed(layout.m_actions, in.m_nAction, "\n").c_str());
                transition->m_bActionPending = 1;
            }
            transition->m_nextDialogue = in.m_nextDialogue;
            transition->m_nNextState = int32_t(in.m_nNextState);
            if (!keepTexts) CompileTransitionTexts(*transition);
            state->SetAtGrow(state->GetSize(), transition);
        }
        // A state without a usable starting trigger must not open a conversation, so it gets
        // False(). It can still be entered as the next state of a reply, where the starting
        // condition is not asked.
        std::string condition = "False()\n";
        if (record.m_nTrigger != dialoguefile::kNone && record.m_nTrigger < layout.m_stateTriggers.size()) {
            // A blank trigger would compile to an empty condition, and that would hold for
            // everybody; it is turned into False() as well.
            const std::string_view trimmed = TrimLeading(layout.m_stateTriggers[record.m_nTrigger]);
            condition = (trimmed.empty() ? std::string("False()") : std::string(trimmed)) + "\n";
        }
        CompileStartingCondition(*state, CTextString(condition.c_str()), name);
        m_states.SetAtGrow(m_states.GetSize(), state);
        // Inserts in rising trigger order, passing over equal triggers so that these keep their
        // order in the file. States 0, 1 and 2 with triggers 2, 0 and 1 end up in the order 1, 2,
        // 0.
        int at = 0;
        while (at < m_statesByTrigger.GetSize() && GetStateInTriggerOrder(at)->m_nTrigger <= state->m_nTrigger) ++at;
        m_statesByTrigger.InsertAt(at, state);
    }
}

// Uses one compiler kept on the game and made at first need, or a local one when there is no game.
// The shared compiler is used again for the next state, so its result is copied into the state
// before this returns.
void CDialogue::CompileStartingCondition(CDialogueState& state, const CTextString& text, const CResourceName& name) {
    CVelGame* game = Game();
    std::unique_ptr<CScriptCompiler> local;
    CScriptCompiler* compiler = nullptr;
    if (game != nullptr) {
        if (!game->m_pDialogCompiler) game->m_pDialogCompiler = std::make_unique<CScriptCompiler>();
        compiler = game->m_pDialogCompiler.get();
    } else {
        local = std::make_unique<CScriptCompiler>();
        compiler = local.get();
    }
    compiler->CompileConditionText(text.c_str());
    ShowErrors(CTextString((std::string(name.View()) + " Starting Conditions Errors:").c_str()), compiler->m_errors);
    TakeCondition(*compiler, state.m_startingCondition);
}

// Compiles what is still pending and clears the marks, so that CheckReplyCondition and
// ExecuteReplyActions find the work done and do not compile again.
void CDialogue::CompileTransitionTexts(CDialogueTransition& transition) {
    if (transition.m_bConditionPending) {
        CScriptCompiler compiler;
        compiler.CompileConditionText(transition.m_sConditionText.c_str());
        ShowErrors(CTextString("Reply Condition Errors:"), compiler.m_errors);
        TakeCondition(compiler, transition.m_condition);
        transition.m_bConditionPending = 0;
    }
    if (transition.m_bActionPending) {
        CScriptCompiler compiler;
        compiler.CompileActionText(transition.m_sActionText.c_str());
        ShowErrors(CTextString("Action Errors:"), compiler.m_errors);
        TakeResponse(compiler, transition.m_response);
        transition.m_bActionPending = 0;
    }
}

// ---- the start and the states ----

bool CDialogue::PickStartState(CGameEntity& speaker) {
    m_bStartVoice = 0;
    for (int i = 0; i < m_statesByTrigger.GetSize(); ++i) {
        CDialogueState& state = *GetStateInTriggerOrder(i);
        if (!Holds(state.m_startingCondition, speaker)) continue;
        CStringSoundRef sound;
        // Fetched for the sound alone, to record in m_bStartVoice whether the first line is
        // spoken; the text is fetched again when the state is shown.
        FetchText(state.m_nText, &sound);
        if (sound.m_name.IsSet()) m_bStartVoice = 1;
        // Sends the number from the file, not i, which counts in trigger order and would name
        // another state.
        Send(new CMessageDialogChoices(state.m_nStateNumber, 1, m_bAnonymous, m_bNonCreatureSpeaker, speaker.m_id,
                                       speaker.m_id));
        return true;
    }
    if (const CGameSprite* creature = AsCreature(speaker); creature != nullptr && creature->HasSoundSetLines(kNoStartLine)) {
        Send(new CMessagePlaySoundSetEntry(kNoStartLine, 1, 1, -1, speaker.m_id, speaker.m_id));
        m_bStartVoice = 1;
    }
    // Nobody is in a conversation after a failed start. The list is emptied without the trigger
    // that ReleaseParticipants sends, since nothing has ended.
    m_lstParticipants.RemoveAll();
    return false;
}

// Enters a state and shows it. The script's old choices are cleared before the state is looked up,
// so they disappear even when the state does not exist; in that case the result is false and
// nothing is shown.
bool CDialogue::PushChoicesToScript(int32_t state, CGameSprite& speaker, uint8_t, int32_t anonymous,
                                    int32_t nonCreature) {
    UISetScriptEmptyTable("worldPlayerDialogChoices");
    if (g_nEngineMode == 3) UICallScriptFunction("clearDialogResponses", {});
    CDialogueState* entered = GetState(state);
    if (entered == nullptr) {
        m_nCurrentState = 0;
        return false;
    }
    m_nCurrentState = state;
    m_bWaiting = 1;
    // Must be cleared on entry, or Update would apply a choice made for the previous state to this
    // one.
    m_nChosenReply = kNoReply;
    m_bNonCreatureSpeaker = nonCreature;
    if (nonCreature) {
        // An item name is used for the speaker's name if it gives a valid item; otherwise the
        // dialogue's own name takes that place, together with the override. Both calls pass
        // m_ptView so that the view can go to the object instead of the creature speaking for it.
        CItemInstance item;
        if (m_itemName.IsSet()) item.ConstructFromRecord(m_itemName, 0, 0, 0, 0, 0);
        if (m_itemName.IsSet() && item.IsValid())
            BuildReplyList(*entered, speaker, m_nInitiatorNameColour, anonymous, m_itemName, m_ptView.x, m_ptView.y,
                           CTextString());
        else
            BuildReplyList(*entered, speaker, m_nInitiatorNameColour, anonymous, m_resRef, m_ptView.x, m_ptView.y,
                           m_sSpeakerNameOverride);
    } else {
        BuildReplyList(*entered, speaker, m_nInitiatorNameColour, anonymous, CResourceName(), -1, -1,
                       m_sSpeakerNameOverride);
    }
    return true;
}

// Puts one state on the screen: voice, view, spoken lines, then the replies in three passes. The
// first lists the bit-5 replies, the second looks for links, and the third, which numbers the
// replies, runs if no link held. The world screen's m_nChosenReply and m_bReplyWait are left to
// match what was listed. Without a game or world screen nothing happens.
void CDialogue::BuildReplyList(CDialogueState& state, CGameSprite& speaker, uint32_t nameColour, int32_t anonymous,
                               const CResourceName& resourceName, int32_t viewX, int32_t viewY,
                               const CTextString& nameOverride) {
    CVelGame* game = Game();
    CScreenWorld* world = EngineWorld();
    if (game == nullptr || world == nullptr) return;
    const bool confirm = ConfirmDialog();
    // On a machine that does not control the dialogue the same lines appear, but in the speaker's
    // colour and with dialogue flag 0.
    const bool mayChoose = world->m_bInControlOfDialog != 0;
    const uint32_t replyTextColour = mayChoose ? kChoosableColour : kSpeakerTextColour;

    // 1-2: the text and its voice.
    state.m_bContinuation = 0;
    CStringSoundRef sound;
    const CTextString text = FetchText(state.m_nText, &sound);
    CSoundSample fetched;
    bool ownVoice = false;
    if (sound.m_name.IsSet()) {
        if (speaker.m_bDialogueVoice) {
            ownVoice = true;
            CSoundSample& voice = speaker.m_dialogueVoice;
            // The same sound already playing is left to run, so showing the state does not restart
            // the speaker's line from the beginning.
            if (!(voice.IsPlaying(false) && voice.GetResourceName() == sound.m_name)) {
                voice.Stop();
                voice.SetResource(sound.m_name);
                voice.SetChannel(kDialogueChannel, speaker.m_pArea);
                voice.Play(false);
            }
        } else {
            PrepareVoice(fetched, sound.m_name, speaker.m_pArea);
            fetched.Play(false);
        }
    }

    // 3-5: the view goes to the speaker (or the given point), so that it ends in the middle.
    CGameArea* area = speaker.m_pArea;
    CGameArea* visible = game->GetVisibleArea();
    CPosition target = speaker.m_pos;
    // The given point counts just when a resource name came with it; creature speakers pass an
    // unset name and keep their own position.
    if (resourceName.IsSet() && !(viewX == -1 && viewY == -1)) target = CPosition{viewX, viewY};
    bool switched = false;
    bool jumped = false;
    if (area != nullptr && area != visible) {
        const int slot = game->GetAreaSlotOf(area);
        if (slot >= 0) {
            // The area being left drops its input state while it is still the visible one; the new
            // area is activated after it has become visible.
            if (visible != nullptr) visible->ResetInputState();
            game->SetVisibleArea(uint8_t(slot));
            area->OnActivate();
            switched = true;
        }
    } else if (area != nullptr) {
        CVelmora& view = area->m_cViewport;
        // Turns the point to look at into the view's top left corner. With a view 800 wide, a
        // target at x 1000 gives 600, so the point lies in the middle.
        target.x -= view.GetViewWidth() / 2;
        target.y -= view.GetViewHeight() / 2;
        const CPosition origin = view.GetViewPosition();
        const bool inView = speaker.m_pos.x >= origin.x && speaker.m_pos.x < origin.x + view.GetViewWidth() &&
                            speaker.m_pos.y >= origin.y && speaker.m_pos.y < origin.y + view.GetViewHeight();
        // Measures how far the view itself has to move, in 64 bits so that the squares cannot
        // overflow. A move of 600 by 400 gives 520000 and jumps if the speaker is out of view; 600
        // by 300 gives 450000 and glides.
        const int64_t dx = int64_t(target.x) - origin.x, dy = int64_t(target.y) - origin.y;
        if (!inView && dx * dx + dy * dy > kViewJumpDistance) {
            world->ScrollViewTo(target, kViewSpeedJump);
            jumped = true;
        } else {
            world->ScrollViewTo(target, kViewSpeedGlide);
        }
    }
    if (IsApplicationSessionActive() && (switched || jumped))
        if (CGameArea* shown = game->GetVisibleArea())
            shown->m_cViewport.ShowMessageScreen(CResourceName(), kViewNoticeText, kViewNoticeMs);

    // 6-7: the speaker's lines.
    uint32_t speakerColour = speaker.GetNameColour();
    uint32_t textColour = kSpeakerTextColour;
    if (g_nEngineMode == 3) {
        speakerColour = kModeThreeNameColour;
        textColour = kModeThreeTextColour;
    }
    // Starts by waiting for a reply; the link and continue steps below take this back. When
    // dialogue is to be confirmed, this function leaves the flag alone.
    if (!confirm) world->m_bReplyWait = 1;
    if (!text.IsEmpty()) {
        CTextString name;
        if (!anonymous) {
            // A resource name with a speaker from the party's portraits means that a character
            // speaks for an object. The name then comes from the itemDial table, or from the
            // item's record when the table has no entry; in all other cases it is the creature's
            // own name.
            if (!resourceName.IsSet() || game->GetPortraitSlotOfId(speaker.m_id) < 0) {
                name = speaker.GetName();
            } else {
                CTextTable items;
                items.Load("itemDial");
                const CTextString cell = items.GetAt(CTextString("NAME"), CTextString(std::string(resourceName.View()).c_str()));
                if (!(cell == items.GetDefault())) {
                    name = FetchText(int32_t(std::strtol(cell.c_str(), nullptr, 10)));
                } else {
                    CItemInstance item;
                    item.ConstructFromRecord(resourceName, 0, 0, 0, 0, 0);
                    if (item.IsValid()) name = FetchText(item.GetNameStrref());
                }
            }
        }
        // The override comes last and so replaces any name found above, and the empty name of an
        // anonymous speaker too.
        if (!nameOverride.IsEmpty()) name = nameOverride;
        AddLine(CTextString(), CTextString(), speakerColour, textColour, -1, 1);
        AddLine(name, text, speakerColour, textColour, -1, 1);
        AddLine(CTextString(), CTextString(), speakerColour, textColour, -1, 1);
    }
    // Once more without a position; the speaker's own voice is not doubled.
    if (sound.m_name.IsSet() && !ownVoice) fetched.Play(false);

    const int count = state.GetTransitionCount();
    // Lists one reply under its visible number but passes the transition's index as the marker,
    // because the choice is made by index. If transitions 0 and 1 fail their conditions,
    // transition 2 is shown as "1" and still has marker 2.
    auto listReply = [&](CDialogueTransition& t, int index, int number, uint32_t replyNameColour) {
        CStringSoundRef replySound;
        const CTextString replyText = FetchText(t.m_nText, &replySound);
        t.m_bContinuation = 0;
        t.m_nReplyNumber = uint8_t(number);
        PlayVoice(replySound.m_name, speaker.m_pArea);
        CTextString label;
        label.Format("%d", number);
        t.m_nLineHandle = AddLine(label, replyText, replyNameColour, replyTextColour, index, mayChoose ? 1 : 0);
    };
    auto setButton = [](int32_t reference) { UISetScriptText("dialogButtonText", FetchString(reference).c_str()); };

    // 8: the first pass, the bit-5 transitions only.
    int number = 0;
    for (int i = 0; i < count; ++i) {
        CDialogueTransition& t = state.GetTransition(i);
        if ((t.m_dwFlags & CDialogueTransition::kListedFirst) == 0) continue;
        if (!CheckReplyCondition(t, speaker)) {
            t.m_nReplyNumber = CDialogueTransition::kConditionFailed;
            continue;
        }
        if (t.m_dwFlags & CDialogueTransition::kHasText) listReply(t, i, ++number, nameColour);
    }

    // 9
    world->m_nChosenReply = -1;
    // With confirmation on, the button gets this text once and the steps below leave both it and
    // m_bReplyWait unchanged.
    if (confirm) setButton(kContinueText);

    // 10: the links; one of them hides every reply.
    bool linked = false;
    for (int i = 0; i < count; ++i) {
        CDialogueTransition& t = state.GetTransition(i);
        // A link has no text and does not end the conversation: it leads on to its next state
        // without offering the player a choice.
        if ((t.m_dwFlags & (CDialogueTransition::kHasText | CDialogueTransition::kEndsConversation)) != 0) continue;
        if (!CheckReplyCondition(t, speaker)) continue;
        linked = true;
        state.m_bContinuation = 1;
        t.m_bContinuation = 1;
        // The loop does not stop at the first link, so when several hold the last one in the file
        // stands as the chosen reply.
        world->m_nChosenReply = int16_t(i);
        if (!confirm) {
            world->m_bReplyWait = 0;
            setButton(kContinueText);
        }
        t.m_nLineHandle = AddLine(CTextString(), CTextString(), nameColour, replyTextColour, i, mayChoose ? 1 : 0);
        // Other transitions lose their line handles, those of earlier links included, so that the
        // link's line stays the one to act on. Bit-5 replies from the first pass keep theirs.
        for (int j = 0; j < count; ++j) {
            CDialogueTransition& other = state.GetTransition(j);
            if (j != i && (other.m_dwFlags & CDialogueTransition::kListedFirst) == 0) other.m_nLineHandle = 0;
        }
    }

    if (!linked) {
        // 11: the numbered replies; an ending transition without text is the continue step.
        bool any = false;
        // Counting starts again, as this pass goes through all transitions, including those that
        // the first pass has already numbered.
        number = 0;
        const uint32_t replyNameColour = g_nEngineMode == 3 ? kModeThreeReplyNameColour : nameColour;
        for (int i = 0; i < count; ++i) {
            CDialogueTransition& t = state.GetTransition(i);
            if (!CheckReplyCondition(t, speaker)) {
                t.m_nReplyNumber = CDialogueTransition::kConditionFailed;
                continue;
            }
            any = true;
            if (t.m_dwFlags & CDialogueTransition::kHasText) {
                listReply(t, i, ++number, replyNameColour);
                continue;
            }
            state.m_bContinuation = 1;
            t.m_bContinuation = 1;
            world->m_nChosenReply = int16_t(i);
            if (!confirm) {
                world->m_bReplyWait = 0;
                // The button tells the player whether pressing it ends the conversation or moves
                // it on.
                setButton((t.m_dwFlags & CDialogueTransition::kEndsConversation) ? kEndText : kContinueText);
            }
            t.m_nLineHandle = AddLine(CTextString(), CTextString(), nameColour, replyTextColour, i, mayChoose ? 1 : 0);
        }
        // 12
        if (!any) {
            state.m_bContinuation = 1;
            world->m_nChosenReply = int16_t(kEndReply);
            if (!confirm) world->m_bReplyWait = 0;
            AddLine(CTextString(), CTextString(kNoRepliesText), nameColour, kChoosableColour, kEndReply,
                    mayChoose ? 1 : 0);
        }
    }

    // 13
    world->SetDialoguePortrait(speaker.m_storedStats.m_resLargePortrait);
}

// Compiles a pending condition at its first check and keeps the result; the condition itself is
// evaluated afresh on every call. A reply without the condition flag holds without any compile.
bool CDialogue::CheckReplyCondition(CDialogueTransition& transition, CGameEntity& speaker) {
    if ((transition.m_dwFlags & CDialogueTransition::kHasCondition) == 0) return true;
    if (transition.m_bConditionPending) {
        CScriptCompiler compiler;
        compiler.CompileConditionText(transition.m_sConditionText.c_str());
        ShowErrors(CTextString("Reply Condition Errors:"), compiler.m_errors);
        TakeCondition(compiler, transition.m_condition);
        transition.m_bConditionPending = 0;
    }
    return Holds(transition.m_condition, speaker);
}

// ---- the frame step ----

void CDialogue::Update() {
    CVelGame* game = Game();
    CScreenWorld* world = EngineWorld();
    if (game == nullptr || world == nullptr) return;
    if (!m_bWaiting) {
        if (game->m_nInterfaceState != kInterfaceInConversation || world->m_bDialogHistoryOpen) return;
        if (IsApplicationSessionActive()) {
            // In an active session nine calls return here and the tenth counts as one idle step.
            if (++m_nIdleFrameCounter < kIdleFramesPerStep) return;
            m_nIdleFrameCounter = 0;
        }
        // The old value is tested and then lowered: a countdown standing at 3 lets three steps
        // pass and ends the dialogue on the fourth. It is refilled first, so the next idle spell
        // gets its full length.
        if (m_nIdleCountdown-- <= 0) {
            m_nIdleCountdown = kIdleFrames;
            world->EndDialog();
        }
        return;
    }

    // Time spent waiting for the player is not idle time, so the countdown is refilled on each
    // such frame.
    m_nIdleCountdown = kIdleFrames;
    CGameEntity* speaker = FindObjectById(m_nSpeakerId);
    if (speaker == nullptr) {
        world->EndDialog();
        return;
    }
    CDialogueState* state = GetState(m_nCurrentState);
    // Developer mode can feed choices from a script table. Its entries count from 1, so entry 2
    // chooses reply 1. The index moves on after a number or any other value, so no entry is read
    // twice, and a nil marks the end and clears the table.
    if (game->m_options.m_bDeveloperMode && state != nullptr) {
        int32_t index = 0;
        int32_t entry = 0;
        switch (UIReadDebugResponse(index, entry)) {
        case EDebugResponse::kNoTable: break;
        case EDebugResponse::kNil: UIClearScriptGlobal("debugResponseTable"); break;
        case EDebugResponse::kNumber:
            if (entry <= state->GetTransitionCount()) m_nChosenReply = entry - 1;
            UISetScriptInt("debugResponseIndex", index + 1);
            break;
        case EDebugResponse::kOther: UISetScriptInt("debugResponseIndex", index + 1); break;
        }
    }
    if (m_nChosenReply == kNoReply) {
        if (state != nullptr) state->m_bReplyChosen = 0;
        return;
    }
    // The initiator first: while it is gone the choice waits, and nothing of it has run.
    CGameSprite* initiator = FindCreatureById(m_nInitiatorId);
    if (initiator == nullptr) return;
    if (state != nullptr) state->m_bReplyChosen = 1;
    std::unique_ptr<CDialogueContinuation> result;
    // An index the state lacks (from a peer or the debug table) ends the conversation.
    if (state != nullptr && m_nChosenReply >= 0 && m_nChosenReply < state->GetTransitionCount())
        result = ExecuteReplyActions(state->GetTransition(m_nChosenReply), *speaker);
    ReadInitiator(*initiator);
    // Goes out after the reply's actions and before ContinueTo, while the current state and
    // m_nSpeakerId still describe the exchange just answered. ContinueTo may replace the speaker.
    Send(new CMessageDialogueReply(m_nCurrentState, m_nChosenReply, m_nInitiatorNameColour, m_sInitiatorName,
                                   m_nInitiatorId, m_nSpeakerId));
    if (result && ContinueTo(result->m_nextDialogue, result->m_nNextState, *speaker)) {
        m_bWaiting = 0;
        m_nChosenReply = kNoReply;
        m_nCurrentState = 0;
        // Looked up again by id, because ContinueTo may have handed the conversation to someone
        // else and the local speaker would be the old one.
        CGameEntity* next = FindObjectById(m_nSpeakerId);
        if (g_nEngineMode == 3 && !(next != nullptr && IsProtagonist(*next))) {
            m_bAnonymous = 0;
            m_bNonCreatureSpeaker = 0;
        }
        Send(new CMessageDialogChoices(result->m_nNextState, 0, m_bAnonymous, m_bNonCreatureSpeaker, m_nSpeakerId,
                                       m_nSpeakerId));
        return;
    }
    // The choice is used up whether or not this machine may end the conversation.
    m_bWaiting = 0;
    m_nChosenReply = kNoReply;
    world->EndDialog();
}

// Carries out a chosen reply in a fixed order: talking animation, actions, journal entry, then
// where to go. Null tells Update that the reply ends the conversation; otherwise the result names
// the next dialogue and state.
std::unique_ptr<CDialogueContinuation> CDialogue::ExecuteReplyActions(CDialogueTransition& transition,
                                                                      CGameEntity& speaker) {
    const uint32_t flags = transition.m_dwFlags;
    const int32_t id = speaker.m_id;
    // The random part keeps 15 bits, multiplies by 3 and shifts back by 15, giving 0, 1 or 2:
    // 20000 becomes 60000 and then 1, so sequence 21. Creatures in the two excluded sequences keep
    // them.
    if (CGameSprite* creature = AsCreature(speaker); creature != nullptr && g_nEngineMode == 3 &&
                                                     creature->m_sequence != kSequenceDie &&
                                                     creature->m_sequence != kSequenceKept)
        creature->SetSequence(int16_t(kTalkSequence + (((EngineRand() & 0x7FFF) * 3) >> 15)));
    if (flags & CDialogueTransition::kHasActions) {
        if (transition.m_bActionPending) {
            CScriptCompiler compiler;
            compiler.CompileActionText(transition.m_sActionText.c_str());
            ShowErrors(CTextString("Action Errors:"), compiler.m_errors);
            TakeResponse(compiler, transition.m_response);
            transition.m_bActionPending = 0;
        }
        CScriptResponse& response = transition.m_response;
        if (!response.m_actions.empty()) {
            // The response stays with the loaded transition and may be chosen again, so the mark
            // keeps a second pair from being added. Actions A and B become 86(0), A, B, 86(1) once
            // and stay that way. An empty response is not wrapped.
            if (!transition.m_bWrapped) {
                response.m_actions.insert(response.m_actions.begin(),
                                          std::make_unique<CScriptAction>(kActionInterrupts, 0));
                response.m_actions.push_back(std::make_unique<CScriptAction>(kActionInterrupts, 1));
                transition.m_bWrapped = 1;
            }
            // Sent ahead of the response, since clearing the queue afterwards would take away the
            // actions just given.
            if (flags & CDialogueTransition::kClearsActionQueue) Send(new CMessageClearActionQueue(id, id));
            // Protagonists take the direct path even without the flag, because ExecuteActionsNow
            // hands their actions to the game's script runner. The current action is emptied
            // first, so that it does not stand in the way.
            if ((flags & CDialogueTransition::kActionsAtOnce) || IsProtagonist(speaker)) {
                if (speaker.IsScripted()) static_cast<CGameScriptedObject&>(speaker).SetCurrentAction(g_emptyAction);
                ExecuteActionsNow(transition, speaker);
            } else {
                // In mode 3 the queue message also says that this response belongs to the end of
                // the conversation.
                const bool endsHere = g_nEngineMode == 3 && (flags & CDialogueTransition::kEndsConversation) != 0;
                Send(new CMessageQueueResponse(response, 0, endsHere ? 1 : 0, id, id));
            }
            Send(new CMessageSetScriptHold(kTalkDelay, id, id));
        }
        Send(new CMessageSetTalkWait(0, -1, id, id));
    }
    if (flags & CDialogueTransition::kAddsJournalEntry) {
        if (CVelGame* game = Game())
            game->m_questLog.AddEntry(transition.m_nJournalText, CDialogueTransition::JournalKindOf(flags));
    }
    // The next dialogue and state of an ending transition are not looked at, whatever the file
    // holds there.
    if (flags & CDialogueTransition::kEndsConversation) return nullptr;
    auto next = std::make_unique<CDialogueContinuation>();
    next->m_nextDialogue = transition.m_nextDialogue;
    next->m_nNextState = transition.m_nNextState;
    return next;
}

// Splits the response at the first action that cannot run straight away. With listed actions L1,
// L2 and L3 and an unlisted N, the order L1, L2, N, L3 runs L1 and L2 now and queues N and L3; L3
// waits because it must not overtake N.
void CDialogue::ExecuteActionsNow(CDialogueTransition& transition, CGameEntity& speaker) {
    CGameEntity* actor = &speaker;
    if (IsProtagonist(speaker)) {
        const CVelGame* game = Game();
        // For a protagonist the game's script runner acts instead; if it is not found, the speaker
        // does so itself.
        if (CGameEntity* runner = game != nullptr ? FindObjectById(game->m_nGameScriptRunnerId) : nullptr) actor = runner;
    }
    if (!actor->IsScripted()) return;
    auto& scripted = static_cast<CGameScriptedObject&>(*actor);
    CScriptResponse rest;
    bool straight = true;
    bool added = false;
    for (const std::unique_ptr<CScriptAction>& action : transition.m_response.m_actions) {
        if (straight && (CGameScriptedObject::IsListedActionId(action->m_actionID) ||
                         action->m_actionID == kActionAddedStraight)) {
            scripted.AddAction(*action);
            added = true;
        } else {
            straight = false;
            rest.AddActionCopy(*action);
        }
    }
    // The direct actions run before the rest is sent, which keeps the order they have in the
    // reply.
    if (added) scripted.RunInstantActions();
    if (!rest.m_actions.empty()) Send(new CMessageQueueResponse(rest, 0, 0, actor->m_id, actor->m_id));
}

// Finds who owns the next dialogue and hands the conversation over. The same dialogue needs no
// search and keeps the speaker. False, when there is no name or no owner, leaves m_nSpeakerId as
// it was, and Update then ends the conversation.
bool CDialogue::ContinueTo(const CResourceName& nextDialogue, int32_t nextState, CGameEntity& speaker) {
    (void)nextState;
    if (nextDialogue == m_resRef) return true;
    // No name has no owner, even where a creature's second dialogue name is empty too.
    if (!nextDialogue.IsSet()) return false;
    CVelGame* game = Game();
    CScreenWorld* world = EngineWorld();
    int32_t owner = -1;
    const CGameSprite* speakerCreature = AsCreature(speaker);
    if (speakerCreature != nullptr &&
        (nextDialogue == speakerCreature->m_dialog || nextDialogue == speakerCreature->m_interactionDialog)) {
        owner = speaker.m_id;
    } else if (speaker.m_pArea != nullptr) {
        // A creature that this reply's actions placed at once still waits on the area's pending
        // lists, where no search looks: brought in, it can take the conversation over, as one
        // placed a frame earlier would.
        speaker.m_pArea->UpdateObjectLists();
        int32_t range = -1;
        // In mode 3 the owner has to be near: the range is the smaller of 700 and the speaker's
        // visual range, so a visual range of 400 searches 400. In other modes -1 is passed.
        if (g_nEngineMode == 3) {
            range = kSearchRangeCap;
            if (speaker.IsScripted()) range = std::min(range, static_cast<CGameScriptedObject&>(speaker).GetVisualRange());
        }
        owner = speaker.m_pArea->GetNearestObjectByResourceName(speaker, nextDialogue, range);
        // A second search, made when the nearest one found nobody; it does not use the range
        // worked out above.
        if (owner == -1) owner = speaker.m_pArea->FindObjectByResourceName(speaker.m_id, nextDialogue, -1);
    }
    if (owner == -1) return false;
    int32_t newSpeaker = owner;
    if (owner != m_nSpeakerId) {
        if (const CGameSprite* creature = FindCreatureById(owner)) {
            Send(new CMessageJumpToPoint(creature->m_pos, owner, owner));
        } else if (const CGameEntity* object = FindObjectById(owner)) {
            // An object that is not a creature cannot speak itself, so the first character of the
            // party does it. The flag and the object's position let BuildReplyList show the
            // object's name and turn the view to it.
            newSpeaker = game != nullptr ? game->GetCharacterListId(0) : -1;
            m_bNonCreatureSpeaker = 1;
            m_ptView = object->m_pos;
        }
        Send(new CMessageSetDialogHold(1, CMessageSetDialogHold::kSpeaker, newSpeaker, newSpeaker));
        // Has to run before m_nSpeakerId changes, as it is the old speaker that the world screen
        // holds here. NotifyEnd lets the held speakers go.
        if (world != nullptr) world->HoldSpeaker(m_nSpeakerId);
    }
    m_nSpeakerId = newSpeaker;
    Send(new CMessageBeginDialogue(nextDialogue, newSpeaker, m_nInitiatorId, m_nInitiatorId, 0));
    return true;
}

// Repeats the chosen reply in the message box under the initiator's name. The line handles of the
// state's replies are cleared first, even for an index outside the state, except those of bit-5
// replies, which stay.
void CDialogue::ShowChosenReply(CDialogueState& state, int32_t reply, uint32_t colour, const CTextString& initiatorName) {
    const int count = state.GetTransitionCount();
    for (int i = 0; i < count; ++i) {
        CDialogueTransition& t = state.GetTransition(i);
        if ((t.m_dwFlags & CDialogueTransition::kListedFirst) == 0) t.m_nLineHandle = 0;
    }
    if (reply < 0 || reply >= count) return;
    CDialogueTransition& chosen = state.GetTransition(reply);
    // Bit-5 replies, continue steps and transitions without text have no line worth repeating.
    if ((chosen.m_dwFlags & CDialogueTransition::kListedFirst) || chosen.m_bContinuation ||
        (chosen.m_dwFlags & CDialogueTransition::kHasText) == 0)
        return;
    CScreenWorld* world = EngineWorld();
    if (world == nullptr) return;
    const int32_t controlling = world->m_bInControlOfDialog ? 1 : 0;
    AddLine(initiatorName, FetchText(chosen.m_nText), colour, kChosenReplyColour, -1, controlling);
    if (g_nEngineMode != 3) world->DisplayText(CTextString(), CTextString(), -1);
}

// ---- participants ----

void CDialogue::AddParticipant(int32_t id) {
    if (id == -1 || IsParticipant(id)) return;
    m_lstParticipants.AddTail(IdToEntry(id));
    if (CGameSprite* creature = FindCreatureById(id)) {
        creature->SetCurrentAction(g_emptyAction);
        // The top four bits of a 16-bit animation id give its kind: 0x6100 gives 6 and takes the
        // ready sequence, while ids from 0xF000 or 0x3000 upwards in their block keep the sequence
        // they have.
        const unsigned kind = unsigned(creature->GetAnimationId()) >> 12;
        if (kind != 0xF && kind != 0x3) creature->SetSequence(kSequenceReady);
    }
}

bool CDialogue::IsParticipant(int32_t id) const {
    for (CPointerList::Position p = m_lstParticipants.GetHeadPosition(); p != nullptr;)
        if (EntryToId(m_lstParticipants.GetNext(p)) == id) return true;
    return false;
}

// Drops any pending choice first, so Update does not act on it any more, then tells each
// participant by message that the dialogue has ended and clears its talk wait. The list is emptied
// last, since the loop reads the ids from it.
void CDialogue::ReleaseParticipants() {
    m_bWaiting = 0;
    m_nChosenReply = kNoReply;
    for (CPointerList::Position p = m_lstParticipants.GetHeadPosition(); p != nullptr;) {
        const int32_t id = EntryToId(m_lstParticipants.GetNext(p));
        Send(new CMessageAddTrigger(CScriptTrigger(kTriggerDialogueEnded, 0), id, id));
        Send(new CMessageSetTalkWait(0, -1, id, id));
    }
    m_lstParticipants.RemoveAll();
}

// Takes the dialogue hold off the current speaker and the initiator. Speakers that the
// conversation left behind on its way are released through the world screen. It goes by the stored
// ids, so these must still be those of the conversation that is ending.
void CDialogue::NotifyEnd() {
    Send(new CMessageSetDialogHold(0, CMessageSetDialogHold::kSpeaker, m_nSpeakerId, m_nSpeakerId));
    Send(new CMessageSetDialogHold(0, CMessageSetDialogHold::kInitiator, m_nInitiatorId, m_nInitiatorId));
    if (CScreenWorld* world = EngineWorld()) world->ReleaseHeldSpeakers(m_nSpeakerId);
}

// Gives a single line for a creature talking by itself, which is why it is both initiator and
// speaker. The index is read and written: a negative one asks for a random state, and the value
// left behind makes the next call take the following one. False leaves index and text untouched.
bool CDialogue::PickRandomState(const CResourceName& name, CGameSprite& creature, int32_t& index, CTextString& text) {
    SetDialogue(name, creature.m_id, creature.m_id, 0);
    std::vector<CDialogueState*> holding;
    for (int i = 0; i < m_statesByTrigger.GetSize(); ++i) {
        // Collects the states that hold now, so the index counts among these and may mean another
        // state when conditions have changed since the last call.
        CDialogueState* state = GetStateInTriggerOrder(i);
        if (Holds(state->m_startingCondition, creature)) holding.push_back(state);
    }
    if (holding.empty()) return false;
    const int32_t count = int32_t(holding.size());
    // With three holding states a random 20000 gives 60000 and, shifted by 15, state 1. A given
    // index past the end wraps instead: 4 becomes 1, and the caller gets 2 back.
    if (index < 0) index = (count * (EngineRand() & 0x7FFF)) >> 15;
    else if (index >= count) index %= count;
    CDialogueState& chosen = *holding[size_t(index)];
    text = FetchText(chosen.m_nText);
    // No reply is chosen here, so the journal entry is taken from the first transition, without
    // asking its condition.
    if (chosen.GetTransitionCount() > 0) {
        const CDialogueTransition& first = chosen.GetTransition(0);
        if (first.m_dwFlags & CDialogueTransition::kAddsJournalEntry)
            if (CVelGame* game = Game())
                game->m_questLog.AddEntry(first.m_nJournalText, CDialogueTransition::JournalKindOf(first.m_dwFlags));
    }
    ++index;
    return true;
}

// Reads the flags from the resource's header without building any states or touching a running
// conversation. An unset name or a resource without usable data gives 0.
uint32_t GetDialogueFlags(const CResourceName& name) {
    if (!name.IsSet()) return 0;
    CResource* resource = dimmFindResource(name, CDialogue::kResourceType, false);
    const uint8_t* data = DemandResource(resource);
    const uint32_t flags =
        data != nullptr ? dialoguefile::ReadHeaderFlags(std::span<const uint8_t>(data, size_t(resource->m_nSize))) : 0;
    if (resource != nullptr) dimmReleaseData(resource);
    return flags;
}
