#include "messages/world/message_area_music.h"

#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

void CMessagePlayBattleSong::Run() {
    CGameEntity* runner = FindObjectById(m_targetId);
    if (runner != nullptr && runner->m_pArea != nullptr) runner->m_pArea->PlaySong(3, 3, 0);
}
