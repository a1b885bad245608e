// Where the addressed creature is owned, a conversation another machine asked for is opened.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "messages/display/message_start_dialog.h"
#include "messages/message_router.h"
#include "screens/world/screen_world.h"

void CMessageStartDialog::Run() {
    CGameSprite* initiator = FindCreatureById(m_nInitiatorId);
    CGameSprite* addressed = FindCreatureById(m_targetId);
    // Only the machine that owns the addressed creature opens the conversation.
    if (initiator == nullptr || addressed == nullptr || !addressed->IsOwnedLocally()) return;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // The initiator's own dialogue is the one that runs, whatever name travelled.
    // A request never breaks into a conversation that shows.
    const bool started = world != nullptr && !world->m_bConversationShown && world->StartDialog(*addressed, *initiator, false, false, initiator->m_dialog, 0, -1, 0, 0,
                                                                CResourceName(), CTextString());
    SendToRouter(new CMessageStartDialogReply(started ? 1 : 0, m_targetId, m_nInitiatorId));
}
