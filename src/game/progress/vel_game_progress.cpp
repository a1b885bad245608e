// The party's stored locations, the named creatures' moves between areas and the average level:
// what the game-progress scripts ask of the game.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_move_to_area.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_game_state.h"
#include "core/app/vastel_hollin.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

// Records the party's places in portrait order, keeps them in the chosen list here and sends the
// same records out as a message. A portrait whose creature is not found adds no record.
void CVelGame::StorePartyLocations(bool second) {
    const CGameSprite* leader = FindCreatureById(GetLeaderId());
    std::vector<SPartyLocationRecord> records;
    std::optional<SPartyLocationRecord> reference;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        const CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        if (member == nullptr) continue;
        // A member in no area stands where the leader stands.
        const CGameSprite* placed = member->m_pArea != nullptr ? member : leader;
        // The area name stays unset when neither the member nor the leader stands in an area; the
        // point is then the leader's, or the member's own if there is no leader.
        SPartyLocationRecord record;
        if (placed != nullptr && placed->m_pArea != nullptr) record.m_area = placed->m_pArea->m_resName;
        const CPosition at = placed != nullptr ? placed->m_pos : member->m_pos;
        record.m_nX = uint16_t(at.x);
        record.m_nY = uint16_t(at.y);
        // Whoever stands in the first member's area comes back at the first member's point.
        if (reference && record.m_area == reference->m_area) {
            record.m_nX = reference->m_nX;
            record.m_nY = reference->m_nY;
        }
        records.push_back(record);
        if (!reference) reference = record;
    }
    // The local list must be filled before the message is built, because the move below empties
    // the vector.
    SetPartyLocations(second, records);
    if (g_pVastelHollin == nullptr) return;
    const int32_t leaderId = GetLeaderId();
    g_pVastelHollin->GetMessageRouter().SendMessage(
        new CMessageStorePartyLocations(second ? 1 : 0, std::move(records), leaderId, leaderId), false);
}

void CVelGame::SetPartyLocations(bool second, std::span<const SPartyLocationRecord> records) {
    CPointerList& list = second ? m_lstPartyLocations2 : m_lstPartyLocations;
    // The list owns its locations, so the old ones are deleted before the new set goes in. An
    // empty set leaves the list empty, which RestorePartyLocations answers with -2.
    list.DeleteAllObjects();
    for (const SPartyLocationRecord& record : records) {
        auto* location = new CStoredLocation;
        location->m_area = record.m_area;
        location->m_nX = record.m_nX;
        location->m_nY = record.m_nY;
        list.AddTail(location);
    }
}

// Tries to send the one creature to its own stored place first. If that gives -1 or -2, the whole
// party is sent instead and the list is used up. A successful single trip returns 0 and keeps the
// list for the others.
int16_t CVelGame::RestorePartyLocations(CGameSprite* creature, bool second) {
    CPointerList& list = second ? m_lstPartyLocations2 : m_lstPartyLocations;
    if (list.IsEmpty()) return -2;
    // The records pair with the portrait places in order; the first stands in past the last.
    std::vector<const CStoredLocation*> records;
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;)
        records.push_back(static_cast<const CStoredLocation*>(list.GetNext(p)));
    // Needs at least one record, which the empty check above ensures. With three records, places 0
    // to 2 get their own and place 3 gets record 0 again.
    const auto recordOf = [&records](int place) {
        return size_t(place) < records.size() ? records[size_t(place)] : records.front();
    };
    // Stays -1 for no creature, for one outside the party and for a record without an area, so
    // each of these leads to the party's trip.
    int16_t status = -1;
    const int place = creature != nullptr ? GetPortraitSlotOfId(creature->m_id) : -1;
    if (place >= 0) {
        const CStoredLocation* own = recordOf(place);
        if (own->m_area.IsSet())
            status = creature->TravelToArea(own->m_area.GetText(), own->m_nX, own->m_nY, creature->m_nFacing,
                                            CTextString(), 0);
    }
    if (status != -1 && status != -2) return 0;

    // One copy per portrait place, so index i below matches m_aPortraitIds[i] even where a member
    // is not found.
    std::vector<CStoredLocation> taken;
    for (int i = 0; i < m_nCharacterCount && i < kPortraitPlaces; ++i) taken.push_back(*recordOf(i));
    if (!taken.empty() && g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMultiplayerMessages().SendPacketXP(taken.front().m_nX, taken.front().m_nY, kPartyTravelPromptKind,
                                                               taken.front().m_area.GetText(), CTextString());
    for (size_t i = 0; i < taken.size(); ++i) {
        const CGameSprite* member = FindCreatureById(m_aPortraitIds[i]);
        if (member == nullptr) continue;
        const CScriptAction travel(CGameScriptedObject::kActionTravel, taken[i].m_area.GetText(), taken[i].m_nX,
                                   taken[i].m_nY, member->m_nFacing);
        SendToRouter(new CMessageQueueAction(travel, member->m_id, member->m_id));
    }
    // The trip consumes the locations; another restore from this list returns -2 until new ones
    // are stored.
    list.DeleteAllObjects();
    return status;
}

// Moves the global creatures whose stored area name is the source, leaving out party members. An
// empty source or destination does nothing.
void CVelGame::SendAreaCharactersTo(const CTextString& area, const CTextString& destination, const CPosition& point,
                                    int32_t value) {
    if (area.IsEmpty() || destination.IsEmpty()) return;
    const CResourceName source(area);
    const CResourceName target(destination);
    for (CPointerList::Position p = m_lstGlobalCreatures.GetHeadPosition(); p != nullptr;) {
        const CGameSprite* creature = FindCreatureById(EntryToId(m_lstGlobalCreatures.GetNext(p)));
        if (creature == nullptr || GetPortraitSlotOfId(creature->m_id) >= 0 || !(creature->m_globalAreaName == source))
            continue;
        // The point (0, 0) means no point was given: each creature then keeps its own coordinates
        // in the new area.
        const CPosition at = point.x == 0 && point.y == 0 ? creature->m_pos : point;
        SendToRouter(new CMessageMoveToArea(target, at, value, creature->m_id));
    }
}

// Takes the highest of each member's three levels and divides the sum with the fraction dropped: a
// 7/8 and a 5 give 13 / 2 = 6. Dead members count too, and a party with nobody found reads as 1.
int32_t CVelGame::GetAverageCharacterLevel() const {
    int32_t total = 0, count = 0;
    for (int i = 0; i < m_nCharacterCount && i < kPortraitPlaces; ++i) {
        const CGameSprite* character = FindCreatureById(m_aPortraitIds[i]);
        if (character == nullptr) continue;
        const CCreatureStats& stats = character->GetActiveStats();
        total += std::max({int32_t(stats.m_nLevel1), int32_t(stats.m_nLevel2), int32_t(stats.m_nLevel3)});
        ++count;
    }
    return count == 0 ? 1 : total / count;
}

// Only the flag is set; the three arguments play no part.
void CVelGame::TransferToExpansion(int32_t, int32_t, int32_t) {
    m_bExpansionActive = 1;
}
