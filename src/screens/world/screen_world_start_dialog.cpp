// The world screen's start of a conversation, as far as doors and regions need it.
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/dialogue.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"

bool CScreenWorld::StartDialog(CGameSprite& speaker, CGameSprite& listener, const CResourceName& dialogue,
                               const CPosition& point, const CTextString& speakerName, int32_t nonCreature) {
    if (m_bConversationShown || !dialogue.IsSet()) return false;
    SetDialogueTokens(speaker);
    m_pConversation = &m_dialogue;
    m_dialogue.SetDialogue(dialogue, listener.m_id, speaker.m_id, nonCreature);
    if (m_dialogue.GetStateCount() == 0) {
        m_dialogue.SetDialogue(CResourceName(), -1, -1, 0);
        return false;
    }
    // The other machines go into conversation mode about the speaker (a conversation that does
    // not stop the world stays on this one); this machine controls it unless another player
    // controls the speaker.
    const bool skipNetwork = m_bDialogWillNotPause != 0;
    SendToRouter(new CMessageEnterDialogMode(speaker.m_id, speaker.m_id), skipNetwork);
    m_bInControlOfDialog = !IsApplicationSessionActive() || speaker.IsOwnedLocally() ? 1 : 0;
    if (!m_dialogue.PickStartState(speaker)) {
        // No state starts: the others leave conversation mode again.
        if (m_bInControlOfDialog) SendToRouter(new CMessageEndDialog(0), skipNetwork);
        m_bInControlOfDialog = 0;
        m_dialogue.SetDialogue(CResourceName(), -1, -1, 0);
        return false;
    }
    m_ptConversationStart = point;
    m_sConversationSpeakerName = speakerName;
    m_bConversationShown = 1;
    // The listener, whose dialogue it is, greets the speaker who opened the conversation; a door
    // or region that talks through the creature itself has no one to greet it.
    if (&speaker != &listener && g_nEngineMode != 3) speaker.PlayDialogueStartSound(listener);
    return true;
}
