// The journey picked on the world map: route, time, encounters on the way, and the party moved
// into the area it ends in.
#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/world_map/travel_map.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/world/message_game_state.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

constexpr int32_t kTextEncounter = 0xF004C5;
// Directions count sixteenths of a turn, 22.5 degrees each, so the 0, 4, 8 and 12 used for the map
// edges lie a quarter turn apart.
constexpr int kFacings = 16;
constexpr int16_t kSessionFormation = 6;
constexpr int kEntryFacing = 8;
constexpr int kFeedbackTravel = 6;

CVelGame* TravelGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

// False for both arguments when no session is active, so InSessionAs(false) means "a client in a
// running session" and is not the opposite of InSessionAs(true).
bool InSessionAs(bool host) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost() == host;
}

// Gives a point in the middle of the cell rather than on its corner, so that placing and
// line-of-sight tests do not work on a cell border.
CPosition CellCentre(const CPosition& cell) {
    return CPosition{cell.x * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                     cell.y * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
}

// A member without an animation counts as needing a personal space of 1. The search uses the
// member's own walk terrain, so two members can get different cells for the same request.
CPosition NearestOpenCell(CGameArea& area, CGameSprite& member, const CPosition& cell) {
    CCreatureAnimation* animation = member.m_animation.m_pAnimation.get();
    const uint8_t space = animation != nullptr ? animation->GetPersonalSpace() : 1;
    CPosition out{};
    area.m_cSearchMap.GetNearestOpenCell(out, cell, member.m_walkTerrain, space, -1);
    return out;
}

}  // namespace

// The first matching bit wins when several are set: 0x6 holds both 0x4 and 0x2 and gives 8, not 4.
// With none of the four bits set the result is kNoEdge, which EntryPointOfDirection answers with a
// default position.
int CScreenWorldMap::DirectionOfEntrySides(uint32_t sides) {
    if ((sides & 0x1) != 0) return 0;
    if ((sides & 0x4) != 0) return 8;
    if ((sides & 0x8) != 0) return 12;
    if ((sides & 0x2) != 0) return 4;
    return kNoEdge;
}

// The result is in area coordinates; TravelToArea converts it with CellOfPoint. Each point lies a
// fixed distance inside its edge: in an area 2000 wide and 1500 high, direction 4 gives (1839,
// 750) and direction 12 gives (160, 750), both 160 from the outermost column.
CPosition CScreenWorldMap::EntryPointOfDirection(int direction, int width, int height) {
    switch (direction) {
    case 0: return CPosition{width / 2, 120};
    case 4: return CPosition{width - 161, height / 2};
    case 8: return CPosition{width / 2, height - 121};
    case 12: return CPosition{160, height / 2};
    default: return CPosition{};
    }
}

// With now 200000, last rest 100000 and 50000 ticks, 15000 lies beyond the limit; moving the last
// rest to 115000 leaves a gap of exactly 135000 at arrival. Someone already past the limit gets
// the full ticks, so the gap stays as it was. The sum is 64-bit so that it cannot overflow before
// it is clamped.
int32_t CScreenWorldMap::RestAdvance(int32_t ticks, int32_t now, int32_t lastRest) {
    const int64_t beyond = int64_t(now) + ticks - lastRest - kFatigueLimit;
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(ticks, beyond)));
}

// AR1234 becomes AR1210; a name shorter than two characters comes back unchanged.
CResourceName CScreenWorldMap::BountyName(const CResourceName& name) {
    std::string text(name.View());
    if (text.size() >= 2) text.replace(text.size() - 2, 2, "10");
    return CResourceName(text);
}

// An unset area asks whether there is a redirect at all; a set one is compared without regard to
// case.
bool CScreenWorldMap::IsRedirectTo(const CResourceName& area) const {
    if (!area.IsSet()) return m_forcedDestination.IsSet();
    return m_forcedDestination.IsSet() && strcasecmp(std::string(m_forcedDestination.View()).c_str(),
                                                     std::string(area.View()).c_str()) == 0;
}

