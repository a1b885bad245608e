/*
 * Run takes the stored name out of the game's familiar list at the two stored indexes, and does
 * nothing while there is no application or no game to change.
 */
#include "messages/message_familiar_taken.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"

CMessageFamiliarTaken::CMessageFamiliarTaken(const CResourceName& name, uint8_t alignmentIndex, uint8_t levelIndex)
    : m_name(name), m_nAlignmentIndex(alignmentIndex), m_nLevelIndex(levelIndex) {
    m_nRoute = kRoute;
    m_nSubtype = kSubtype;
}

CMessageFamiliarTaken::~CMessageFamiliarTaken() = default;

void CMessageFamiliarTaken::Run() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr) game->RemoveFamiliarName(m_name, m_nAlignmentIndex, m_nLevelIndex);
}
