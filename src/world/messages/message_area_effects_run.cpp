/*
 * Passes the message's table to ClearAir on the area it names; without a game or that area nothing
 * happens.
 */
#include "game/vel_game.h"
#include "messages/world/message_area_effects.h"
#include "world/area/game_area.h"
#include "core/app/vastel_hollin.h"

void CMessageRemoveAreaEffects::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (CGameArea* area = game->GetAreaByResRef(CTextString(m_area.GetText()))) area->ClearAir(m_table);
}
