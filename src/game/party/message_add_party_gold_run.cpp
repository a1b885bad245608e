/*
 * Applies a party gold change and a reputation change to the game, and does nothing when there is
 * no game. Mode 1 adds the signed amount to the gold; any other mode replaces the total with it.
 */
#include "messages/world/message_add_party_gold.h"

#include <cstdint>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"

void CMessageAddPartyGold::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (m_nMode != 1) {
        game->m_nPartyGold = m_nAmount;
        return;
    }
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (m_bFeedback && (network == nullptr || !network->IsSessionActive() || network->IsHost()))
        game->ShowFeedbackFlash(1, m_nAmount);
    // 100 gold and an amount of -250 sum to -150, which is stored as 0.
    const int64_t gold = int64_t(game->m_nPartyGold) + m_nAmount;
    // The sum of two 32-bit values is kept in 32 bits the way the stored field holds it.
    game->m_nPartyGold = gold < 0 ? 0 : int32_t(uint32_t(gold));
}

bool CMessageChangeReputation::s_bApplying = false;

void CMessageChangeReputation::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    // Stays true just while ChangeReputation runs.
    s_bApplying = true;
    game->ChangeReputation(m_nChange, false);
    s_bApplying = false;
}
