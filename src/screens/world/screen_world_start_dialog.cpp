// The world screen's start of a conversation: who is told, who holds the conversation, the
// messages in their order and the panel.
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/dialogue/dialogue.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_private_dialog.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/area/game_area.h"

namespace {

// An object specifier's EA from here on is an enemy's.
constexpr uint8_t kHostileEA = 200;
constexpr uint8_t kHostileLine = 33;
constexpr uint32_t kMessageBoxLine = 64;
constexpr uint32_t kStateAsleep = 0x1;
// Looked up in the listener's stored flags only; the speaker's turn does not depend on it.
constexpr uint32_t kNoTurnFlag = 0x4000;

bool StartStoreScreenActive() {
    return g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineStore() != nullptr &&
           g_pVastelHollin->GetActiveEngine() == static_cast<CWarp*>(g_pVastelHollin->GetEngineStore());
}

// Without a network the id is 0, which the interface-flag message below then carries.
int32_t OwnPlayerId() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr ? network->m_nOwnPlayerId : 0;
}

// The creature turns to the point unless it already faces it.
void TurnTo(CGameSprite& creature, const CGameSprite& other) {
    if (creature.GetDirectionTo(other.m_pos) == creature.m_nFacing) return;
    SendToRouter(new CMessageFacePoint(other.m_pos, creature.m_id, creature.m_id));
}

}  // namespace

