#pragma once

#include <cstdint>

#include "screens/base/vastel_engine.h"

class CPreviousGameImport;

// The lobby of a network game, with its chat.
class CScreenMultiPlayer : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMultiPlayer();
    ~CScreenMultiPlayer() override;

    void UpdateChatViewed(int state) { m_nChatViewed = state; }
    // Leaves the network game: the host first drops every queued message.
    void Logout();
    // A previous game's whole party taken into the lobby (character generation's import): its
    // variables, every member that builds in the party with its slot's status taken (code 11,
    // forced), the gold, the reputation and the campaign's import mark.
    void ApplyImportedParty(CPreviousGameImport& previous);

    int m_nChatViewed = 0;
    // The lobby's view; the console's command opens view 2.
    int m_nView = 0;
    // The party was called back here from a running game.
    uint8_t m_bEnteredFromGame = 0;
};