// With no current link the journey starts in the current area at time 0, and an unknown area falls
// back to index 0. On a link, the party counts as halfway along it: half its time is charged at
// once, and the route then starts from one of its two ends.
CScreenWorldMap::SJourneyStart CScreenWorldMap::GetJourneyStart(int target) const {
    SJourneyStart start;
    const CTravelMap* map = Map();
    if (map == nullptr) return start;
    if (m_nCurrentLink == -1) {
        start.m_nArea = std::max(map->FindAreaIndex(0, m_currentArea), 0);
        return start;
    }
    const CTravelMap::SLink* link = map->GetLinkEntry(0, m_nCurrentLink);
    if (link == nullptr) return start;
    const int source = map->FindAreaOfLink(0, m_nCurrentLink);
    start.m_nArea = std::max(source, 0);
    // Half the link, whichever way the party goes on: a travel time of 3 gives 3 * 18000 / 2 =
    // 27000 ticks.
    start.m_nTime = int32_t(int64_t(link->TravelTime()) * kTravelUnit / 2);
    // Going back to the link's source would make start and target the same area, which StartTravel
    // treats as no journey. The start is therefore moved to the far end, and the link leading back
    // is remembered so that its time is not added to the half already charged.
    if (target == source) {
        start.m_nArea = int(link->Destination());
        start.m_nReverseLink = map->FindLinkTo(0, start.m_nArea, source);
    }
    return start;
}

// Half of the link the party stands on is already in m_nTime, so counting it or its reverse again
// would charge too much. StartTravel also uses this to roll no encounter on them. Both indices are
// -1 when the party is on no link, and then the whole route counts.
bool CScreenWorldMap::IsCountedLink(int link, const SJourneyStart& start) const {
    return link != m_nCurrentLink && link != start.m_nReverseLink;
}

// Uses the same start and the same link rule as StartTravel, so the figure equals the time of a
// journey without an encounter. Keep the two in step when changing either.
int32_t CScreenWorldMap::ComputeTravelTime(int area) {
    const CTravelMap* map = Map();
    if (map == nullptr) return -1;
    const SJourneyStart start = GetJourneyStart(area);
    if (area == start.m_nArea) return start.m_nTime;
    const std::optional<std::vector<int>> route = map->FindRoute(0, start.m_nArea, area);
    if (!route) return -1;
    int64_t time = start.m_nTime;
    for (const int link : *route)
        if (IsCountedLink(link, start)) time += int64_t(map->GetLinkEntry(0, link)->TravelTime()) * kTravelUnit;
    return int32_t(std::min<int64_t>(time, INT32_MAX));
}