// Chooses the dialogue, tells the participants, switches the interface state, binds
// m_pConversation and only then looks for a start state. True means that a start state was found
// and the panel is shown. Many changes are made before that is known, so a false result does not
// mean that nothing happened.
bool CScreenWorld::StartDialog(CGameSprite& speaker, CGameSprite& listener, bool checkHostile, bool useSecondDialogue,
                               const CResourceName& dialogueName, int32_t startValue, int32_t object, int32_t value1,
                               int32_t value2, const CResourceName& name, const CTextString& text) {
    CVelGame* game = Game();
    if (game == nullptr) return false;
    m_nChosenReply = -1;
    // A conversation that gives way: its participants that stay out of the new one are told.
    if (game->m_nInterfaceState == kStateDialog || game->m_nInterfaceState == kStateDialogB) {
        if (m_pConversation != nullptr) {
            const int32_t oldListener = m_pConversation->m_nSpeakerId;
            const int32_t oldSpeaker = m_pConversation->m_nInitiatorId;
            for (const int32_t id : {oldListener, oldSpeaker})
                if (id != -1 && id != listener.m_id && id != speaker.m_id)
                    SendToRouter(new CMessageInterruptDialog(1, id, id));
        }
    }
    CGameArea* visible = game->GetVisibleArea();
    if (visible != nullptr) m_ptConversationStart = visible->m_cViewport.GetViewPosition();

    CResourceName dialogue = dialogueName;
    // A name passed in wins; otherwise the listener supplies one of its own two. If that is unset
    // as well the call ends here, with an earlier conversation's participants possibly already
    // interrupted.
    if (!dialogue.IsSet()) dialogue = useSecondDialogue ? listener.m_interactionDialog : listener.m_dialog;
    if (!dialogue.IsSet()) return false;

    // A dialogue that does not pause runs on this machine alone: its messages stay local.
    const bool willNotPause = (GetDialogueFlags(dialogue) & 0x7) != 0 && game->m_options.m_bForceDialogPause == 0;
    m_bDialogWillNotPause = willNotPause ? 1 : 0;
    SendToRouter(new CMessageSetPrivateDialog(m_bDialogWillNotPause, speaker.m_id, speaker.m_id));
    if (willNotPause && game->m_nInterfaceState == kStateCutscene)
        game->SetInterfaceFlags(kStateFree);

    SetDialogueTokens(speaker);
    m_bReplyStep = 0;

    CMultiplayerSettings& settings = game->m_multiplayerSettings;
    // Only a host takes the lock, and only for a dialogue that pauses. UpdateConversationHold
    // counts the frames in which the lock is held outside a dialogue state, so the count starts at
    // zero here.
    if (!willNotPause && IsApplicationSessionHost()) {
        settings.m_bDialogLock = 1;
        settings.m_nDialogLockFrames = 0;
        settings.m_nDialogLockHolder = speaker.m_ownerPlayerId;
    }

    // An enemy listener answers with a sound instead of a conversation, unless the second dialogue
    // is used or the caller waived the check. The lock may have been taken just above, so this
    // exit has to release it.
    if (!useSecondDialogue && checkHostile && listener.m_objectSpecifier.m_EA >= kHostileEA) {
        SendToRouter(new CMessagePlaySoundSetEntry(kHostileLine, 1, 1, -1, listener.m_id, listener.m_id), willNotPause);
        if (IsApplicationSessionHost()) settings.ReleaseDialogLock();
        return false;
    }

    SendToRouter(new CMessageEnterDialogMode(speaker.m_id, speaker.m_id), willNotPause);
    SendToRouter(new CMessageJumpToPoint(listener.m_pos, listener.m_id, listener.m_id));
    SendToRouter(new CMessageSetDialogHold(1, CMessageSetDialogHold::kSpeaker, listener.m_id, listener.m_id));
    SendToRouter(new CMessageJumpToPoint(speaker.m_pos, speaker.m_id, speaker.m_id));
    SendToRouter(new CMessageSetDialogHold(1, CMessageSetDialogHold::kInitiator, speaker.m_id, speaker.m_id));

    // Zero only in a session where another player owns the speaker. That machine looks on in
    // kStateDialog, while the one in control gets kStateDialogB.
    m_bInControlOfDialog = IsApplicationSessionActive() && speaker.m_ownerPlayerId != OwnPlayerId() ? 0 : 1;

    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetCursor() != nullptr)
        g_pVastelHollin->GetCursor()->SetCursor(0);
    game->m_nTempCursor = CVelGame::kTempCursorOwn;
    if (CGameArea* area = listener.m_pArea) area->m_nScrollDirection = 0;

    const int32_t state = m_bInControlOfDialog ? kStateDialogB : kStateDialog;
    game->SetInterfaceFlags(state);
    SendToRouter(new CMessageSetPlayerInterfaceFlags(OwnPlayerId(), state, speaker.m_id, speaker.m_id));

    // A pausing dialogue stops the clock. Otherwise a hidden interface is brought back and the
    // suspension counted: the first such conversation raises the count from 0 to 1, and another
    // one started while the count is still above zero raises it to 2, although the interface is no
    // longer hidden.
    if (!willNotPause) {
        game->m_worldTimer.StopTime();
        game->m_bPaused = 1;
    } else if (UIIsInterfaceHidden()) {
        ++m_nHideSuspendCount;
        UnhideInterface();
    } else if (m_nHideSuspendCount > 0) {
        ++m_nHideSuspendCount;
    }

    if (UIGetScriptTableLength("dialogTable") > 0 || g_nEngineMode != 3)
        AddMessageText(CTextString(), CTextString(), 0, 0, -1, 0, 0, 0, kMessageBoxLine, -1, 0, 0);
    AddMessageText(CTextString(), CTextString(), 0, 0, -1, 1, 0, 0, kMessageBoxLine, -1, 0, 0);

    SendToRouter(new CMessageBeginDialogue(dialogue, listener.m_id, speaker.m_id, speaker.m_id, object), willNotPause);

    // The listener's own conversation objects keep their compiled texts between conversations.
    const int32_t nonCreature = &speaker == &listener ? 1 : 0;
    // A dialogue of the listener's own uses one of its two conversation objects, and m_dialog is
    // compared first if both names are equal. Any other dialogue goes into the screen's single
    // m_dialogue, the only case in which the object, the two values and the name are stored.
    if (dialogue == listener.m_dialog || dialogue == listener.m_interactionDialog) {
        m_pConversation = dialogue == listener.m_dialog ? &listener.m_dialogue : &listener.m_dialogueReply;
        m_pConversation->SetDialogue(dialogue, speaker.m_id, listener.m_id, nonCreature);
        m_pConversation->AddParticipant(speaker.m_id);
        m_pConversation->AddParticipant(listener.m_id);
    } else {
        m_pConversation = &m_dialogue;
        m_dialogue.SetDialogue(dialogue, speaker.m_id, listener.m_id, nonCreature);
        m_nDialogObjectId = object;
        m_aDialogValues[0] = value1;
        m_aDialogValues[1] = value2;
        m_dialogName = name;
    }
    m_sConversationSpeakerName = text;
    m_nDialogStartValue = startValue;

    // Someone talking to itself has nobody to turn to. A sleeping participant stays as it lies
    // while the other may still turn.
    if (listener.m_id != speaker.m_id) {
        const uint32_t listenerState = listener.GetActiveStats().m_dwStateFlags;
        if (!(listenerState & kStateAsleep) && !(listener.GetStoredFlags() & kNoTurnFlag))
            TurnTo(listener, speaker);
        if (!(speaker.GetActiveStats().m_dwStateFlags & kStateAsleep)) TurnTo(speaker, listener);
    }

    if (visible != nullptr) {
        m_conversationArea = visible->m_resName;
    }
    game->m_nTempCursor = 0;

    if (StartStoreScreenActive()) return false;
    // The state count is tested first, so PickStartState is not asked of an empty dialogue. By now
    // the interface state and perhaps the clock have changed, which is why this exit goes through
    // EndDialog and not a plain return.
    if (m_pConversation->GetStateCount() == 0 || !m_pConversation->PickStartState(listener)) {
        EndDialog(false);
        return false;
    }
    if (&speaker != &listener && g_nEngineMode != 3) speaker.PlayDialogueStartSound(listener);
    // The listener's actions are dropped only now that the conversation is certain to begin.
    SendToRouter(new CMessageClearActionQueue(listener.m_id, listener.m_id));
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetActiveEngine() != this) g_pVastelHollin->SelectEngine(this);
    ShowDialoguePanel();
    return true;
}

// Clears away what may cover the dialogue panel, then swaps the action bar for it.
void CScreenWorld::ShowDialoguePanel() {
    if (m_bContainerPanelOpen) StopContainer();
    if (m_bCheatConsoleOpen) {
        // The action bar is put back before the console goes, so that the pop of WORLD_ACTIONBAR
        // below has the same menu to remove whether or not the console was open.
        UIPushMenu("WORLD_ACTIONBAR");
        UIPopMenu("cheatConsole");
        m_bCheatConsoleOpen = 0;
    }
    m_bConversationShown = 1;
    UIPopMenu("WORLD_ACTIONBAR");
    UIPushMenu("WORLD_DIALOG");
    // Zeroed so that a script call that fills in nothing leaves a starting height of 0.
    int32_t area[4] = {};
    UICallScriptRect("Velmora_GetArea", "worldDialogBackground", area);
    UISetScriptInt("startingDialogHeight", area[3]);
}
