/*
 * Sends a creature to an area and point. Both are copied first, so that a familiar can be sent to
 * its leader instead while the message stays as it was.
 */
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_move_to_area.h"
#include "net/multiplayer_network.h"
#include "world/area/game_area.h"

void CMessageMoveToArea::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr) return;
    CVelGame* game = Game();
    CResourceName area = m_area;
    CPosition point = m_point;
    // A familiar never leaves its leader's side: it follows to the leader's area and place instead.
    if (game != nullptr && game->IsFamiliar(m_targetId)) {
        const CGameSprite* leader = FindCreatureById(game->GetLeaderId());
        // Only a different area redirects the familiar: with the leader in the wanted area, the
        // carried point stands.
        if (leader != nullptr && leader->m_pArea != nullptr && leader->m_pArea->m_resName != area) {
            area = leader->m_pArea->m_resName;
            point = leader->m_pos;
        }
    }
    if (object->GetObjectType() != ObjectKind::kCreature) return;
    auto* creature = static_cast<CGameSprite*>(object);
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // Done without a session only, and before the area change.
    if (game != nullptr && (network == nullptr || !network->IsSessionActive())) creature->ReplaceLeadersPortraits(*game);
    // Lifts any removal time set earlier, so that it does not take the creature away after the
    // move.
    creature->m_removalTime = CGameSprite::kNeverRemoved;
    creature->ChangeArea(area.GetText(), point);
    creature->m_bRefreshPending = 1;
}
