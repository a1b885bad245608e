// Walking into reach of an object or to a point through throttled path requests, cutting a found
// path short, and the creature's audible range.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search_request.h"

namespace {

constexpr int16_t kActionMoveStopNear = 180;
constexpr int16_t kActionMoveQuiet = 208;
constexpr int16_t kActionMoveOffset = 386;
constexpr int16_t kActionRunToObject = 396;
constexpr int16_t kActionRunToObjectAlt = 397;
constexpr int kFeedbackOverloaded = 15;
constexpr int kFeedbackEncumbered = 14;
constexpr int16_t kSequenceBurrow = 15;
constexpr int32_t kMaxNoAreaTicks = 150;
constexpr int kRequestEvery = 8;
// Requests this many cells away or more take the walker's formation with them.
constexpr int32_t kFormationDistance = 16;
constexpr int32_t kFixedOne = 1024;
constexpr int32_t kAudibleModeThreeScale = 32;

// The larger of the two axis distances, so a diagonal step counts as one.
int32_t Chebyshev(const CPosition& a, const CPosition& b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }

bool IsBurrowing(const CGameSprite& creature) {
    return (creature.GetAnimationId() & 0xF000) == CGameSprite::kBurrowingType;
}

// The other members of the selected group walk with a formation walker.
void AddFormation(const CGameSprite& creature, CPathSearchRequest& request) {
    // Nothing is added unless the walker itself belongs to the selected group. Its own id is taken
    // out, and a walker alone in the group sets no companions.
    const CVelGame* game = Game();
    if (game == nullptr || !game->m_selectedGroup.Contains(creature.m_id)) return;
    std::vector<int32_t> ids = game->m_selectedGroup.CopyIds();
    std::erase(ids, creature.m_id);
    if (!ids.empty()) request.SetCompanionIds(ids);
}

}  // namespace

int16_t CGameSprite::MoveToObjectAction(CGameEntity* target) { return MoveToObject(target); }

