// Ground piles carried to another area by a script: written out as records, built again there or
// kept by the game until that area loads.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_container.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/ground_pile_record.h"

namespace {

// The ground piles of the back layer that hold at least one item, in list order.
std::vector<CGameContainer*> FilledGroundPiles(CPointerList& backLayer) {
    std::vector<CGameContainer*> piles;
    for (CPointerList::Position p = backLayer.GetHeadPosition(); p;) {
        CGameEntity* object = FindObjectById(LayerId(backLayer.GetNext(p)));
        if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) continue;
        auto* container = static_cast<CGameContainer*>(object);
        if (container->m_nContainerType == CGameContainer::kTypePile && container->CountItems() > 0)
            piles.push_back(container);
    }
    return piles;
}

CGameContainer* ContainerOfId(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == ObjectKind::kContainer ? static_cast<CGameContainer*>(object)
                                                                                : nullptr;
}

}  // namespace

void CGameArea::FlagGroundPiles() {
    for (CGameContainer* pile : FilledGroundPiles(m_lLayer[1])) pile->m_bPileMarked = 1;
}

void CGameArea::MoveGroundPilesTo(const CTextString& destination, const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    CGameArea* target = game->GetAreaByResRef(destination);
    game->ClearPendingGroundPiles();
    if (target == nullptr) {
        game->m_sDropPileArea = destination;
        game->m_sDropPileArea.MakeUpper();
        game->m_nDropPileX = point.x;
        game->m_nDropPileY = point.y;
    }
    // Written out before any is built, so that piles made in this area (the destination may be
    // this one) are not copied again.
    std::vector<std::unique_ptr<CGroundPileRecord>> records;
    std::vector<int32_t> sources;
    for (const CGameContainer* pile : FilledGroundPiles(m_lLayer[1])) {
        records.push_back(std::make_unique<CGroundPileRecord>(*pile));
        sources.push_back(pile->m_id);
    }
    if (target == nullptr) {
        for (std::unique_ptr<CGroundPileRecord>& record : records)
            game->m_lstDropPiles.AddTail(static_cast<CObjectBase*>(record.release()));
        return;
    }
    // Copied within this area, a source pile takes no copies: it would hold its own items twice,
    // and lose the others' when the piles copied out are removed.
    target->ReceiveGroundPiles(std::move(records), point, target == this ? sources : std::vector<int32_t>());
}

void CGameArea::RemoveLoadedGroundPiles() {
    for (CGameContainer* pile : FilledGroundPiles(m_lLayer[1])) pile->m_bRemove = 1;
}

void CGameArea::ReceiveGroundPiles(std::vector<std::unique_ptr<CGroundPileRecord>> piles, const CPosition& point,
                                   const std::vector<int32_t>& excluded) {
    const bool moved = point.DiffersXY(0, 0);
    int32_t receiver = -1;
    bool asked = false;
    for (std::unique_ptr<CGroundPileRecord>& pile : piles) {
        pile->m_record.SetRunFirst(CContainerRecord::kItems, 0);
        pile->m_record.SetRunFirst(CContainerRecord::kOutline, 0);
        int32_t into = -1;
        if (moved) {
            pile->MoveTo(point, m_cViewport.m_nAreaWidth, m_cViewport.m_nAreaHeight);
            if (!asked) {
                receiver = GetContainerAt(pile->Position());
                asked = true;
            }
            into = receiver;
        } else {
            into = GetContainerAt(pile->Position());
        }
        if (std::find(excluded.begin(), excluded.end(), into) != excluded.end()) into = -1;
        if (CGameContainer* existing = ContainerOfId(into)) {
            for (const CStoredItemRecord& stored : pile->m_items) {
                auto item = std::make_unique<CItemInstance>();
                item->ConstructFromRecord(stored.m_name, stored.m_nUsage[0], stored.m_nUsage[1], stored.m_nUsage[2],
                                          stored.m_nExpiry, stored.m_dwFlags);
                existing->AddItem(std::move(item), 1, CMessageSetContainerItem::kAppend, true);
            }
            continue;
        }
        const CGameContainer* made = CGameContainer::Create(this, pile->m_record, pile->m_vertices, pile->m_items);
        if (moved && made != nullptr) receiver = made->m_id;
    }
}
