// What the cutscene and travel-destination messages do to the world screens where they arrive.
#include "messages/world/message_game_state.h"

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "ui/cursor/vel_cursor.h"
#include "world/area/game_area.h"

namespace {

// Works through the ids in layer 0 and halts each creature found: its path, any path search still
// going, and the animation's run mode.
void StopCreaturesOfArea(CGameArea& area) {
    CPointerList& list = area.m_lLayer[0];
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        // GetNext also moves p on, which is why the loop has no step of its own and the continue
        // below cannot stall it.
        auto* creature = CGameScriptedObject::AsCreature(FindObjectById(LayerId(list.GetNext(p))));
        if (creature == nullptr) continue;
        creature->ClearPath();
        creature->CancelPathSearch();
        if (creature->m_animation.m_pAnimation != nullptr) creature->m_animation.m_pAnimation->SetRunMode(0, 0);
    }
}

}  // namespace

// One message serves both directions: m_bEnter 0 leaves the cutscene and returns early, any other
// value enters it.
void CMessageCutsceneMode::Run() {
    CVelGame* game = Game();
    if (game == nullptr || g_pVastelHollin == nullptr) return;
    CScreenWorld* world = g_pVastelHollin->GetEngineWorld();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // True only with a network object, so the host test further down never goes through a null
    // pointer.
    const bool session = network != nullptr && network->IsSessionActive();
    const bool worldActive = world != nullptr && g_pVastelHollin->GetActiveEngine() == world;
    if (m_bEnter == 0) {
        if (game->m_nInterfaceState == CScreenWorld::kStateCutscene) {
            // The cursor state the cutscene took is given back, or the party would take no
            // order by a click after it.
            if (game->m_nState == 4) game->SetState(0, 0);
            // -1 stands unless engine mode 3 still shows a conversation; then the interface
            // returns to that conversation's state instead.
            int32_t state = -1;
            if (g_nEngineMode == 3 && world != nullptr && world->m_bConversationShown != 0)
                state = world->m_bDialogWillNotPause != 0 ? kStatePrivateConversation : kStateConversation;
            game->SetInterfaceFlags(state);
        }
        // From here on the leaving steps run even if the interface was not in the cutscene state.
        game->m_nCutsceneState = 0;
        if (world != nullptr) world->m_aCounters[CScreenWorld::kCutsceneEndCounter] = kLeaveCountdown;
        if (g_nEngineMode == 3 && world != nullptr) world->SuspendScrollLock(true);
        return;
    }
    // A client leaves the host's pause alone.
    if (world != nullptr && game->IsPaused() && (!session || network->IsHost())) world->TogglePauseGame(0, true, 0, true, 0);
    if (worldActive) world->ClosePanels();
    game->SetInterfaceFlags(CScreenWorld::kStateCutscene);
    game->m_nCutsceneState = 1;
    game->m_nCutsceneCountdown = kEnterCountdown;
    if (CVelCursor* cursor = g_pVastelHollin->GetCursor()) cursor->SetCursor(0, false, -1);
    // The leaving branch looks for this 4 and calls SetState(0, 0) only if it still stands.
    game->m_nState = 4;
    CGameArea* visible = game->GetVisibleArea();
    if (visible != nullptr) visible->m_nScrollDirection = 0;
    // Switching comes after the cutscene state is set, so the world screen is already in it when
    // selected.
    if (world != nullptr && !worldActive) g_pVastelHollin->SelectEngine(world);
    if (g_nEngineMode == 3) {
        if (world != nullptr) world->SuspendScrollLock(false);
        if (visible != nullptr) StopCreaturesOfArea(*visible);
    }
}

// Only stores the area and entrance on the world map screen; no travel starts here.
void CMessageSetTravelDestination::Run() {
    CScreenWorldMap* map = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorldMap() : nullptr;
    if (map == nullptr) return;
    map->m_forcedDestination = m_area;
    map->m_sForcedEntrance = m_sEntrance;
}