// One step of the walk, meant to be called again while it goes on. It answers -2 when the walk
// cannot go on, -1 on arrival, and 1 while walking, or 0 for the quiet move. Between calls
// m_nPathThrottle, m_lastPathTarget and m_bPathRequested hold what was asked for and when.
int16_t CGameSprite::MoveToObject(CGameEntity* target) {
    const int16_t action = m_currentAction.m_actionID;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    // Counting the throttle is the walk's step; the quiet move answers 0 while it walks.
    const auto step = [this, action]() -> int16_t {
        ++m_nPathThrottle;
        return action == kActionMoveQuiet ? 0 : 1;
    };

    if (m_pArea == nullptr) return -2;
    const int32_t encumbrance = GetActiveStats().GetStat(CCreatureStats::kStatEncumbrance);
    // Statistic value 2 ends the walk with feedback; value 1 gives feedback and walks on, but
    // skips the run mode even for the run actions.
    if (encumbrance == 2) {
        ShowFeedback(kFeedbackOverloaded, 0, 0, 0, 0, 0, CTextString());
        return -2;
    }
    if (encumbrance == 1)
        ShowFeedback(kFeedbackEncumbered, 0, 0, 0, 0, 0, CTextString());
    else if ((action == kActionRunToObject || action == kActionRunToObjectAlt) && animation != nullptr)
        animation->SetRunMode(1, 1);
    if (target == nullptr) return -2;

    if (IsBurrowing(*this) && animation != nullptr) {
        // A burrowing creature must be under ground before it walks. While emerged it asks for the
        // burrow sequence once and waits; when no longer emerged it still waits until that
        // sequence has ended.
        if (animation->IsEmerged()) {
            if (m_sequence != kSequenceBurrow) SendToRouter(new CMessageSetSequence(kSequenceBurrow, m_id, m_id));
            return step();
        }
        if (m_sequence == kSequenceBurrow) return step();
    }

    if (target->m_pArea != m_pArea) {
        // Counts steps in a row with the target in another area; reaching the same area sets it
        // back to zero.
        ++m_nNoAreaTicks;
        const CVelGame* game = Game();
        // Creatures with a portrait slot or in m_secondCreatures do not follow into another area
        // and fail at once. Others walk toward the target's area for up to 150 steps.
        const bool listed = game != nullptr &&
                            (game->GetPortraitSlotOfId(m_id) != -1 ||
                             std::find(game->m_secondCreatures.begin(), game->m_secondCreatures.end(), m_id) !=
                                 game->m_secondCreatures.end());
        if (!listed && target->m_pArea != nullptr && m_nNoAreaTicks <= kMaxNoAreaTicks)
            return WalkToRegionArea(target->m_pArea->m_resName);
        return -2;
    }
    m_nNoAreaTicks = 0;

    CPosition destination;
    // A door is approached at the access point nearest the walker, so the destination depends on
    // the side it stands on.
    if (target->GetObjectType() == kTypeDoor)
        destination = static_cast<const CGameDoor*>(target)->GetNearestAccessPoint(m_pos);
    else
        target->GetDestination(destination);
    // The offset is added in the units of the destination, before it is turned into a cell.
    if (action == kActionMoveOffset) {
        destination.x += m_currentAction.m_point.x;
        destination.y += m_currentAction.m_point.y;
    }
    const CPosition own = CPathGrid::CellOfPoint(m_pos), wanted = CPathGrid::CellOfPoint(destination);
    const int32_t cells = Chebyshev(own, wanted);
    // Distances are compared squared, in cells. Creatures with personal space 3 each get reach 1 +
    // 1 - 1 = 1, so arrival needs d <= 4, two cells. With space 1 each the reach is -1 and d must
    // be 0.
    const int32_t d = cells * cells;
    const int32_t space = animation != nullptr ? animation->GetPersonalSpace() : 0;
    int32_t reach = space;
    if (target->GetObjectType() == kTypeCreature) {
        CCreatureAnimation* other = static_cast<CGameSprite*>(target)->m_animation.m_pAnimation.get();
        const int32_t otherSpace = other != nullptr ? other->GetPersonalSpace() : 0;
        // Two creatures of size 1 meet only in one cell: the 8-bit reach is signed.
        reach = int8_t((space - 1) / 2 + (otherSpace - 1) / 2 - 1);
    }

    const bool walking = HasPath() || m_pPathRequest != nullptr;
    if (action == kActionMoveStopNear) {
        // This action stops farther out and never answers -1: with reach 1 it halts within five
        // cells and keeps returning 1. The stop message goes out only if there is a path or a
        // pending request.
        if (d <= (reach + 4) * (reach + 4)) {
            if (walking) SendToRouter(new CMessageStopAction(m_id, m_id));
            return 1;
        }
    } else if (d <= (reach + 1) * (reach + 1)) {
        m_ptActionLastPoint = m_pos;
        return -1;
    }

    // While the target stays in the cell last asked for and the walk is under way, the request is
    // kept. This return does not advance the throttle. A negative x in m_lastPathTarget fails the
    // test.
    if (m_lastPathTarget.x >= 0 && CPathGrid::CellOfPoint(m_lastPathTarget).EqualsXY(wanted.x, wanted.y) &&
        m_bPathRequested && walking)
        return action == kActionMoveQuiet ? 0 : 1;
    m_bPathRequested = 0;
    // A count of 0 asks for a path, 1 to 7 merely wait, and 8 asks again, so a moving target does
    // not start a search on each step.
    if (m_nPathThrottle % kRequestEvery == 0) {
        m_lastPathTarget = destination;
        auto* request = new (std::nothrow) CPathSearchRequest;
        if (request == nullptr) return -2;
        bool filled = FillPathRequest(*request, false);
        // The offset move has to search for the shifted point; the other actions search for the
        // target by its id.
        if (filled && action == kActionMoveOffset)
            filled = request->SetTargetPoints(std::span<const CPosition>(&destination, 1));
        else if (filled)
            filled = request->SetTargetIds(std::span<const int32_t>(&target->m_id, 1));
        const int32_t dx = wanted.x - own.x, dy = wanted.y - own.y;
        // Here the straight-line distance counts: 12 by 11 cells gives 265 >= 256 and takes the
        // formation along, 12 by 10 gives 244 and does not.
        if (filled && dx * dx + dy * dy >= kFormationDistance * kFormationDistance) {
            AddFormation(*this, *request);
            if (!target->IsInArea()) filled = false;
        }
        // A request that could not be filled never reaches SetPath, so it has to be deleted here.
        if (!filled) {
            delete request;
            return -2;
        }
        SetPath(request, false, false);
        m_bPathRequested = 1;
    }
    return step();
}

