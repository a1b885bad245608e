/*
 * Applies conversation messages to creatures and to the world screen's current conversation,
 * m_pConversation. Beginning a dialogue picks the CDialogue that pointer names; choices and
 * replies then work on it and are dropped while it is null. The other messages change one
 * creature, looked up by m_targetId, and do nothing if it is not found.
 */
#include "messages/display/message_dialogue.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue.h"
#include "game/dialogue/dialogue_state.h"
#include "game/object_id_table.h"
#include "messages/world/message_script_state.h"
#include "screens/world/screen_world.h"

void CMessageDialogChoices::Run() {
    CScreenWorld* world = EngineWorld();
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (world == nullptr || world->m_pConversation == nullptr || creature == nullptr) return;
    world->m_pConversation->PushChoicesToScript(m_nState, *creature, m_nFlag, m_nSecondValue, m_nFirstValue);
}

// m_pConversation ends up on the world's own m_dialogue or on one held inside the partner
// creature; in the second case it must not outlive that creature.
void CMessageBeginDialogue::Run() {
    CScreenWorld* world = EngineWorld();
    if (world == nullptr || m_targetId == -1 || m_nSecondId == -1) return;
    CGameEntity* target = FindObjectById(m_targetId);
    CGameEntity* second = FindObjectById(m_nSecondId);
    if (target == nullptr || second == nullptr) return;
    if (CGameSprite* partner = FindCreatureById(m_nSecondId)) {
        // Each remembers the other as the last one it talked to.
        const int slot = CMessageSetTriggerObject::SlotOfKind(kTalkedToKind);
        // The target can be an object without scripts, which has no such memory; the cast holds
        // only after this test.
        if (target->IsScripted())
            static_cast<CGameScriptedObject*>(target)->m_rememberedObjects[slot] = partner->GetObjectSpecifier();
        partner->m_rememberedObjects[slot] = target->GetObjectSpecifier();
        CDialogue* conversation = nullptr;
        // Mode 3 reloads the conversation already current. If there is none, control falls through
        // to the world's own dialogue at the end.
        if (g_nEngineMode == 3) {
            conversation = world->m_pConversation;
            if (conversation != nullptr) conversation->SetDialogue(m_dialogue, m_targetId, m_nSecondId, 0);
        } else if (m_dialogue == partner->m_dialog || m_dialogue == partner->m_interactionDialog) {
            // If both of the partner's resources have the same name, m_dialogue wins over
            // m_dialogueReply.
            conversation = m_dialogue == partner->m_dialog ? &partner->m_dialogue : &partner->m_dialogueReply;
            // A conversation already holding this resource is not set up again. A new one is given
            // the partner's id twice, and the real pair is filled in below.
            if (!(conversation->m_resRef == m_dialogue)) {
                conversation->SetDialogue(m_dialogue, m_nSecondId, m_nSecondId, 0);
                conversation->ReleaseParticipants();
            }
            world->m_pConversation = conversation;
        }
        if (conversation != nullptr) {
            conversation->m_nInitiatorId = m_targetId;
            conversation->m_nSpeakerId = m_nSecondId;
            conversation->AddParticipant(m_targetId);
            conversation->AddParticipant(m_nSecondId);
            return;
        }
    }
    // Reached when the second object is no creature, when the dialogue is neither of the partner's
    // own, or when mode 3 had no conversation.
    world->m_dialogue.SetDialogue(m_dialogue, m_targetId, m_nSecondId, 0);
    world->m_pConversation = &world->m_dialogue;
}

void CMessagePlaySoundSetEntry::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId))
        creature->PlaySoundSetEntry(m_nLine, m_nFirstFlag, m_nSecondFlag, m_nExtra);
}

void CMessageDialogueReply::Run() {
    CScreenWorld* world = EngineWorld();
    CDialogue* conversation = world != nullptr ? world->m_pConversation : nullptr;
    // States count from 0: with 5 of them, 4 is accepted and 5 is dropped.
    if (conversation == nullptr || m_nState < 0 || m_nState >= conversation->GetStateCount()) return;
    conversation->ShowChosenReply(*conversation->GetState(m_nState), m_nReply, m_nColour, m_sName);
}

void CMessageSetScriptHold::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->m_dialogueTimer = m_nValue;
}

void CMessageSetTalkWait::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    creature->m_nHoldCountdown = m_nValue;
    creature->m_nHoldObjectId = m_nObjectId;
}

void CMessageSetDialogHold::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    // Ends a countdown that CMessageSetTalkWait may have started before the new hold state is set.
    creature->m_nHoldCountdown = 0;
    creature->SetHoldState(m_bHeld, m_nValue);
}

void CMessageInterruptDialog::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->OnConversationInterrupted(m_bForced != 0);
}

void CMessageJumpToPoint::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    // The path and any running search belong to the old position, so both go before the jump.
    creature->ClearPath();
    creature->CancelPathSearch();
    // Only walking is ended; any other sequence carries on at the new place.
    if (creature->m_sequence == kSequenceWalk) creature->SetSequence(kSequenceReady);
    creature->JumpToPosition(m_point);
    // Only the machine that owns the creature marks it for an update.
    if (creature->IsOwnedLocally()) creature->m_bUpdatePending = 1;
}
