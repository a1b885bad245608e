#include "world/area/area_transfer_queue.h"

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

CAreaTransferQueue::~CAreaTransferQueue() { m_entries.DeleteAllObjects(); }

void CAreaTransferQueue::Add(CAreaTransferEntry* entry) {
    for (CPointerList::Position p = m_entries.GetHeadPosition(); p != nullptr;) {
        CPointerList::Position at = p;
        auto* old = static_cast<CAreaTransferEntry*>(m_entries.GetNext(p));
        if (old->m_nCreatureId != entry->m_nCreatureId) continue;
        m_entries.RemoveAt(at);
        delete old;
    }
    m_entries.AddTail(entry);
}

void CAreaTransferQueue::Update() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    for (CPointerList::Position p = m_entries.GetHeadPosition(); p != nullptr;) {
        CPointerList::Position at = p;
        auto* entry = static_cast<CAreaTransferEntry*>(m_entries.GetNext(p));
        if (entry->m_nCountdown > 0 && --entry->m_nCountdown > 0) continue;
        m_entries.RemoveAt(at);
        CGameArea* area = game != nullptr ? game->GetAreaByResRef(entry->m_area.GetText()) : nullptr;
        if (area == nullptr && game != nullptr) {
            game->m_transferWaiting.Add(entry);
            continue;
        }
        if (CGameEntity* creature = FindObjectById(entry->m_nCreatureId); creature != nullptr && area != nullptr) {
            if (creature->m_pArea != nullptr) creature->RemoveFromArea();
            creature->AddToArea(area, entry->m_destination, 0, 0);
        }
        delete entry;
    }
}