// Answers -1 when already in the point's cell, -2 when the walk cannot start or go on, and 1
// otherwise. The cell is compared before the area is checked, so arrival is reported even without
// an area.
int16_t CGameSprite::MoveToPoint(const CPosition& point) {
    if (const CPosition own = CPathGrid::CellOfPoint(m_pos); CPathGrid::CellOfPoint(point).EqualsXY(own.x, own.y))
        return -1;
    if (m_pArea == nullptr || point.x < 0 || point.y < 0 || point.x >= m_pArea->m_cViewport.m_nAreaWidth ||
        point.y >= m_pArea->m_cViewport.m_nAreaHeight)
        return -2;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (IsBurrowing(*this) && animation != nullptr) {
        if (animation->IsEmerged()) {
            if (m_sequence != kSequenceBurrow) SendToRouter(new CMessageSetSequence(kSequenceBurrow, m_id, m_id));
            return 1;
        }
        if (m_sequence == kSequenceBurrow) return 1;
    }
    const bool walking = HasPath() || m_pPathRequest != nullptr;
    const bool flight = m_currentAction.m_parameter1 == -2;
    // With parameter -2, a walk that has run at least one tick and has neither path nor request
    // left fails instead of searching again.
    if (!walking && m_actionTicks >= 1 && flight) return -2;
    // Repeated calls with the same point would otherwise start a new search on each tick.
    if (point.EqualsXY(m_lastPathTarget.x, m_lastPathTarget.y)) return 1;

    m_lastPathTarget = point;
    auto* request = new (std::nothrow) CPathSearchRequest;
    if (request == nullptr) return -2;
    bool filled = FillPathRequest(*request, false) && request->SetTargetPoints(std::span<const CPosition>(&point, 1));
    // Flying animations search with the second table.
    if (filled && animation != nullptr && animation->GetListType() == 2)
        std::copy(m_terrain3, m_terrain3 + kTerrainTableSize, request->m_terrainTable);
    // Unlike in MoveToObject, companions are added whatever the distance.
    if (filled) AddFormation(*this, *request);
    if (!filled) {
        delete request;
        return -2;
    }
    SetPath(request, false, false);
    return 1;
}

// Shortens a path from its end by three times the given distance, measured in cells along the
// steps. The steps and count are changed in place, and the new end is both returned and written to
// point. Without a path the creature's own position is the answer.
CPosition CGameSprite::TrimPathEnd(CPosition& point, uint32_t* path, int32_t& count, int32_t distance,
                                   int32_t& reached) const {
    reached = 0;
    if (path == nullptr || count < 1) {
        point = m_pos;
        return point;
    }
    // With distance 2, 6 cells are to go. If the last segment is 4 long, one step is dropped and 2
    // remain; half of the next 4-cell segment is then cut.
    int32_t remaining = 3 * distance;
    while (count >= 2) {
        const CPosition last = PathStepCell(path[count - 1]), previous = PathStepCell(path[count - 2]);
        const int32_t segment = Chebyshev(last, previous);
        if (remaining > segment) {
            // With three steps or fewer left, nothing more is dropped and only the point moves.
            // With 6 remaining and a segment of 4, steps is 2, so the point lies one segment
            // length beyond the previous step.
            if (count - 1 < 3) {
                // Too short to cut: the point goes on beyond the last segment's start.
                reached = 1;
                const int32_t steps = segment > 0 ? remaining / segment + 1 : 1;
                const CPosition cell{last.x + (previous.x - last.x) * steps, last.y + (previous.y - last.y) * steps};
                point = CPosition{cell.x * CPathGrid::kCellWidth, cell.y * CPathGrid::kCellHeight};
                return point;
            }
            remaining -= segment;
            --count;
            continue;
        }
        if (remaining == segment) {
            // An exact fit drops the last step, yet keeps at least three steps.
            if (count > 3) --count;
        } else if (segment > 0) {
            // The fraction is in 1024ths, so integer arithmetic can place the new end between two
            // cells: 2 of 4 gives 512, halfway.
            const int32_t fraction = remaining * kFixedOne / segment;
            const CPosition moved{last.x + (previous.x - last.x) * fraction / kFixedOne,
                                  last.y + (previous.y - last.y) * fraction / kFixedOne};
            path[count - 1] = uint32_t(CPathGrid::CellIndex(moved.x, moved.y));
        }
        break;
    }
    const CPosition end = PathStepCell(path[count - 1]);
    point = CPosition{end.x * CPathGrid::kCellWidth, end.y * CPathGrid::kCellHeight};
    return point;
}

int32_t CGameSprite::GetAudibleRange() const {
    // Mode 3 takes the range from the area and has none without one; other modes use the player's
    // option, 48 if unset, times the creature's own factor.
    if (g_nEngineMode == 3)
        return m_pArea != nullptr ? int32_t(uint16_t(m_pArea->m_cSightMap.m_nDefaultSightRadius)) * kAudibleModeThreeScale
                                  : 0;
    return GetOptionInt("Game Options", "Audible Range", 48) * int32_t(m_visualRangeFactor);
}
