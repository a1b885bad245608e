// The once-a-frame service of the game's path-search queues, and the area's pull of a target out of
// the walls toward the start.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"

namespace {

// PullTargetTowardStart tests the target's own cell as its first step, so ten steps move a target
// nine cells at the most along the longer axis.
constexpr int32_t kPullSteps = 10;
constexpr int16_t kWalkingSequence = 10;
constexpr int16_t kMoveToPointAction = 23;
constexpr uint8_t kPricedAllegianceLimit = 30;

// A searcher, target object or companion as the search sees it.
struct SSearchObject {
    CPosition m_cell{-1, -1};
    uint8_t m_nPersonalSpace = 0;
    bool m_bSoft = false;
    bool m_bCreature = false;
    // Its footprint is on the map to be discounted.
    bool m_bFootprint = false;
    bool m_bWalking = false;
};

// An out-of-range coordinate becomes 0, not the nearest edge, and the two axes are handled apart:
// with x below 0 and y in range, the cell is column 0 of the same row.
CPosition ClampedStart(const CPosition& point) {
    CPosition cell = CPathGrid::CellOfPoint(point);
    if (cell.x < 0 || cell.x >= CPathGrid::kMaxCells) cell.x = 0;
    if (cell.y < 0 || cell.y >= CPathGrid::kMaxCells) cell.y = 0;
    return cell;
}

// What a creature brings to the search: its personal space, its counter (hard while it holds its
// stationary footprint) and whether that footprint is marked.
void DescribeCreature(CGameEntity& object, SSearchObject& out) {
    if (object.GetObjectType() != CGameEntity::kTypeCreature) return;
    const auto& creature = static_cast<const CGameSprite&>(object);
    out.m_bCreature = true;
    out.m_nPersonalSpace = CCreatureAnimation::GetAnimationSizeValue(creature.m_animation);
    out.m_bSoft = creature.m_footprintSize == 0;
    out.m_bFootprint = creature.m_bFootprintSet != 0;
    out.m_bWalking = creature.m_sequence == kWalkingSequence ||
                     creature.GetCurrentAction().m_actionID == kMoveToPointAction;
}

// A target object or companion: found, present, and in the searcher's area.
CGameEntity* LookUpInArea(int32_t id, const CGameArea* area) {
    CGameEntity* object = nullptr;
    if (id == -1 || GetObjectIdTable().Lookup(id, object) != CObjectIdTable::kDone) return nullptr;
    return object->IsInArea() && object->m_pArea == area ? object : nullptr;
}

template <typename T>
std::unique_ptr<T[]> Allocate(int n) {
    // A zero count still allocates one element, so for Serve a null pointer means that memory ran
    // out and not that the list was empty.
    return std::unique_ptr<T[]>(new (std::nothrow) T[size_t(std::max(n, 1))]);
}

// Serves one request from start to finish: resolve the searcher, targets and companions, put a
// private flag copy on the map, take out footprints, pull the point targets, search. Its exits
// leave the state failed, no target or searched; searched says nothing of success, which is in
// m_nResult.
void Serve(CPathSearch* engine, CPathSearchRequest& r) {
    r.m_nState = CPathSearchRequest::kStateRunning;
    if (engine == nullptr) {
        r.m_nState = CPathSearchRequest::kStateFailed;
        return;
    }
    engine->m_bSmooth = r.m_bRepath ? 0 : r.m_bSmooth;

    const int points = r.m_pTargetPoints ? r.m_nTargetPointCount : 0;
    const int objects = r.m_pTargetIds ? r.m_nTargetIdCount : 0;
    const int companions = r.m_bRepath || !r.m_pCompanionIds ? 0 : r.m_nCompanionCount;
    // Targets hold the points first and the objects from index points on; others holds the objects
    // first and the companions from index objects on. With 2 points, 3 objects and 1 companion,
    // object 0 is targets[2] and others[0], and the companion is others[3].
    std::unique_ptr<CPosition[]> targets = Allocate<CPosition>(points + objects);
    std::unique_ptr<SSearchObject[]> others = Allocate<SSearchObject>(objects + companions);
    if (!targets || !others) {
        r.m_nState = CPathSearchRequest::kStateFailed;
        return;
    }
    for (int i = 0; i < points; ++i) targets[i] = r.m_pTargetPoints[i];

    CGameEntity* searcher = nullptr;
    if (GetObjectIdTable().Lookup(r.m_idSearcher, searcher) != CObjectIdTable::kDone ||
        (r.m_bHasFootprint && !searcher->IsInArea()) || searcher->m_pArea == nullptr || r.m_pSearchMap == nullptr ||
        &searcher->m_pArea->m_cSearchMap != r.m_pSearchMap) {
        r.m_nState = CPathSearchRequest::kStateFailed;
        return;
    }
    CGameArea* area = searcher->m_pArea;
    CPathGrid& map = *r.m_pSearchMap;

    SSearchObject self;
    self.m_cell = ClampedStart(searcher->m_pos);
    DescribeCreature(*searcher, self);
    const bool pricing = self.m_bCreature && r.m_bPriceFriendlyFootprints != 0 &&
                         searcher->GetObjectSpecifier().m_EA <= kPricedAllegianceLimit;

    bool anyObject = false;
    for (int i = 0; i < objects; ++i) {
        CGameEntity* target = LookUpInArea(r.m_pTargetIds[i], area);
        if (target == nullptr) {
            // Striking the id out in the request itself is what keeps this entry out of the
            // discount loop below; the target stays in its place as (-1, -1).
            r.m_pTargetIds[i] = -1;
            targets[points + i] = CPosition{-1, -1};
            continue;
        }
        // A creature is met where it is going; a door is used from its side nearer the searcher.
        CPosition point = target->m_pos;
        if (target->GetObjectType() == CGameEntity::kTypeCreature)
            target->GetDestination(point);
        else if (target->GetObjectType() == CGameEntity::kTypeDoor)
            point = static_cast<const CGameDoor*>(target)->GetNearestAccessPoint(searcher->m_pos);
        targets[points + i] = CPathGrid::CellOfPoint(point);
        // The goal is where a creature is heading, but the footprint to take out lies where it
        // stands now, so the two cells are kept apart.
        others[i].m_cell = CPathGrid::CellOfPoint(target->m_pos);
        DescribeCreature(*target, others[i]);
        anyObject = true;
    }
    for (int i = 0; i < companions; ++i) {
        SSearchObject& companion = others[objects + i];
        CGameEntity* object = LookUpInArea(r.m_pCompanionIds[i], area);
        if (object == nullptr) {
            r.m_pCompanionIds[i] = -1;
            continue;
        }
        companion.m_cell = CPathGrid::CellOfPoint(object->m_pos);
        DescribeCreature(*object, companion);
        // A searcher listed as its own companion must not lose its footprint twice; its own is
        // taken out separately under m_bHasFootprint.
        if (object == searcher) companion.m_bWalking = false;
    }
    if (points == 0 && !anyObject) {
        r.m_nState = CPathSearchRequest::kStateNoTarget;
        return;
    }

    // The search reads a private copy of the flags, from which the footprints of those it may
    // pass are taken.
    const size_t cells = size_t(map.m_nGridWidth) * size_t(map.m_nGridHeight);
    std::unique_ptr<uint8_t[]> flags(new (std::nothrow) uint8_t[std::max<size_t>(cells, 1)]());
    if (!flags) {
        r.m_nState = CPathSearchRequest::kStateFailed;
        return;
    }
    if (map.m_pDynamicFlags && cells != 0) std::memcpy(flags.get(), map.m_pDynamicFlags.get(), cells);
    // From here on a return must pass EndSearch first, since the map has been given a buffer that
    // is freed when this function ends.
    map.BeginSearch(flags.get(), r.m_terrainTable, r.m_nAllegiance, self.m_nPersonalSpace);
    auto discount = [&](const SSearchObject& o) {
        // Only a footprint that is there: taking one that is not (lifted, or an enemy's, who marks
        // none) would wrap the copy's counters to 7 and ring the walker in.
        if (o.m_bCreature && o.m_bFootprint) map.RemoveSearchFootprint(o.m_cell.x, o.m_cell.y, o.m_nPersonalSpace, o.m_bSoft);
    };
    // Target objects lose their footprint whether walking or not, so they can be reached;
    // companions do only while walking, so one that stands still remains an obstacle.
    for (int i = 0; i < objects; ++i)
        if (r.m_pTargetIds[i] != -1) discount(others[i]);
    for (int i = 0; i < companions; ++i)
        if (r.m_pCompanionIds[i] != -1 && others[objects + i].m_bWalking) discount(others[objects + i]);
    if (r.m_bHasFootprint) {
        discount(self);
        if (r.m_bRepath) map.MarkSearchCorners(self.m_cell.x, self.m_cell.y, self.m_nPersonalSpace, false);
    }

    // A secondary search begins at the cell stored in the request, while the footprint taken out
    // above is still the one at the searcher's position.
    const CPosition start = r.m_bSecondary ? r.m_startCell : self.m_cell;
    bool anyPoint = false;
    for (int i = 0; i < points; ++i) {
        if (targets[i].EqualsXY(-1, -1)) continue;
        if (r.m_bFirstPointOnly && anyPoint) {
            targets[i] = CPosition{-1, -1};
            continue;
        }
        // Until now this entry is in area pixels, while the object entries are already cells;
        // after the pull it is a cell too, as Search takes one array for both.
        CPosition cell = CPathGrid::CellOfPoint(targets[i]);
        // Zero also comes back for a point in the start cell itself, so such a point is dropped
        // like one with no open cell within reach.
        if (area->PullTargetTowardStart(start.x, start.y, cell, pricing, kPullSteps) == 1) {
            targets[i] = cell;
            anyPoint = true;
        } else {
            targets[i] = CPosition{-1, -1};
        }
    }
    if (!anyPoint && !anyObject) {
        map.EndSearch();
        r.m_nState = CPathSearchRequest::kStateNoTarget;
        return;
    }
    const CRectangle bounds{0, 0, map.m_nGridWidth - 1, map.m_nGridHeight - 1};
    const int32_t normal = r.m_bSecondary ? r.m_nNodeLimitSecondary : r.m_nNodeLimit;
    const int32_t extended = r.m_bSecondary ? r.m_nNodeLimitSecondaryExtended : r.m_nNodeLimitExtended;
    r.m_nResult = engine->Search(start, targets.get(), points + objects, normal, extended, &map, &r, pricing, &bounds);
    r.m_pPath = engine->TakePath(r.m_nPathLength);
    map.EndSearch();
    r.m_nState = CPathSearchRequest::kStateSearched;
}

}  // namespace

