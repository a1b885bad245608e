#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/types/pointer_array.h"
#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"

class CDialogueState;
class CDialogueTransition;
class CEngineMessage;
class CGameEntity;
class CGameSprite;

// Where a chosen reply leads: the next dialogue and its state.
struct CDialogueContinuation {
    CResourceName m_nextDialogue;
    int32_t m_nNextState = 0;
};

// One loaded dialogue resource and the state of one conversation over it, between the initiator
// (who picks the replies, normally a party member) and the speaker (whose dialogue runs). Every
// creature owns two; the world screen owns one for speakers that are not creatures.
//
// The world screen starts a conversation with SetDialogue and PickStartState and calls Update once
// a frame while it runs; the states are entered and the chosen replies shown by engine messages,
// so that every machine of a session runs the same conversation.
class CDialogue {
public:
    static constexpr int kResourceType = 1011;
    static constexpr int32_t kNoReply = -1;
    static constexpr int32_t kEndReply = -2;
    static constexpr int32_t kIdleFrames = 6;

    CDialogue();
    ~CDialogue();
    CDialogue(const CDialogue&) = delete;
    CDialogue& operator=(const CDialogue&) = delete;

    // The states (and their transitions) deleted, the names emptied, no state, nothing chosen.
    void Reset();
    // Sets up a conversation; the resource is loaded only when its name changes, so the states
    // keep their compiled texts. An empty name resets.
    void SetDialogue(const CResourceName& name, int32_t initiatorId, int32_t speakerId, int32_t nonCreature);
    // Builds the states and transitions from the resource's bytes. Size 0 keeps the old dialogue;
    // exactly a bare header resets and builds nothing; a resource that does not hold together is
    // refused with a log line naming it and the byte offset (reset, header flags 0). keepTexts:
    // reply conditions and actions compile on first use; otherwise at once, errors shown.
    void LoadStates(std::span<const uint8_t> data, int32_t initiatorId, int32_t speakerId, const CResourceName& name,
                    bool keepTexts);
    // The first state in trigger order whose starting condition holds for the speaker is entered
    // (through the router); false when none holds.
    bool PickStartState(CGameEntity& speaker);
    // Enters the state: shows its text and its replies. False for a state the dialogue lacks.
    bool PushChoicesToScript(int32_t state, CGameSprite& speaker, uint8_t flag, int32_t anonymous, int32_t nonCreature);
    // The state's text, then its replies in three passes: the bit-5 replies, the links (one
    // link hides every reply), the numbered replies; "NO VALID REPLIES OR LINKS" when nothing
    // qualifies.
    void BuildReplyList(CDialogueState& state, CGameSprite& speaker, uint32_t nameColour, int32_t anonymous,
                        const CResourceName& resourceName, int32_t viewX, int32_t viewY,
                        const CTextString& nameOverride);
    // Once a frame while the conversation runs.
    void Update();
    // Compiles a pending condition first; a transition without a condition holds.
    bool CheckReplyCondition(CDialogueTransition& transition, CGameEntity& speaker);
    // The reply's actions and journal entry; null when it ends the conversation.
    std::unique_ptr<CDialogueContinuation> ExecuteReplyActions(CDialogueTransition& transition, CGameEntity& speaker);
    void ExecuteActionsNow(CDialogueTransition& transition, CGameEntity& speaker);
    // Hands the conversation to the next dialogue's owner; false when nobody owns it.
    bool ContinueTo(const CResourceName& nextDialogue, int32_t nextState, CGameEntity& speaker);
    void ShowChosenReply(CDialogueState& state, int32_t reply, uint32_t colour, const CTextString& initiatorName);
    void AddParticipant(int32_t id);
    bool IsParticipant(int32_t id) const;
    void ReleaseParticipants();
    void NotifyEnd();
    // The states whose starting condition holds for the creature, in trigger order; the index-th
    // (negative: a random one; modulo their count) gives its text and its first transition's
    // journal entry, and the index advances. False when none holds.
    bool PickRandomState(const CResourceName& name, CGameSprite& creature, int32_t& index, CTextString& text);

    int GetStateCount() const { return m_states.GetSize(); }
    CDialogueState* GetState(int index) const;
    CDialogueState* GetStateInTriggerOrder(int index) const;

    // ---- fields, in the order of the design ----
    CResourceName m_resRef;
    CPointerArray m_states;           // CDialogueState, owned, in file order
    CPointerArray m_statesByTrigger;  // the same states by trigger index (unsigned), file order kept
    int32_t m_nInitiatorId = -1;
    int32_t m_nSpeakerId = -1;
    int32_t m_nCurrentState = 0;
    int32_t m_bWaiting = 0;
    // -1 none yet, -2 end, else the transition index within the current state.
    int32_t m_nChosenReply = kNoReply;
    uint32_t m_nInitiatorNameColour = 0;
    CTextString m_sInitiatorName;
    int32_t m_nIdleCountdown = kIdleFrames;
    int32_t m_nIdleFrameCounter = 0;
    uint32_t m_nHeaderFlags = 0;
    int32_t m_bStartVoice = 0;
    int32_t m_bNonCreatureSpeaker = 0;
    CResourceName m_itemName;
    int32_t m_bAnonymous = 0;
    CPosition m_ptView{-1, -1};
    CPointerList m_lstParticipants{10};  // ids
    CTextString m_sSpeakerNameOverride;

private:
    // Hands the message to the router, local only while the conversation does not pause the game.
    static void Send(CEngineMessage* message);
    // The starting condition's text compiled with the game's compiler into the state; errors are
    // shown under the dialogue's name.
    void CompileStartingCondition(CDialogueState& state, const CTextString& text, const CResourceName& name);
    // Texts compiled at load (keepTexts clear), their errors shown under the label.
    void CompileTransitionTexts(CDialogueTransition& transition);
    void ReadInitiator(const CGameSprite& initiator);
};

// The header flags of the named dialogue resource, 0 when it is missing or has none.
uint32_t GetDialogueFlags(const CResourceName& name);
