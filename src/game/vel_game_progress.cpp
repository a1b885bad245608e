// The party's stored locations, the named creatures' moves between areas and the average level:
// what the game-progress scripts ask of the game.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/world/message_game_state.h"
#include "core/app/vastel_hollin.h"
#include "resources/variable_hash.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"

// Keeps where the party stood so that it can come back, moves listed creatures between areas and
// works out an average level. StorePartyLocations builds a record for each member it finds, lets
// SetPartyLocations fill one of two lists with them, and sends the same records out as a message.
// ReturnPartyToStoredLocations later pairs that list with the party by position. The second flag
// picks the list, so storing and returning must use the same value.
void CVelGame::StorePartyLocations(bool second) {
    const CGameSprite* leader = FindCreatureById(GetLeaderId());
    std::vector<SPartyLocationRecord> records;
    std::optional<SPartyLocationRecord> reference;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        const CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        if (member == nullptr) continue;
        // A member in no area stands where the leader stands.
        const CGameSprite* placed = member->m_pArea != nullptr ? member : leader;
        SPartyLocationRecord record;
        if (placed != nullptr && placed->m_pArea != nullptr) record.m_area = placed->m_pArea->m_resName;
        const CPosition at = placed != nullptr ? placed->m_pos : member->m_pos;
        // Kept in 16 bits, so a coordinate has to lie within 0..65535 to come back unchanged.
        record.m_nX = uint16_t(at.x);
        record.m_nY = uint16_t(at.y);
        // Whoever stands in the first member's area comes back at the first member's point.
        if (reference && record.m_area == reference->m_area) {
            record.m_nX = reference->m_nX;
            record.m_nY = reference->m_nY;
        }
        records.push_back(record);
        // Set after the comparison, so it stays the first member found. If that one stands at
        // 100,200 and another in the same area at 500,600, both are stored at 100,200.
        if (!reference) reference = record;
    }
    // Has to copy the records before the message below takes them over by move.
    SetPartyLocations(second, records);
    if (g_pVastelHollin == nullptr) return;
    const int32_t leaderId = GetLeaderId();
    g_pVastelHollin->GetMessageRouter().SendMessage(
        new CMessageStorePartyLocations(second ? 1 : 0, std::move(records), leaderId, leaderId), false);
}

void CVelGame::SetPartyLocations(bool second, std::span<const SPartyLocationRecord> records) {
    CPointerList& list = second ? m_lstPartyLocations2 : m_lstPartyLocations;
    // The new records replace the old ones, so an empty span just clears the list.
    list.DeleteAllObjects();
    for (const SPartyLocationRecord& record : records) {
        auto* location = new CStoredLocation;
        location->m_area = record.m_area;
        location->m_nX = record.m_nX;
        location->m_nY = record.m_nY;
        list.AddTail(location);
    }
}

int16_t CVelGame::ReturnPartyToStoredLocations(bool second) {
    const CPointerList& list = second ? m_lstPartyLocations2 : m_lstPartyLocations;
    int slot = 0;
    // The slot counts up even where no member is found: a missing one uses up its location instead
    // of passing it to the next.
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr && slot < kPortraitPlaces; ++slot) {
        const auto* location = static_cast<const CStoredLocation*>(list.GetNext(p));
        CGameSprite* member = FindCreatureById(m_aPartyIds[slot]);
        if (member == nullptr) continue;
        const CPosition at{int32_t(location->m_nX), int32_t(location->m_nY)};
        if (member->m_pArea != nullptr && member->m_pArea->m_resName == location->m_area)
            member->JumpToPosition(at.x, at.y, 0, 0, 0);
        else
            member->MoveToArea(location->m_area.GetText(), at, -1, member->m_id, 0);
    }
    return -1;
}

void CVelGame::MoveNamedCreaturesToArea(const CTextString& from, const CTextString& to, const CPosition& point,
                                        int32_t actorId) {
    if (m_namedCreatures == nullptr) return;
    const CResourceName source(from);
    CTextString destination = to;
    destination.MakeUpper();
    for (int i = 0; i < m_namedCreatures->GetSlotCount(); ++i) {
        const CVariableRecord& record = m_namedCreatures->GetSlot(i);
        if (record.IsFree()) continue;
        CGameSprite* creature = FindCreatureById(record.m_nValue);
        if (creature == nullptr || creature->m_pArea == nullptr || !(creature->m_pArea->m_resName == source)) continue;
        // A point of 0,0 means none was given, and each creature keeps its own coordinates in the
        // new area.
        const CPosition at = point.x == 0 && point.y == 0 ? creature->m_pos : point;
        creature->MoveToArea(destination, at, -1, actorId, 0);
    }
}

int32_t CVelGame::GetAverageCharacterLevel() const {
    int32_t total = 0, count = 0;
    for (int i = 0; i < m_nCharacterCount && i < kPortraitPlaces; ++i) {
        const CGameSprite* character = FindCreatureById(m_aPortraitIds[i]);
        if (character == nullptr) continue;
        const CCreatureStats& stats = character->GetActiveStats();
        // The highest of the three levels counts, not their sum: 7, 8 and 1 add 8.
        total += std::max({int32_t(stats.m_nLevel1), int32_t(stats.m_nLevel2), int32_t(stats.m_nLevel3)});
        ++count;
    }
    // Rounds down: levels 8 and 5 give 13 / 2 = 6. With nobody found the answer is 1, which also
    // avoids a division by zero.
    return count == 0 ? 1 : total / count;
}
