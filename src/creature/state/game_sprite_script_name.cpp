// The creature's registration under its script name in the game's name table, through which
// scripts of every area find it by name.
#include <string_view>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_changes.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "resources/text/text_table.h"

namespace {

void RemoveGlobalEntry(CPointerList& list, int32_t id) {
    if (CPointerList::Position p = list.Find(IdToEntry(id))) list.RemoveAt(p);
}

}  // namespace

void CGameSprite::RegisterScriptName(int replace, bool announce) {
    CVelGame* game = Game();
    if (m_bGlobal != 0 || game == nullptr || game->m_namedCreatures == nullptr) return;
    m_bGlobal = 1;
    game->m_lstGlobalCreatures.AddTail(IdToEntry(m_id));
    const std::string_view name(m_scriptName.c_str(), size_t(m_scriptName.GetLength()));
    CVariableRecord* held = game->m_namedCreatures->Find(name);
    // A stored id that names no object any more is simply replaced: kept, the name would point at
    // nothing while this creature counts as registered, and no script would find it.
    if (held != nullptr && replace != 0) {
        if (CGameSprite* older = FindCreatureById(held->m_nValue); older != nullptr && older != this) {
            older->m_bGlobal = 0;
            RemoveGlobalEntry(game->m_lstGlobalCreatures, older->m_id);
            game->RemoveAlly(older->m_id);
            game->RemoveFamiliar(older->m_id);
        }
    }
    game->m_namedCreatures->SetInt(name, m_id);
    ReplaceLeadersPortraits(*game);
    // The owner tells the other players, whose copies register without taking the name away.
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (announce && network != nullptr && network->IsSessionActive() && IsOwnedLocally())
        SendToRouter(new CMessageRegisterScriptName(m_id, m_id));
}

// A stranger showing the party leader's face gets the "Portrait" table's replacement.
void CGameSprite::ReplaceLeadersPortraits(CVelGame& game) {
    if (IsDead() || (m_storedStats.m_nFlags & kFlagKeepsPortraits) != 0 || game.GetPortraitSlotOfId(m_id) >= 0 ||
        g_nEngineMode == 2)
        return;
    const CGameSprite* leader = FindCreatureById(game.GetLeaderId());
    if (leader == nullptr || leader == this) return;
    const CTextTable& table = game.GetRuleBook().m_tabPortrait;
    const auto replace = [&](CResourceName& mine, const CResourceName& theirs) {
        if (mine != theirs) return;
        mine = CResourceName(table.GetAt("REPLACEMENT", mine.GetText()));
    };
    replace(m_storedStats.m_resSmallPortrait, leader->m_storedStats.m_resSmallPortrait);
    replace(m_storedStats.m_resLargePortrait, leader->m_storedStats.m_resLargePortrait);
}
