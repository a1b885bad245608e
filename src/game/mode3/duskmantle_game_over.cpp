// The end of the game, as the leader's global variable "Game_Over" tells it.
#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "media/sound/sound_mixer.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The mixer's song without an area, and the short fade to the game-over song.
constexpr int kGameOverMixerSong = 34;
constexpr int kGameOverFade = 5;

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
    // The value the set-variable message and the scripts write.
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
    // A value without a text changes neither the screen nor the song.
    const int32_t text = GameOverText(value);
    if (text == 0) return true;
    world->m_nDeathStrref = text;
    world->m_bGameOver = 1;
    if (area != nullptr) {
        area->m_nBattleTimer = 0;
        area->m_nSongType = CGameArea::kSongNone;
        area->PlaySong(CGameArea::kSongGameOver, kGameOverFade, 0);
    } else if (CSoundMixer* mixer = g_pVastelHollin->GetSoundMixer()) {
        mixer->StartSong(kGameOverMixerSong, kGameOverFade, true);
    }
    return true;
}
