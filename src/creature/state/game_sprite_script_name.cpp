// The creature's registration under its script name in the game's name table, through which
// scripts of every area find it by name.
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/variable_hash.h"

namespace {

void RemoveGlobalEntry(CPointerList& list, int32_t id) {
    if (CPointerList::Position p = list.Find(IdToEntry(id))) list.RemoveAt(p);
}

}  // namespace

void CGameSprite::RegisterScriptName(int replace) {
    CVelGame* game = Game();
    if (m_bGlobal != 0 || game == nullptr || game->m_namedCreatures == nullptr) return;
    m_bGlobal = 1;
    game->m_lstGlobalCreatures.AddTail(IdToEntry(m_id));
    const std::string_view name(m_scriptName.c_str(), size_t(m_scriptName.GetLength()));
    CVariableRecord* held = game->m_namedCreatures->Find(name);
    if (held != nullptr && replace != 0) {
        // The name keeps naming the vanished id.
        if (FindObjectById(held->m_nValue) == nullptr) return;
        if (CGameSprite* older = FindCreatureById(held->m_nValue); older != nullptr && older != this) {
            older->m_bGlobal = 0;
            RemoveGlobalEntry(game->m_lstGlobalCreatures, older->m_id);
            game->RemoveAlly(older->m_id);
            game->RemoveFamiliar(older->m_id);
        }
    }
    game->m_namedCreatures->SetInt(name, m_id);
}
