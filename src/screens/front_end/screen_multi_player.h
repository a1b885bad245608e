#pragma once

#include <cstdint>

#include "screens/base/vastel_engine.h"

// The lobby of a network game, with its chat.
class CScreenMultiPlayer : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMultiPlayer();
    ~CScreenMultiPlayer() override;

    void UpdateChatViewed(int state) { m_nChatViewed = state; }
    // Leaves the network game: the host first drops every queued message.
    void Logout();

    int m_nChatViewed = 0;
    // The lobby's view; the console's command opens view 2.
    int m_nView = 0;
    // The party was called back here from a running game.
    uint8_t m_bEnteredFromGame = 0;
};