// Settles where the journey really ends before anything in the game changes, then saves, records
// the new area, and either asks the host or moves the party itself.
void CScreenWorldMap::StartTravel(int area) {
    CVelGame* game = TravelGame();
    CTravelMap* map = Map();
    // IsTravelEnabled is also false while a request is pending, so a second choice cannot start
    // another journey.
    if (game == nullptr || map == nullptr || FindCreatureById(game->GetLeaderId()) == nullptr || !IsTravelEnabled()) return;
    const CTravelMap::SArea* target = map->GetAreaEntry(0, area);
    // Both flags are required; an area that is merely visible cannot be travelled to.
    if (target == nullptr || (target->Flags() & (CTravelMap::kAreaVisible | CTravelMap::kAreaTravel)) !=
                                 (CTravelMap::kAreaVisible | CTravelMap::kAreaTravel))
        return;
    // The bounty chance is looked up by a tenth of the stored figure, rounded towards zero: 125
    // becomes 12.
    const int32_t reputation = game->m_nReputation / 10;
    const SJourneyStart start = GetJourneyStart(area);
    if (area == start.m_nArea) {
        StopWorldMap(false);
        return;
    }
    const std::optional<std::vector<int>> route = map->FindRoute(0, start.m_nArea, area);
    if (!route) return;
    m_route = *route;

    int64_t time = start.m_nTime;
    bool encounter = false;
    int encounterLink = -1;
    CResourceName destination;
    CTextString entry;
    int direction = kNoEdge;
    // Links are taken in travel order, and the first encounter ends the walk, so links behind it
    // are neither timed nor rolled.
    for (const int index : m_route) {
        if (!IsCountedLink(index, start)) continue;
        const CTravelMap::SLink& link = *map->GetLinkEntry(0, index);
        std::vector<CResourceName> candidates;
        for (int i = 0; i < 5; ++i) {
            const CResourceName name = link.Encounter(i);
            // Encounter areas for which the game already has an area object are left out. If that
            // empties the list, the link is passed without a roll.
            if (name.IsSet() && game->GetAreaByResRef(CTextString(std::string(name.View()).c_str())) == nullptr)
                candidates.push_back(name);
        }
        const int64_t full = int64_t(link.TravelTime()) * kTravelUnit;
        // The roll is 0 to 100 and must be below the probability: 0 never meets anything, while
        // 101 or more does on every roll.
        if (!candidates.empty() && uint32_t(EngineRand() % 101) < link.Probability()) {
            destination = candidates[size_t(EngineRand() % int(candidates.size()))];
            if (EngineRand() % 100 < game->GetRuleBook().GetBountyChance(reputation)) destination = BountyName(destination);
            // The encounter lies halfway along the link, matching the half that GetJourneyStart
            // charges for going on from a link. For a travel time of 4 that is 36000 of 72000
            // ticks.
            time += full / 2;
            // An empty entry makes TravelToArea put the party in the middle of the area; in engine
            // mode 3 it looks up the named entry point instead.
            entry = CTextString(g_nEngineMode == 3 ? "frommap" : "");
            direction = kNoEdge;
            encounter = true;
            encounterLink = index;
            break;
        }
        time += full;
    }
    // Without an encounter, the last link of the route decides the entrance and the edge, since
    // that is the road the party arrives by.
    if (!encounter) {
        destination = target->GetName();
        const CTravelMap::SLink* last = m_route.empty() ? nullptr : map->GetLinkEntry(0, m_route.back());
        if (last != nullptr) {
            const std::string name(last->EntryName());
            entry = CTextString(name.empty() && g_nEngineMode == 3 ? "frommap" : name.c_str());
            direction = DirectionOfEntrySides(last->EntrySides());
        }
    }
    // Taken before the route is cleared, because a redirected journey still records it below.
    const int lastLink = m_route.empty() ? -1 : m_route.back();
    m_route.clear();

    if (g_pVastelHollin->GetEngineWorld() != nullptr) g_pVastelHollin->GetEngineWorld()->m_weather.ResetSounds(true);
    if (g_pVastelHollin->SuspendSound()) g_pVastelHollin->ResumeSound();

    const bool client = InSessionAs(false);
    const CGameArea* visible = game->GetVisibleArea();
    // A client does not save here, nor does a machine whose visible area has the lowest flag bit
    // set. The save must stay ahead of the change of current area below, while the party is still
    // where it set out.
    if (!client && (visible == nullptr || (visible->m_nFlagsByte & 1) == 0)) {
        game->GetRuleTableText(game->m_sSaveName, game->m_bExpansionCampaign != 0 ? 3 : 0, 1);
        // The save's picture is the black screen, not the map left behind.
        if (CDisplayMode* display = g_pHollin != nullptr ? g_pHollin->GetDisplayMode() : nullptr) display->ClearToBlack();
        game->SaveGame(false, false, true, false);
    }
    if (encounter) {
        CTravelMap::SLink* link = map->GetLinkEntry(0, encounterLink);
        // A probability above 100 forces one encounter and then drops by 100: 130 becomes 30, an
        // ordinary chance for later journeys.
        if (link->Probability() > 100) link->SetProbability(link->Probability() - 100);
    }
    game->m_currentAreaResRef = destination;
    // An encounter records the link it happened on, a redirect the last link of the route, and a
    // plain arrival -1 for "on no link". This has to be read before TravelToArea, which clears the
    // redirect.
    game->m_nCurrentAreaValue = encounter ? encounterLink : m_forcedDestination.IsSet() ? lastLink : -1;
    const int32_t ticks = int32_t(std::min<int64_t>(time, INT32_MAX));
    if (client) {
        if (CMultiplayerMessages* messages = GetApplicationMessages())
            messages->SendWorldMapTravelRequest(destination, game->m_nCurrentAreaValue, entry, int16_t(direction),
                                                encounter, ticks);
        // The client moves nobody itself; the flag keeps IsTravelEnabled false while the request
        // is out.
        m_bTravelPending = 1;
        return;
    }
    TravelToArea(destination, entry, direction, encounter, ticks);
    StopWorldMap(true);
    if (encounter) ShowEncounterNotice();
}

// Does nothing without a world screen or when the text cannot be fetched; the sound plays only if
// the text names one.
void CScreenWorldMap::ShowEncounterNotice() {
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    CStringFetchResult notice;
    if (world == nullptr || !g_pVastelHollin->GetStringTable().Fetch(kTextEncounter, notice)) return;
    world->DisplayText(CTextString(), notice.m_text, -1);
    if (notice.m_sound.m_name.IsSet()) PlayInterfaceSound(std::string(notice.m_sound.m_name.View()).c_str());
}

