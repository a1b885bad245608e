// What the game-state, area-state and party messages do where they arrive.
#include "messages/world/message_game_state.h"
#include "messages/world/message_add_party_gold.h"

#include <memory>
#include <string>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "script/compiled_script.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// Applies received messages to the local game. The Run methods look up their subject (the game, an
// area, an object by id, a table slot) and return without effect when it is absent, so a message
// that arrives late or names something unknown changes nothing. Nothing is reported back to the
// sender. Script, variable and area changes are written straight into the objects found. The
// helper here is true only in an active session hosted elsewhere, and it keeps such a client from
// saving.
bool IsSessionClient() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && !network->IsHost();
}


}  // namespace

// The active area wins and the visible one is the fallback, so the result can still be null if
// neither exists; CMessageSetAreaScript checks for that.
CGameArea* CVelGame::GetCurrentArea() const { return m_pActiveArea != nullptr ? m_pActiveArea : GetVisibleArea(); }

void CMessageSaveGame::Run() {
    CVelGame* game = Game();
    if (game == nullptr || IsSessionClient() || game->m_ruleTables == nullptr) return;
    // While no save names are counted, kRowsBeforeTables serves as the limit, so a zero count does
    // not reject every row.
    const int rows = g_nSaveNameCount > 0 ? g_nSaveNameCount : kRowsBeforeTables;
    if (m_nRow >= rows) return;
    game->GetRuleTableText(game->m_sSaveName, m_nRow, 1);
    game->SaveGame(true, false, true, false);
}

void CMessageSetVariableRecord::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CGameEntity* target = FindObjectById(m_targetId);
    CVariableHash* table = nullptr;
    if (m_sScope == "GLOBAL") {
        table = game->m_globalVariables.get();
    } else if (m_sScope == "LOCALS") {
        // The cast gives null for a missing target as well as for an object that is no creature,
        // so one test covers both.
        auto* creature = dynamic_cast<CGameSprite*>(target);
        if (creature == nullptr) return;
        table = creature->m_localVariables.get();
    } else {
        // Any scope other than the two above is taken as an area's resource name; MYAREA is first
        // replaced by the name of the target's own area. An unknown area leaves the table null.
        CTextString areaName = m_sScope;
        if (m_sScope == "MYAREA") {
            if (target == nullptr || target->m_pArea == nullptr) return;
            areaName = target->m_pArea->m_resName.GetText();
        }
        if (CGameArea* area = game->GetAreaByResRef(areaName)) table = &area->m_cVariables;
    }
    if (table == nullptr) return;
    // The carried record whole, its name included.
    if (CVariableRecord* record = table->Find(m_record.GetName())) {
        *record = m_record;
        return;
    }
    CVariableRecord copy = m_record;
    table->Add(copy);
}

void CMessageStorePartyLocations::Run() {
    if (CVelGame* game = Game()) game->SetPartyLocations(m_bSecondList != 0, m_records);
}

void CMessageLoadWorldMap::Run() {
    if (CVelGame* game = Game()) game->m_worldMap.Read(m_name);
}

void CMessageStartCampaign::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const CTextString name = m_name.GetText();
    game->SetCampaign(name);
    game->StartNewGameWorld(name);
}

void CMessageSetWorldMapAreaFlags::Run() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const int index = game->m_worldMap.FindAreaIndex(0, m_area);
    CTravelMap::SArea* entry = index < 0 ? nullptr : game->m_worldMap.GetAreaEntry(0, index);
    if (entry == nullptr) return;
    // With flags 5 and mask 4, setting keeps 5 and clearing gives 1; bits outside the mask keep
    // their value.
    entry->SetFlags(m_bSet != 0 ? entry->Flags() | m_nMask : entry->Flags() & ~m_nMask);
}

void CMessageDeleteGameTableEntry::Run() {
    CVelGame* game = Game();
    // The index comes from a peer: anything outside the table is dropped before it is used.
    if (game == nullptr || m_nIndex < 0 || m_nIndex >= CVelGame::kOwnedObjectSlots) return;
    // A reference to the slot, so the null below lands in the table itself and a repeated message
    // deletes null, which does nothing.
    CObjectBase*& entry = game->m_apOwnedObjects[m_nIndex];
    delete entry;
    entry = nullptr;
}

// Selector 0 writes the second value and any other number writes the first.
void CMessageSetAreaValue::Run() {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetAreaByResRef(m_area.GetText()) : nullptr;
    if (area == nullptr) return;
    (m_nWhich == 0 ? area->m_nSecondValue : area->m_nFirstValue) = m_nValue;
}

void CMessageExploreArea::Run() {
    CVelGame* game = Game();
    if (game == nullptr || !m_area.IsSet()) return;
    if (CGameArea* area = game->GetAreaByResRef(m_area.GetText())) area->m_cSightMap.ExploreAll();
}

void CMessageSetAreaScript::Run() {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetCurrentArea() : nullptr;
    CGameScriptedObject* runner = area != nullptr ? FindScriptedObjectById(area->m_iAreaScript) : nullptr;
    if (runner == nullptr) return;
    // A name without a resource installs an empty script.
    auto script = std::make_unique<CCompiledScript>();
    script->m_resourceName = m_script;
    script->Read(m_script, true);
    // The script is read before it is moved into the slot, so the runner never holds a half-loaded
    // one.
    runner->m_scripts[PositionOfKind(m_nKind)] = std::move(script);
}

void CMessageLeaveParty::Run() {
    if (auto* creature = dynamic_cast<CGameSprite*>(FindObjectById(m_targetId))) creature->LeaveParty();
}
