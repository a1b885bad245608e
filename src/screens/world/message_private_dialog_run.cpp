// What the conversation's session flags do on the machines that watch it.
#include "messages/display/message_private_dialog.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"

void CMessageSetPrivateDialog::Run() {
    if (CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr)
        world->m_bDialogWillNotPause = m_bPrivate;
}

void CMessageSetPlayerInterfaceFlags::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // Outside a session the one entry is the local player's.
    int slot = 0;
    if (const CMultiplayerNetwork* network = GetApplicationNetwork(); network != nullptr && network->IsSessionActive())
        slot = network->GetSlotOfPlayer(m_nPlayerId, true);
    if (slot < 0 || slot >= 6) return;
    game->m_aPlayerModes[slot] = m_nState;
}