// Serves a single game, the host and a client alike: each machine moves the characters it owns,
// while orders to the others and the game clock are left to the host.
void CScreenWorldMap::TravelToArea(const CResourceName& areaName, const CTextString& entryPoint, int direction,
                                   bool encounter, int32_t ticks) {
    CVelGame* game = TravelGame();
    if (game == nullptr) return;
    CResourceName area = areaName;
    CTextString entry = entryPoint;
    // 1. a redirect wins, once
    if (m_forcedDestination.IsSet()) {
        // Without a forced entrance the entry passed in stays, and direction -1 leads to the
        // middle of the area if that entry is empty too.
        area = m_forcedDestination;
        if (!m_sForcedEntrance.IsEmpty()) entry = m_sForcedEntrance;
        else direction = -1;
        m_forcedDestination = CResourceName();
        m_sForcedEntrance = CTextString();
        // The other machines forget it too.
        SendToRouter(new CMessageSetTravelDestination(CResourceName(), CTextString(), -1, -1));
        // Marking the redirect as an encounter opens the branch for the middle of the area, and
        // zero ticks skip the whole time step at the end.
        encounter = true;
        ticks = 0;
    } else if (encounter) {
        // The test for the middle of the area looks for exactly -1, so the kNoEdge set by
        // StartTravel would not do.
        direction = -1;
    }
    CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive() && GetApplicationMessages() != nullptr;
    const bool host = session && network->IsHost();
    CMultiplayerMessages* messages = GetApplicationMessages();
    // 2. the order to everybody
    if (host) messages->SendWorldMapTravel(area, game->m_nCurrentAreaValue, entry, int16_t(direction), encounter, ticks);
    // 3. the loading display
    CAppWaitState& wait = g_pVastelHollin->m_waitState;
    wait.m_nProgressDone = 0;
    wait.m_nProgressTotal = 4;
    // 4. nobody joins while the party travels
    const uint8_t listenToJoin = game->m_multiplayerSettings.m_bListenToJoin;
    if (host) {
        game->m_multiplayerSettings.SetListenToJoin(0);
        game->ServeResourceRequests();
    }
    // 5.-6.
    CGameArea* destination = game->LoadArea(area, 255, false, true);
    // Only shows whether this machine has anybody to move; in a session, characters owned
    // elsewhere do not count.
    int32_t first = -1;
    for (const int32_t id : game->m_aPartyIds) {
        const CGameSprite* member = FindCreatureById(id);
        if (member != nullptr && (!session || member->IsOwnedLocally())) {
            first = id;
            break;
        }
    }
    // A machine that cannot take part leaves the session instead of staying in it without the new
    // area. The wait state is cleared on this way out as well.
    if (destination == nullptr || first == -1) {
        EngineLog("world map travel: %s", destination == nullptr ? "the area does not load" : "no character travels here");
        if (session) network->Disconnect(true);
        wait.Clear();
        return;
    }
    // 7. where the party enters
    const int width = destination->m_cViewport.m_nAreaWidth, height = destination->m_cViewport.m_nAreaHeight;
    CPosition point{};
    int facing = direction;
    if (encounter && direction == -1 && entry.IsEmpty()) {
        point = CPosition{width / 2, height / 2};
        facing = kEntryFacing;
    } else if (!entry.IsEmpty()) {
        int16_t entryFacing = 0;
        // A named entry point brings its own facing; if the name is not found, the direction
        // passed in is kept.
        if (destination->GetEntryPoint(entry, point, entryFacing)) facing = entryFacing;
        else point = CPosition{};
    } else {
        point = EntryPointOfDirection(direction, width, height);
    }
    const CPosition entryCell = CPathGrid::CellOfPoint(point);
    // 8.-9.
    wait.m_nProgressDone = 2;
    PlaceParty(*game, *destination, entryCell, facing, session);
    game->UpdateActionBarForSelection();
    wait.m_nProgressDone = 3;
    // 10. every machine meets in the new area
    if (session) game->CloseTransfer(true, destination, CellCentre(entryCell), listenToJoin);
    // 11.
    wait.Clear();
    // 12. the time the journey took
    if (ticks != 0) {
        // Read before the clock is advanced below, because RestAdvance adds the ticks itself; read
        // afterwards, the journey would count twice.
        const int32_t now = int32_t(game->GetGameTime());
        for (const int32_t id : game->m_aPartyIds) {
            CGameSprite* member = FindCreatureById(id);
            if (member == nullptr || (session && !member->IsOwnedLocally())) continue;
            member->m_nLastRestTime += uint32_t(RestAdvance(ticks, now, int32_t(member->m_nLastRestTime)));
            member->m_nItemExpiryCountdown = 0;
        }
        // In a session only the host advances the clock, while each machine adjusts the rest times
        // of its own characters above.
        if (!session || host) {
            game->GetWorldTimer().AddTime(uint32_t(ticks));
            game->ShowFeedbackFlash(kFeedbackTravel, ticks);
        }
    }
}

