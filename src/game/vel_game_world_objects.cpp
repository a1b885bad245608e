// What doors, containers and regions ask of the game: the party's items and orders.
#include <algorithm>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/world/message_door.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "creature/state/creature_inventory.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "script/object_specifier.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/ground_pile_record.h"

namespace {

// The ground pile lying under the point, asked of no pointer: the area's own look-up answers only
// for a selected party member and passes over a pile emptied earlier, so a second ask (in the same
// frame, from a script, with nothing selected) would build another pile at one place.
int32_t GroundPileUnder(CGameArea& area, const CPosition& point) {
    // Both the layer and its list of pending additions are searched, so a pile that has not
    // reached the layer yet is found too. Each list is walked from its tail.
    for (CPointerList* list : {&area.m_lLayer[1], &area.m_lPendingAdd[1]})
        for (CPointerList::Position p = list->GetTailPosition(); p;) {
            const int32_t id = LayerId(list->GetPrev(p));
            CGameEntity* object = FindObjectById(id);
            if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) continue;
            const auto* pile = static_cast<const CGameContainer*>(object);
            const CRectangle& box = pile->m_rBox;
            // The right and bottom edges lie outside the box, so a box from 96 to 113 holds x 96
            // to 112. Piles marked for removal or disabled do not count, which lets a new one be
            // made in their place.
            if (pile->m_nContainerType == CGameContainer::kTypePile && !pile->m_bRemove &&
                (pile->m_dwFlags & CGameContainer::kFlagDisabled) == 0 && point.x >= box.left && point.x < box.right &&
                point.y >= box.top && point.y < box.bottom)
                return id;
        }
    return -1;
}

}  // namespace

// Looks in each member's own slots first and then inside the bags carried there, stopping at the
// first find.
bool CVelGame::PartyHasItem(const CResourceName& item) {
    for (int i = 0; i < m_nCharacterCount; ++i) {
        // A list entry that names no object ends the walk: the members after it are not asked.
        const CGameSprite* member = FindCreatureById(GetCharacterListId(i));
        if (member == nullptr) return false;
        if (member->FindItemSlotByResRef(item, 0, false, false) >= 0) return true;
        for (int slot = 0; slot < member->m_inventory.GetSlotCount(); ++slot) {
            const CItemInstance* bag = member->m_inventory[slot].get();
            // A bag's contents are kept in a store under the bag's own resource name, so the count
            // is asked of that store and not of the creature.
            if (bag != nullptr && bag->GetItemType() == CCreatureInventory::kItemTypeBag &&
                CountItemsInStore(bag->GetResRef(), item, false) >= 1)
                return true;
        }
    }
    return false;
}

// The first member in party order who has the item, in a slot or in a bag, settles the whole
// request; the charges are not spread over several members. An empty place is skipped, but an id
// that names no creature ends the search with false.
bool CVelGame::ConsumePartyItemCharges(const CResourceName& item, int count, int usage, int32_t sourceId) {
    for (int32_t id : m_aPartyIds) {
        if (id == -1) continue;
        CGameSprite* member = FindCreatureById(id);
        if (member == nullptr) return false;
        const int slot = member->FindItemSlotByResRef(item, 0, false, false);
        if (slot >= 0) {
            // Only the slot case goes through the router, with slot, count and usage narrowed to
            // 16 bits. The true that follows says the message was handed over.
            SendToRouter(new CMessageSetItemCharges(int16_t(slot), int16_t(count), int16_t(usage), sourceId, id));
            return true;
        }
        if (member->ConsumeItemChargesInBags(item, count, usage)) return true;
    }
    return false;
}

// Gives every party member found the same action, except that the first one may get an action of
// its own. The result is 1 even when no member was found.
int CVelGame::OrderPartyToMoveTo(const CScriptAction& action, bool clearFirst, const CScriptAction* first) {
    bool isFirst = true;
    for (int32_t id : m_aPartyIds) {
        CGameSprite* member = FindCreatureById(id);
        if (member == nullptr) continue;
        if (clearFirst) {
            // The current action and the queue are emptied before the new action is sent; clearing
            // afterwards could wipe out the order just given.
            member->SetCurrentAction(CScriptAction());
            member->ClearActionQueue(true);
            member->m_interruptPending = 1;
        }
        member->m_targetId = -1;
        const CScriptAction& given = isFirst && first != nullptr ? *first : action;
        SendToRouter(new CMessageInsertAction(given, member->m_id, member->m_id));
        member->m_bOrdered = 1;
        // Changed only after a member has been served, so empty places ahead of the first member
        // do not use up its special action.
        isFirst = false;
    }
    return 1;
}

void CVelGame::SetPartyTravelRegion(int32_t regionId) {
    for (int32_t id : m_aPartyIds)
        if (CGameSprite* member = FindCreatureById(id)) member->m_nTravelRegionId = regionId;
}

// Takes a snapshot of the ids whose position lies in the view at this moment. Objects that move in
// or out later change nothing until the next call. The old list is dropped first, so it stays
// empty when no area is visible.
void CVelGame::HighlightObjectsInView() {
    m_highlightedInView.clear();
    const CGameArea* area = GetVisibleArea();
    if (area == nullptr) return;
    const CRectangle& view = area->m_cViewport.m_rView;
    for (int layer = 0; layer < 3; ++layer) {
        const CPointerList& list = area->m_lLayer[layer];
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
            const int32_t id = LayerId(list.GetNext(p));
            const CGameEntity* object = FindObjectById(id);
            // The object's position point decides, not its outline: a large object whose point is
            // off screen is left out.
            if (object != nullptr && view.PtInRect(object->m_pos.x, object->m_pos.y)) m_highlightedInView.push_back(id);
        }
    }
}

