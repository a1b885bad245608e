#include "creature/game_sprite.h"
#include "messages/display/message_start_dialog.h"

void CMessageStartDialogReply::Run() {
    CGameSprite* initiator = FindCreatureById(m_targetId);
    if (initiator == nullptr) return;
    initiator->m_nDialogueState = m_bStarted == 1 ? CGameSprite::kDialogueAccepted : CGameSprite::kDialogueRefused;
}
