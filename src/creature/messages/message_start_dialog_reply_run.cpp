#include "creature/game_sprite.h"
#include "messages/display/message_start_dialog.h"

void CMessageStartDialogReply::Run() {
    CGameSprite* initiator = FindCreatureById(m_targetId);
    // Only an answer that was asked for: a peer cannot make a creature hand over unasked.
    if (initiator == nullptr || !initiator->IsOwnedLocally() ||
        initiator->m_nDialogueState != CGameSprite::kDialogueWaiting)
        return;
    initiator->m_nDialogueState = m_bStarted == 1 ? CGameSprite::kDialogueAccepted : CGameSprite::kDialogueRefused;
}
