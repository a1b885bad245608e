#include "screens/front_end/screen_multi_player.h"

#include "net/multiplayer_network.h"

CScreenMultiPlayer::CScreenMultiPlayer() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMultiPlayer::~CScreenMultiPlayer() = default;

void CScreenMultiPlayer::Logout() {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return;
    if (network->IsHost()) network->ResetAllQueues();
    network->Disconnect(true);
}
