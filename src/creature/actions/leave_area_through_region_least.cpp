// Action 93, the least of it: a travel region that leads onto the world map opens it for this
// machine's player, with the exit side the region lies on. Travel into another area stays with the
// region-travel code.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"
#include "world/velmora_game.h"

int16_t CGameSprite::LeaveAreaThroughRegion(CGameEntity*) {
    CGameEntity* object = FindObjectById(m_currentAction.m_parameter1);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kTrigger || m_pArea == nullptr) return -1;
    const auto* region = static_cast<const CGameTrigger*>(object);
    if (region->m_nKind != CGameTrigger::kKindTravel || (region->m_dwFlags & CGameTrigger::kFlagWorldMap) == 0) return -1;
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr || velmora::WorldMapScreenActive()) return -1;
    // The side of the area nearest the region: 0 north, 4 east, 8 south, 12 west.
    const int32_t width = m_pArea->m_cViewport.m_nAreaWidth, height = m_pArea->m_cViewport.m_nAreaHeight;
    const CRectangle& box = region->m_rBox;
    const int32_t distances[4] = {box.top, width - box.right, height - box.bottom, box.left};
    int side = 0;
    for (int i = 1; i < 4; ++i)
        if (distances[i] < distances[side]) side = i;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    world->OpenWorldMapForPlayer(network != nullptr ? network->m_nOwnPlayerId : 0, side * 4);
    return -1;
}