bool CVelGame::IsHighlightedInView(int32_t id) const {
    return std::find(m_highlightedInView.begin(), m_highlightedInView.end(), id) != m_highlightedInView.end();
}

int32_t CVelGame::GetOrCreateGroundPile(int32_t objectId) {
    // Any object in an area has a ground beside it: a chest or a door as well as a creature.
    const CGameEntity* object = FindObjectById(objectId);
    if (object == nullptr) return -1;
    // An object that stands in no area passes a null area on, and the overload answers -1.
    return GetOrCreateGroundPile(object->m_pArea, object->m_pos);
}

// Returns the id of the pile at the point, building one only after both look-ups have found
// nothing; -1 means no area or no pile made.
int32_t CVelGame::GetOrCreateGroundPile(CGameArea* area, const CPosition& point) {
    if (area == nullptr) return -1;
    if (const int32_t existing = area->GetContainerAt(point); existing != -1) return existing;
    if (const int32_t lying = GroundPileUnder(*area, point); lying != -1) return lying;
    // The ground is divided into cells of 16 by 12, and the pile sits at the middle of its cell,
    // so nearby points share one pile. Point (100, 50) gives 100 - 4 + 8 = 104 and 50 - 2 + 6 =
    // 54. Outside mode 3 its box then runs from (96, 48) to (113, 61), which contains the point
    // asked for.
    const int32_t x = point.x - point.x % 16 + 8;
    const int32_t y = point.y - point.y % 12 + 6;
    // Mode 3's piles cover a cell on every side, the others' half a cell.
    const CRectangle box = g_nEngineMode == 3 ? CRectangle{x - 16, y - 12, x + 17, y + 13}
                                              : CRectangle{x - 8, y - 6, x + 9, y + 7};
    const CGameContainer* pile = CGameContainer::CreatePile(area, box);
    return pile != nullptr ? pile->m_id : -1;
}

// Hands the waiting piles to the area they are meant for. Another area leaves them waiting, so
// this can be called for each area that comes up.
void CVelGame::PlacePendingGroundPiles(CGameArea& area) {
    if (m_lstDropPiles.IsEmpty() || !(CResourceName(m_sDropPileArea) == area.m_resName)) return;
    std::vector<std::unique_ptr<CGroundPileRecord>> piles;
    // Each record passes from the list to a unique_ptr, which is its sole owner from then on. The
    // cast goes through CObjectBase first, so records must have been put in the list as pointers
    // to that base.
    while (!m_lstDropPiles.IsEmpty())
        piles.emplace_back(static_cast<CGroundPileRecord*>(static_cast<CObjectBase*>(m_lstDropPiles.RemoveHead())));
    // Copied before the pending state is cleared, as the point belongs to that state.
    const CPosition point{m_nDropPileX, m_nDropPileY};
    ClearPendingGroundPiles();
    area.ReceiveGroundPiles(std::move(piles), point);
}

// 0xFFFF marks an id that names no object or one that is no container.
uint16_t CVelGame::GetContainerTypeById(int32_t id) const {
    const CGameEntity* object = FindObjectById(id);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer) return 0xFFFF;
    return static_cast<const CGameContainer*>(object)->m_nContainerType;
}

// Takes over the item and puts it on the ground beside the creature. If no pile can be had, the
// item is kept in m_stowedItems instead of being destroyed with the pointer.
void CVelGame::StowItem(std::unique_ptr<CItemInstance> item, int32_t creatureId) {
    if (!item) return;
    CGameEntity* pile = FindObjectById(GetOrCreateGroundPile(creatureId));
    if (pile != nullptr && pile->GetObjectType() == ObjectKind::kContainer) {
        auto* container = static_cast<CGameContainer*>(pile);
        // The index equals the number of items, the first place past those already there.
        container->SetItem(int(container->m_items.size()), std::move(item));
        return;
    }
    m_stowedItems.push_back(std::move(item));
}

// The area is filled in even when the search fails, while the point is written only on success, so
// callers must go by the result.
bool CVelGame::FindVisibleObjectPoint(const char* name, CGameArea*& area, CPosition& point) const {
    area = GetVisibleArea();
    if (area == nullptr || name == nullptr || name[0] == '\0') return false;
    // The name is looked up from the viewpoint of the area's own script object; without one there
    // is nobody to search for and the call fails.
    auto* viewer = dynamic_cast<CGameScriptedObject*>(FindObjectById(area->m_iAreaScript));
    if (viewer == nullptr) return false;
    CObjectSpecifier named;
    named.m_name = CTextString(name);
    const CGameEntity* found = named.FindNearestMatch(*viewer, false, true);
    if (found == nullptr) return false;
    if (const auto* container = dynamic_cast<const CGameContainer*>(found)) {
        const CRectangle box = container->GetBoundingRect();
        // A container is pointed at by the middle of its box, not by its position: edges 100 and
        // 117 give 108.
        point = CPosition{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    } else {
        point = found->m_pos;
    }
    return true;
}
