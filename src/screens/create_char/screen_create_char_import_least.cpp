// The least the character import needs of the level-up's item strip and of party creation's
// import of a previous party.
#include "creature/game_sprite.h"
#include "game/previous_game_import.h"
#include "game/vel_game.h"
#include "core/app/vastel_hollin.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"

void CScreenCreateChar::StripItemsAndGold(CGameSprite& creature) { creature.m_storedStats.m_nGold = 0; }

void CScreenCreateParty::ImportPreviousParty(CPreviousGameImport& gameFile) {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    gameFile.ImportPreviousGameVariables(*game, false);
    for (int n = 0; n < int(gameFile.m_aPartyCharacters.size()); ++n) {
        const int32_t id = gameFile.ImportPreviousGameCharacter(n);
        if (id > 0) game->AddCharacterToParty(id, -1);
    }
}