void CScreenWorldMap::PlaceParty(CVelGame& game, CGameArea& area, const CPosition& entryCell, int direction,
                                 bool session) {
    // Turns the direction by half a circle and into degrees: 0 gives 180, 4 gives 270, 12 gives
    // 90, and -1 gives 157 after rounding. The last steps keep the angle within 0 to 359 for
    // negative directions too.
    const int32_t angle = (((direction + 8) * 360 / kFacings) % 360 + 360) % 360;
    const std::vector<CPosition> points =
        game.m_selectedGroup.GetFormationPoints(session ? kSessionFormation : game.m_nFormation, angle, true);
    const bool host = session && GetApplicationNetwork()->IsHost();
    bool storedOne = false;
    bool placedOne = false;
    CPosition previous{};
    // Moves one creature: its actions are dropped, it leaves the old area, and only then is a cell
    // chosen and the creature added to the new one. placedOne and previous carry over between
    // calls, so the order of calls decides whom each member is checked against.
    const auto place = [&](CGameSprite& member, size_t slot) {
        member.ClearAllActions();
        member.ClearActionQueue();
        CGameArea* old = member.m_pArea;
        // Done before the member leaves, and not on a client.
        if (!session || host) game.StoreOldArea(old, storedOne);
        if (old != nullptr) member.RemoveFromArea();
        const CPosition offset = slot < points.size() ? points[slot] : CPosition{};
        // Formation offsets are in thousandths of a cell and are cut towards zero: 2500 moves two
        // cells, -1500 moves one back. A slot without a formation point uses the entry cell
        // itself.
        CPosition cell = NearestOpenCell(area, member, CPosition{entryCell.x + offset.x / 1000, entryCell.y + offset.y / 1000});
        // A member the wall hides from the one before it goes beside that one, or to the entry.
        if (placedOne && !area.HasLineOfSight(CellCentre(previous), CellCentre(cell), member.GetSightTerrainTable(), 0)) {
            cell = NearestOpenCell(area, member, previous);
            if (!area.HasLineOfSight(CellCentre(previous), CellCentre(cell), member.GetSightTerrainTable(), 0))
                cell = NearestOpenCell(area, member, entryCell);
        }
        CCreatureAnimation* animation = member.m_animation.m_pAnimation.get();
        const bool lies = member.IsDead() && animation != nullptr && animation->CanLieDown();
        game.m_bPartyTransferring = 1;
        member.AddToArea(&area, CellCentre(cell), 0, CVelGame::GetGroundLayer(member));
        game.m_bPartyTransferring = 0;
        // A body that can lie down keeps its facing, and so does everybody when the direction is
        // negative.
        if (!lies && direction >= 0) member.SetDirection(int16_t(direction % kFacings));
        placedOne = true;
        previous = cell;
        CGameArea* visible = game.GetVisibleArea();
        CVelmora& view = area.m_cViewport;
        if (&area != visible) {
            if (g_pVastelHollin->GetEngineWorld() != nullptr)
                view.SetScreenRect(g_pVastelHollin->GetEngineWorld()->GetViewRectangle());
            view.SetViewPosition(member.m_pos.x - view.GetViewWidth() / 2, member.m_pos.y - view.GetViewHeight() / 2, true);
            game.ValidateSelectedGroup();
        } else if (old == &area) {
            // The view follows a member who was already in this visible area; one arriving from
            // elsewhere leaves it where it is.
            view.SetViewPosition(member.m_pos.x - view.GetViewWidth() / 2, member.m_pos.y - view.GetViewHeight() / 2, true);
        }
        game.SwitchToCharacterArea(member.m_id, false);
        if (session) game.SendCreatureUpdate(member);
    };
    if (session) {
        // The slot is the portrait place and also counts characters owned elsewhere, so each
        // machine leaves their formation points free for them.
        for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot)
            if (CGameSprite* member = FindCreatureById(game.m_aPartyIds[slot]); member != nullptr && member->IsOwnedLocally())
                place(*member, size_t(slot));
    } else {
        for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot)
            if (CGameSprite* member = FindCreatureById(game.GetPartyId(slot))) place(*member, size_t(slot));
    }
    // Familiars come after the party and share the first formation point; NearestOpenCell finds
    // them room around it. The position moves on before the familiar is placed.
    for (CPointerList::Position pos = game.m_lstFamiliars.GetHeadPosition(); pos != nullptr;) {
        // The list stores creature ids in its pointer values, so they are converted back and must
        // not be dereferenced.
        const int32_t id = int32_t(reinterpret_cast<intptr_t>(game.m_lstFamiliars.GetNext(pos)));
        if (CGameSprite* familiar = FindCreatureById(id); familiar != nullptr && (!session || familiar->IsOwnedLocally()))
            place(*familiar, 0);
    }
}
