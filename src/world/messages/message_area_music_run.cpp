/*
 * Starts songs and fills song slots on an area, which each message finds its own way: through its
 * target object, by resource name, or as the game's current area.
 */
#include "messages/world/message_area_music.h"

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

void CMessagePlayBattleSong::Run() {
    CGameEntity* runner = FindObjectById(m_targetId);
    if (runner != nullptr && runner->m_pArea != nullptr) runner->m_pArea->PlaySong(3, 3, 0);
}

void CMessageSetAreaSong::Run() {
    CVelGame* game = Game();
    // A slot of 10 or more is dropped before the area is looked up.
    if (game == nullptr || m_nSlot > 9) return;
    if (CGameArea* area = game->GetAreaByResRef(CTextString(m_area.GetText()))) area->SetSong(m_nSlot, m_nValue);
}

void CMessagePlaySong::Run() {
    CVelGame* game = Game();
    if (CGameArea* area = game != nullptr ? game->GetCurrentArea() : nullptr)
        area->PlaySong(m_nKind, m_nTransition, 1);
}
