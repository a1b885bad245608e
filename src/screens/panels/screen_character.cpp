#include "screens/panels/screen_character.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "ui/script_calls/ui_script_file.h"

CScreenCharacter::CScreenCharacter() { InitDefaultKeyBindings(m_keyTable.m_keys); }

CScreenCharacter::~CScreenCharacter() = default;

void CScreenCharacter::RefreshAttributes(int) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    CGameSprite* member = game != nullptr ? FindCreatureById(game->GetPartyId(m_nSelectedCharacter)) : nullptr;
    UISetScriptInt("currentID", member != nullptr ? member->m_id : -1);
    if (member == nullptr) return;
    member->BuildCharacterTable();
    // The sample's scripts need not define it.
    UIRunScriptText("updateAttrTable()", true);
}
