/*
 * Moves creatures between areas through a list of owned entries that name the creature by id and
 * the area by resource name. Update counts delays down and either lets a creature enter or hands
 * its entry to the game's m_transferWaiting queue, from which DeliverToArea can serve it once
 * given the area. FlushToEffects turns entries into effects without consuming them, and
 * ClearTransferFlags takes back the flag it sets. Creatures are looked up by id at each use, so an
 * entry may outlive its creature.
 */
#include "world/area/area_transfer_queue.h"

#include <memory>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"

namespace {

// An entry whose creature can no longer be found is dropped.
void Enter(const CAreaTransferEntry& entry, CGameArea& area) {
    if (CGameSprite* creature = FindCreatureById(entry.m_nCreatureId))
        creature->EnterArea(&area, entry.m_destination, int16_t(entry.m_nFacing));
}

// The position moves on before the visit, but a visit must still leave the list alone, since the
// next node is already held.
template <typename TVisit>
void ForEachEntry(const CPointerList& entries, TVisit visit) {
    for (CPointerList::Position p = entries.GetHeadPosition(); p != nullptr;)
        visit(*static_cast<CAreaTransferEntry*>(entries.GetNext(p)));
}

}  // namespace

CAreaTransferQueue::~CAreaTransferQueue() { m_entries.DeleteAllObjects(); }

// The entry must not be in this queue already: the loop would delete it and then append the dead
// pointer.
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
        // A delay of 3 becomes 2, then 1, and the third call goes on to the entry; delays of 1 and
        // 0 both go on at the first call.
        if (entry->m_nDelay > 0 && --entry->m_nDelay > 0) continue;
        m_entries.RemoveAt(at);
        CGameArea* area = game != nullptr ? game->GetAreaByResRef(CTextString(std::string(entry->m_area.View()).c_str()))
                                          : nullptr;
        if (area == nullptr && game != nullptr) {
            // The delay is 0 or negative here; FlushToEffects would copy a negative one into the
            // effect.
            entry->m_nDelay = 0;
            game->m_transferWaiting.Add(entry);
            continue;
        }
        if (area != nullptr) Enter(*entry, *area);
        delete entry;
    }
}

void CAreaTransferQueue::DeliverToArea(CGameArea& area) {
    for (CPointerList::Position p = m_entries.GetHeadPosition(); p != nullptr;) {
        CPointerList::Position at = p;
        auto* entry = static_cast<CAreaTransferEntry*>(m_entries.GetNext(p));
        if (entry->m_area != area.m_resName) continue;
        CGameSprite* creature = FindCreatureById(entry->m_nCreatureId);
        if (creature == nullptr) continue;
        m_entries.RemoveAt(at);
        // Holds the entry until EnterArea has returned, as its destination is still being read.
        std::unique_ptr<CAreaTransferEntry> owned(entry);
        creature->EnterArea(&area, owned->m_destination, int16_t(owned->m_nFacing));
    }
}

void CAreaTransferQueue::FlushToEffects(CGameArea& area) {
    CEffectBlock record;
    InitEffectRecord(record, kMoveToAreaOpcode);
    record.m_nTiming = 1;
    // The moves given in this call: one creature is never sent twice the same way.
    std::vector<const CAreaTransferEntry*> given;
    ForEachEntry(m_entries, [&](const CAreaTransferEntry& entry) {
        CGameSprite* creature = FindCreatureById(entry.m_nCreatureId);
        if (creature == nullptr) return;
        for (const CAreaTransferEntry* other : given)
            if (other->m_nCreatureId == entry.m_nCreatureId && other->m_area == entry.m_area &&
                !other->m_destination.DiffersXY(entry.m_destination.x, entry.m_destination.y) &&
                !other->m_from.DiffersXY(entry.m_from.x, entry.m_from.y))
                return;
        record.m_nParam1 = entry.m_nDelay;
        record.m_nParam2 = entry.m_nFacing;
        record.m_resource = entry.m_area;
        CActiveEffect* effect = CActiveEffect::Create(record, entry.m_destination, creature->m_id, entry.m_from, -1);
        if (effect == nullptr) return;
        // Listed only once its effect exists, so a failed creation does not block a later equal
        // entry. Facing and delay play no part in the comparison.
        given.push_back(&entry);
        creature->SetStoredFlags(creature->GetStoredFlags() | kTransferFlag);
        area.m_lTransferLeaving.AddTail(LayerEntry(creature->m_id));
        creature->AddEffect(effect, 1, 1, 0);
    });
}

// Must run while the entries are still queued, since they are the only way to the flagged
// creatures; the effects stay.
void CAreaTransferQueue::ClearTransferFlags() {
    ForEachEntry(m_entries, [](const CAreaTransferEntry& entry) {
        if (CGameSprite* creature = FindCreatureById(entry.m_nCreatureId))
            creature->SetStoredFlags(creature->GetStoredFlags() & ~kTransferFlag);
    });
}
