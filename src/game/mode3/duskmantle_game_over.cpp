// The end of the game, as the leader's global variable "Game_Over" tells it.
#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/variable_hash.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_scripted_object.h"

namespace {

// The game-over texts by the variable's value; 0 where a value has none.
int32_t GameOverText(int32_t value) {
    switch (value) {
    case 1: return 0xF0072D;
    case 2: return 0xF0072E;
    case 3: return 0xF0072F;
    case 4: return 0xF00730;
    case 5: return 0xF00731;
    case 7: return 0xF00732;
    default: return 0;
    }
}

}  // namespace

bool CDuskmantle::CheckGameOver() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_globalVariables == nullptr || FindObjectById(game->GetLeaderId()) == nullptr)
        return false;
    const CVariableRecord* variable = game->m_globalVariables->Find("Game_Over");
    // The scripts' game variables keep their number in the value field.
    if (variable == nullptr || variable->m_nValue == 0) return false;
    const int32_t value = variable->m_nValue;
    CGameArea* area = game->GetVisibleArea();
    if (area != nullptr)
        if (CGameEntity* runner = FindObjectById(area->m_iAreaScript); runner != nullptr && runner->IsScripted())
            static_cast<CGameScriptedObject*>(runner)->ProcessScripts(true);
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    if (world == nullptr) return true;
    if (value == 6) {
        world->m_bGameOverSilent = 1;
        return true;
    }
    if (const int32_t text = GameOverText(value); text != 0) {
        world->m_nDeathStrref = text;
        world->m_bGameOver = 1;
    }
    return true;
}
