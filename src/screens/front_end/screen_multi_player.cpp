/*
 * Takes the network session down, and brings a previous game's party into the current game with
 * its multiplayer slots marked.
 */
#include "screens/front_end/screen_multi_player.h"

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/saves/previous_game_import.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"

CScreenMultiPlayer::CScreenMultiPlayer() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenMultiPlayer::~CScreenMultiPlayer() = default;

void CScreenMultiPlayer::Logout() {
    CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network == nullptr) return;
    // Asked before Disconnect, while the session still stands; a guest only disconnects.
    if (network->IsHost()) network->ResetAllQueues();
    network->Disconnect(true);
}

void CScreenMultiPlayer::ApplyImportedParty(CPreviousGameImport& previous) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    previous.ImportPreviousGameVariables(*game, g_nEngineMode != 1);
    // The callback gets the creature alone, so its slot is found by comparing ids; a creature in
    // no slot gets no status.
    previous.ImportParty(*game, [game](CGameSprite& creature) {
        for (int slot = 0; slot < CMultiplayerSettings::kSlots; ++slot)
            if (game->GetCharacterIdBySlot(slot) == creature.m_id)
                game->m_multiplayerSettings.SetCharacterStatus(slot, 11, true, true);
    });
    // Comes after the import, so the rebuild sees the members it added.
    game->RebuildPartySlots();
}
