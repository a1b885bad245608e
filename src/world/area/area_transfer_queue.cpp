#include "world/area/area_transfer_queue.h"

#include <memory>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"

namespace {

// An entry whose creature can no longer be found is dropped.
void Enter(const CAreaTransferEntry& entry, CGameArea& area) {
    if (CGameSprite* creature = FindCreatureById(entry.m_nCreatureId))
        creature->EnterArea(&area, entry.m_destination, int16_t(entry.m_nFacing));
}

}  // namespace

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
        if (--entry->m_nDelay >= 1) continue;
        m_entries.RemoveAt(at);
        CGameArea* area = game != nullptr ? game->GetAreaByResRef(CTextString(std::string(entry->m_area.View()).c_str()))
                                          : nullptr;
        if (area == nullptr && game != nullptr) {
            entry->m_nDelay = 0;
            game->m_transferWaiting.Add(entry);
            continue;
        }
        if (area != nullptr) Enter(*entry, *area);
        delete entry;
    }
}

void CAreaTransferQueue::OnAreaLoaded(CGameArea& area) {
    for (CPointerList::Position p = m_entries.GetHeadPosition(); p != nullptr;) {
        CPointerList::Position at = p;
        auto* entry = static_cast<CAreaTransferEntry*>(m_entries.GetNext(p));
        if (entry->m_area != area.m_resName) continue;
        m_entries.RemoveAt(at);
        std::unique_ptr<CAreaTransferEntry> owned(entry);
        Enter(*owned, area);
    }
}