// Empties both queues in one call, looking at the main queue again before each pick, so the second
// is served while the main is empty. Requests that are not abandoned stay in memory for their
// owners, who poll the state.
void RunPathSearchRequests() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_bShuttingDown) return;
    CPointerList& mainQueue = game->m_lstGroupPathsA;
    CPointerList& secondQueue = game->m_lstGroupPathsB;
    while (!mainQueue.IsEmpty() || !secondQueue.IsEmpty()) {
        const bool fromMain = !mainQueue.IsEmpty();
        auto* request = static_cast<CPathSearchRequest*>(fromMain ? mainQueue.RemoveHead() : secondQueue.RemoveHead());
        if (request->m_nState == CPathSearchRequest::kStateAbandoned) {
            delete request;
            continue;
        }
        // The last request of the main queue may run to its extended budget.
        if (fromMain && !request->m_bSecondary && mainQueue.IsEmpty()) game->m_bPathSearchEnabled = 1;
        Serve(game->m_pPathSearch.get(), *request);
        if (request->m_nState == CPathSearchRequest::kStateAbandoned) delete request;
    }
}

// Walks from the target cell toward the start and moves the target to the first cell that can be
// entered; on 0 the target is unchanged. For target (10, 4) and start (4, 1) the step is -1024 by
// -512, so it tries (10, 4), (9, 4), (8, 3). Serve calls it after the footprints are taken out.
int CGameArea::PullTargetTowardStart(int32_t startColumn, int32_t startRow, CPosition& target, bool pricing,
                                     int32_t steps) {
    // Also keeps span from being 0 in the divisions below.
    if (target.EqualsXY(startColumn, startRow)) return 0;
    const int32_t dx = startColumn - target.x, dy = startRow - target.y;
    const int32_t span = std::max(std::abs(dx), std::abs(dy));
    // From the target cell's centre in 1/1024 cell: the longer axis a cell a step.
    int32_t x = target.x * 1024 + 512, y = target.y * 1024 + 512;
    const int32_t stepX = dx * 1024 / span, stepY = dy * 1024 / span;
    for (int32_t i = 0; i < steps; ++i, x += stepX, y += stepY) {
        const CPosition cell{x >> 10, y >> 10};
        if (cell.EqualsXY(startColumn, startRow)) return 0;
        if (m_cSearchMap.GetSearchCellCost(cell.x, cell.y, pricing) != CPathGrid::kImpassable) {
            target = cell;
            return 1;
        }
    }
    return 0;
}
