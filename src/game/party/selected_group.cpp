/*
 * Keeps the list of selected creatures and turns one order for the group into actions for each
 * member. The list holds ids, with portrait members first in slot order, and its first entry acts
 * as leader for headings, formations and sounds. A formation move goes from a heading to rotated
 * offsets, then to map destinations, then to queued actions. Creatures are looked up from the ids
 * each time, so an id may find nothing. While destinations are searched the members' footprints
 * are off the search map, and they have to be put back on every way out.
 */
#include "game/party/selected_group.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_add_trigger.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_stop.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "script/script_action.h"
#include "world/area/game_area.h"

namespace {

// The constants the formation geometry has always used; the points depend on their digits.
constexpr double kPi = 3.1415926535;
constexpr double kTwoPi = 6.283185307;

int PortraitSlot(int32_t id) {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetPortraitSlotOfId(id) : -1;
}

// The integer part of a distance, the square root taken in single precision.
int32_t TruncatedDistance(int32_t x, int32_t y) { return int32_t(std::sqrt(float(x * x + y * y))); }

// The angle of (x, y) in radians, 0 to 2 pi, from the arc cosine of |x| / r and the quadrant.
double QuadrantAngle(int32_t x, int32_t y, int32_t r) {
    // The arc cosine covers just the first quarter, and the signs move it to the right one: (-3,
    // -4) with r 5 gives 0.927, then 0.927 + pi = 4.069. r must not be 0; callers test that first.
    double t = std::acos(double(std::abs(x)) / double(r));
    if (x < 0 && y >= 0)
        t = kPi - t;
    else if (x < 0 && y < 0)
        t = t + kPi;
    else if (x >= 0 && y < 0)
        t = kTwoPi - t;
    return t;
}

// Points in the same cell give equal results, which is how the moves below tell that no search for
// a free place is needed.
CPosition CellOf(const CPosition& point) {
    return CPosition{point.x / CSelectedGroup::kCellWidth, point.y / CSelectedGroup::kCellHeight};
}

int32_t PersonalSpace(const CGameSprite& creature) { return CCreatureAnimation::GetAnimationSizeValue(creature.m_animation); }

bool TimeRuns() {
    const CVelGame* game = Game();
    return game != nullptr && game->IsGameTimeRunning();
}

// 0 to 6 game ticks, so that a group does not start as one body.
int32_t RandomWait() { return ((EngineRand() & 0x7FFF) * 7) >> 15; }

bool IsOneOf(int16_t id, std::initializer_list<int16_t> ids) {
    for (int16_t candidate : ids)
        if (candidate == id) return true;
    return false;
}

// Every order marks its members this way, by restarting the script pause and dropping the object
// of an earlier order.
void MarkOrdered(CGameSprite& member) {
    member.m_nOrderCountdown = CSelectedGroup::kScriptPause;
    member.m_nOrderObjectId = -1;
}

// Statistic 71 of the member: 2 it cannot move (told so, false), 1 it is told it is hindered.
bool MayMove(CGameSprite& member) {
    const int32_t movement = member.GetActiveStats().GetStat(CSelectedGroup::kStatMovement);
    if (movement == 2) {
        member.ShowFeedback(CSelectedGroup::kFeedbackCannotMove, 1, 0, 0, -1, 0, CTextString());
        return false;
    }
    if (movement == 1) member.ShowFeedback(CSelectedGroup::kFeedbackHindered, 1, 0, 0, -1, 0, CTextString());
    return true;
}

}  // namespace

// Turns each point about (0, 0) in place, through its angle and distance: (100, 0) turned by 90
// becomes (0, 100). Distances and results are cut to whole numbers, so small coordinates lose much
// of their precision.
void RotatePoints(CPosition* points, int16_t count, int32_t angle) {
    const double a = double(angle) * 2 * kPi / 360;
    for (int16_t i = 0; i < count; ++i) {
        CPosition& p = points[i];
        const int32_t r = TruncatedDistance(p.x, p.y);
        // The origin stays where it is, and QuadrantAngle would divide by 0.
        if (r == 0) continue;
        const double t = QuadrantAngle(p.x, p.y, r) + a;
        p.x = int32_t(std::cos(t) * r);
        p.y = int32_t(std::sin(t) * r);
    }
}

// ---- membership ----

CPointerList::Position CSelectedGroup::AddMember(CGameSprite& creature) {
    // Removing first keeps an id from standing in the list twice and moves a member already there
    // to its sorted place.
    RemoveMember(creature);
    creature.m_posSelectionNode = InsertSorted(creature.m_id);
    return creature.m_posSelectionNode;
}

// Keeps portrait members in rising slot order and ahead of those without a portrait. With slots 0,
// 3 and none in the list, slot 2 goes in before 3. A creature without a portrait goes to the end.
CPointerList::Position CSelectedGroup::InsertSorted(int32_t id) {
    m_bChanged = 1;
    const int slot = PortraitSlot(id);
    if (slot == -1) return m_lstMembers.AddTail(IdToEntry(id));
    for (CPointerList::Position p = m_lstMembers.GetHeadPosition(); p != nullptr;) {
        // GetNext moves p on, so the current place is kept for InsertBefore.
        const CPointerList::Position here = p;
        const int other = PortraitSlot(EntryToId(m_lstMembers.GetNext(p)));
        if (other == -1 || other > slot) return m_lstMembers.InsertBefore(here, IdToEntry(id));
    }
    return m_lstMembers.AddTail(IdToEntry(id));
}

void CSelectedGroup::RemoveMember(CGameSprite& creature) {
    // The id is looked for rather than the kept node trusted: the list is also emptied and
    // filled elsewhere, which leaves kept nodes stale.
    if (CPointerList::Position p = m_lstMembers.Find(IdToEntry(creature.m_id))) m_lstMembers.RemoveAt(p);
    creature.m_posSelectionNode = nullptr;
    m_bChanged = 1;
}

// Needs no creature, so an id whose creature is gone can still be removed.
void CSelectedGroup::RemoveId(int32_t id) {
    if (CPointerList::Position p = m_lstMembers.Find(IdToEntry(id))) m_lstMembers.RemoveAt(p);
    m_bChanged = 1;
}

// Refills the list from a copy, since emptying it destroys the nodes. Each creature found gets its
// new node; ids that find no creature stay in the list. Members without a portrait keep their
// order among themselves.
void CSelectedGroup::ResortByPortrait() {
    const std::vector<int32_t> ids = CopyIds();
    m_lstMembers.RemoveAll();
    for (int32_t id : ids) {
        const CPointerList::Position node = InsertSorted(id);
        if (CGameSprite* member = FindCreatureById(id)) member->m_posSelectionNode = node;
    }
    m_bChanged = 1;
}

int32_t CSelectedGroup::GetFirstId() const { return m_lstMembers.IsEmpty() ? -1 : EntryToId(m_lstMembers.GetHead()); }

bool CSelectedGroup::Contains(int32_t id) const { return m_lstMembers.Find(IdToEntry(id)) != nullptr; }

std::vector<int32_t> CSelectedGroup::CopyIds() const {
    std::vector<int32_t> ids;
    for (CPointerList::Position p = m_lstMembers.GetHeadPosition(); p;) ids.push_back(EntryToId(m_lstMembers.GetNext(p)));
    return ids;
}

bool CSelectedGroup::FirstIsPartyMember() const {
    if (m_lstMembers.IsEmpty()) return false;
    const int32_t id = GetFirstId();
    const CVelGame* game = Game();
    return game != nullptr && (game->GetPortraitSlotOfId(id) >= 0 || game->IsFamiliar(id));
}

// Keeps the list's order but leaves out ids that find no creature. The result can be empty
// although the list is not, so callers test it before they take the front.
std::vector<CGameSprite*> CSelectedGroup::LookedUpMembers() const {
    std::vector<CGameSprite*> members;
    for (CPointerList::Position p = m_lstMembers.GetHeadPosition(); p;)
        if (CGameSprite* member = FindCreatureById(EntryToId(m_lstMembers.GetNext(p)))) members.push_back(member);
    return members;
}

// ---- geometry ----

void CSelectedGroup::ApplyDragRule(const CPosition& point, CPosition& dragStart) {
    // A drag below both limits counts as a plain click. The start then becomes (-1, -1), which the
    // move methods read as "measure the heading from the leader". One distance at or over its
    // limit is enough to keep the drag.
    if (std::abs(point.x - dragStart.x) < kDragWidth && std::abs(point.y - dragStart.y) < kDragHeight)
        dragStart = CPosition{-1, -1};
}

// Degrees from 0 to 359, turned by 90 from the angle of the vector: a target to the right gives
// 90, one straight towards larger y gives 180. Equal points give 90.
int32_t CSelectedGroup::GetHeading(const CPosition& start, const CPosition& target) {
    const int32_t dx = target.x - start.x, dy = target.y - start.y;
    const int32_t r = TruncatedDistance(dx, dy);
    const double t = r == 0 ? 0.0 : QuadrantAngle(dx, dy, r);
    return (90 + int32_t(t * 360 / kTwoPi)) % 360;
}

// Gives one offset for each list entry, in cells times kPointScale, already turned to the angle.
// With atLeastSeven the result has at least kTableMembers entries, even for a smaller group. A
// single entry, or a leader that is not found, gives plain zeros.
std::vector<CPosition> CSelectedGroup::GetFormationPoints(int16_t formation, int32_t angle, bool atLeastSeven) const {
    const uint8_t n = uint8_t(std::max(GetCount(), atLeastSeven ? kTableMembers : 1));
    std::vector<CPosition> points(n, CPosition{0, 0});
    if (n == 1) return points;
    const std::vector<int32_t> ids = CopyIds();
    const CGameSprite* leader = ids.empty() ? nullptr : FindCreatureById(ids.front());
    if (leader == nullptr) return points;
    // Kept offsets are turned by the difference to the leader's present facing, counted in
    // sixteenths of a circle. Facing 4 is 90 degrees; with a heading of 90 the sum is 90 + 90 +
    // 180 = 360, so the offsets stay unturned.
    if (formation == kFormationKeepOffsets) angle = ((leader->m_nFacing * 360) / 16 + angle + 180) % 360;
    for (int i = 0; i < n; ++i) {
        CPosition offset{0, 0};
        // Members beyond the table have no offset there, so they keep their present distance from
        // the leader in whole cells, whatever the formation. An entry with no creature stays at
        // zero.
        if (i >= kTableMembers || formation == kFormationKeepOffsets) {
            if (const CGameSprite* member = i < int(ids.size()) ? FindCreatureById(ids[size_t(i)]) : nullptr)
                offset = CPosition{(member->m_pos.x - leader->m_pos.x) / kCellWidth,
                                   (member->m_pos.y - leader->m_pos.y) / kCellHeight};
        } else if (formation >= 0 && formation < kFormationKeepOffsets) {
            offset = kFormationOffsets[size_t(formation)][size_t(i)];
        }
        // RotatePoints cuts to whole numbers, so turning bare cell counts would lose most of the
        // shape. ComputeDestinations divides the scale out again.
        points[size_t(i)] = CPosition{offset.x * kPointScale, offset.y * kPointScale};
    }
    RotatePoints(points.data(), int16_t(n), angle);
    return points;
}

// Facings count 0 to 15 around the circle, so the heading is converted to sixteenths and added:
// base 14 with a heading of 90 gives (14 + 4) % 16 = 2. Members past the table start from their
// present facing.
std::vector<int16_t> CSelectedGroup::GetFormationFacings(int16_t formation, int32_t angle) const {
    const std::vector<int32_t> ids = CopyIds();
    std::vector<int16_t> facings(ids.size(), 0);
    if (ids.empty() || FindCreatureById(ids.front()) == nullptr) return facings;
    for (size_t i = 0; i < ids.size(); ++i) {
        int32_t base = 0;
        if (i >= size_t(kTableMembers) || formation == kFormationKeepOffsets) {
            if (const CGameSprite* member = FindCreatureById(ids[i])) base = member->m_nFacing;
        } else if (formation >= 0 && formation < kFormationKeepOffsets) {
            base = kFormationFacings[size_t(formation)][i];
        }
        facings[i] = int16_t((base + (angle * 16) / 360) % 16);
    }
    return facings;
}

// ---- destinations ----

bool CSelectedGroup::ComputeDestinations(const std::vector<CGameSprite*>& members, CPosition& target,
                                         const std::vector<CPosition>& points, bool centre,
                                         std::vector<CPosition>& destinations) {
    // members must not be empty. The target is settled first through the leader, then each
    // member's place is measured from it.
    CGameSprite* leader = members.front();
    if (CGameArea* area = leader->m_pArea) {
        const CPosition leaderCell = CellOf(leader->m_pos);
        const CPosition targetCell = CellOf(target);
        if (leaderCell.DiffersXY(targetCell.x, targetCell.y)) {
            CPosition adjusted = targetCell;
            // If the leader finds no place near the target, the whole order is given up and
            // destinations is left untouched.
            if (!area->AdjustTargetToVisibleCell(leaderCell, adjusted, PersonalSpace(*leader), kAdjustRadius))
                return false;
            // An unmoved target keeps its exact point. A moved one is known just as a cell, so it
            // becomes that cell's corner, or its middle when centre is set.
            if (adjusted.DiffersXY(targetCell.x, targetCell.y))
                target = CPosition{adjusted.x * kCellWidth + (centre ? kCellWidth / 2 : 0),
                                   adjusted.y * kCellHeight + (centre ? kCellHeight / 2 : 0)};
        }
    }
    destinations.clear();
    for (size_t k = 0; k < members.size(); ++k) {
        CGameSprite* member = members[k];
        const CPosition point = k < points.size() ? points[k] : CPosition{0, 0};
        // Multiplied before the scale is divided out, so parts of a cell survive: an offset of
        // half kPointScale moves the place by half a cell.
        const CPosition placed{target.x + kCellWidth * point.x / kPointScale,
                               target.y + kCellHeight * point.y / kPointScale};
        // The fallback: a member with no area, or for whose own place the search fails, is sent to
        // the shared target.
        CPosition destination = target;
        if (member->m_pArea != nullptr) {
            const CPosition memberCell = CellOf(member->m_pos), placedCell = CellOf(placed);
            CPosition adjusted = placedCell;
            if (memberCell.EqualsXY(placedCell.x, placedCell.y) ||
                member->m_pArea->AdjustTargetToVisibleCell(memberCell, adjusted, PersonalSpace(*member), kAdjustRadius))
                destination = placed;
        }
        destinations.push_back(destination);
    }
    return true;
}

void CSelectedGroup::SetFormationDestinations(const CPosition& point, int16_t formation, CPosition dragStart) {
    const std::vector<CGameSprite*> members = LookedUpMembers();
    // Formation 0 marks just the leader, at the exact point and without a search.
    if (formation == 0) {
        if (!members.empty()) {
            members.front()->m_orderDestination[0] = point.x;
            members.front()->m_orderDestination[1] = point.y;
            members.front()->m_bDestinationMarker = 1;
        }
        return;
    }
    ApplyDragRule(point, dragStart);
    if (members.empty()) return;
    const CGameSprite* leader = members.front();
    const CPosition start = dragStart.EqualsXY(-1, -1) ? leader->m_pos : dragStart;
    const std::vector<CPosition> points = GetFormationPoints(formation, GetHeading(start, point), false);
    // This return has to come before the footprints are cleared, because nothing after it would
    // restore them.
    if (leader->m_pArea == nullptr) return;
    ClearFootprints();
    CPosition target = point;
    std::vector<CPosition> destinations;
    const bool placed = ComputeDestinations(members, target, points, false, destinations);
    // Restored before the result is looked at, so both outcomes leave the search map complete.
    SetFootprints();
    if (!placed) return;
    for (size_t k = 0; k < members.size(); ++k) {
        members[k]->m_orderDestination[0] = destinations[k].x;
        members[k]->m_orderDestination[1] = destinations[k].y;
        members[k]->m_bDestinationMarker = 1;
    }
}

// Undoes the marking of SetFormationDestinations; -1 in both coordinates means no destination.
void CSelectedGroup::ClearDestinationMarkers() {
    for (CGameSprite* member : LookedUpMembers()) {
        member->m_orderDestination[0] = member->m_orderDestination[1] = -1;
        member->m_bDestinationMarker = 0;
    }
}

// ---- moves ----

void CSelectedGroup::MoveInFormation(const CPosition& point, int16_t formation, const CPosition& dragStart,
                                     bool playerOrder, bool queue, int32_t moveValue) {
    // Serves both kinds of move: playerOrder picks the move action, the check for hindered
    // members, and the middle of the cell for a moved target. Each member ends with up to three
    // actions: a short random wait if game time runs, the walk, and a turn to its formation
    // facing.
    const std::vector<CGameSprite*> members = LookedUpMembers();
    if (members.empty()) return;
    ClearFootprints();
    CGameSprite* leader = members.front();
    leader->PlaySoundSetEntry(kSoundOrdered, 1, 0, 0);
    const CPosition start = dragStart.EqualsXY(-1, -1) ? leader->m_pos : dragStart;
    const int32_t angle = GetHeading(start, point);
    const std::vector<CPosition> points = GetFormationPoints(formation, angle, false);
    const std::vector<int16_t> facings = GetFormationFacings(formation, angle);
    CPosition target = point;
    std::vector<CPosition> destinations;
    if (!ComputeDestinations(members, target, points, playerOrder, destinations)) {
        SetFootprints();
        return;
    }
    const bool waits = TimeRuns();
    for (size_t k = 0; k < members.size(); ++k) {
        CGameSprite& member = *members[k];
        const CPosition& destination = destinations[k];
        const CScriptAction face(kActionFace, k < facings.size() ? facings[k] : 0);
        const CScriptAction move = playerOrder ? CScriptAction(kActionMoveToPoint, destination, 0, -1)
                                               : CScriptAction(kActionMoveTo, destination, moveValue, 0);
        // MayMove also shows feedback to the player, so it is not called at all for moves that are
        // not the player's.
        const bool acts = !playerOrder || MayMove(member);
        if (acts && playerOrder && queue) {
            // Read before anything is added. A member that is already walking, turning or waiting
            // goes on and reaches the new actions in turn; one busy with something else is
            // interrupted.
            const int16_t current = member.GetCurrentAction().m_actionID;
            if (waits) member.AddAction(CScriptAction(kActionWait, RandomWait()));
            member.AddAction(move);
            member.AddAction(face);
            if (!IsOneOf(current, {kActionMoveToPoint, kActionMoveWithFlag, kActionFace, kActionWait}))
                member.m_interruptPending = 1;
        } else if (acts) {
            // Each at the head: the queue runs the wait, then the walk, then the turn.
            member.InsertAction(face);
            member.InsertAction(move);
            if (waits) member.InsertAction(CScriptAction(kActionWait, RandomWait()));
            member.m_interruptPending = 1;
        }
        // Reached also by a member that may not move: it gets no actions but still counts as
        // ordered.
        MarkOrdered(member);
        if (!playerOrder) member.m_interruptPending = 1;
        member.m_bOrdered = 1;
        member.m_orderDestination[0] = destination.x;
        member.m_orderDestination[1] = destination.y;
        // The order is given now, so the preview marker set by SetFormationDestinations goes.
        member.m_bDestinationMarker = 0;
    }
    SetFootprints();
}

void CSelectedGroup::MoveTo(const CPosition& point, int16_t formation, CPosition dragStart, int32_t moveValue) {
    ApplyDragRule(point, dragStart);
    if (m_lstMembers.IsEmpty()) return;
    // One member needs no formation: it is sent to the exact point, with no search for a free cell
    // and no final turn.
    if (GetCount() == 1) {
        CGameSprite* member = FindCreatureById(GetFirstId());
        if (member == nullptr) return;
        member->InsertAction(CScriptAction(kActionMoveTo, point, moveValue, 0));
        MarkOrdered(*member);
        member->m_interruptPending = 1;
        member->PlaySoundSetEntry(kSoundOrdered, 1, 0, 0);
        return;
    }
    MoveInFormation(point, formation, dragStart, false, false, moveValue);
}

void CSelectedGroup::OrderMoveTo(const CPosition& point, bool queue, int16_t formation, CPosition dragStart) {
    // Formation 0 gives the order to the leader alone, and the drag is not used.
    if (formation == 0) {
        LeaderMoveTo(point, queue);
        return;
    }
    ApplyDragRule(point, dragStart);
    if (m_lstMembers.IsEmpty()) return;
    if (GetCount() > 1) {
        MoveInFormation(point, formation, dragStart, true, queue, 0);
        return;
    }
    CGameSprite* member = FindCreatureById(GetFirstId());
    if (member == nullptr || !MayMove(*member)) return;
    CPosition target = point;
    const CPosition memberCell = CellOf(member->m_pos), targetCell = CellOf(point);
    // Within its own cell the member walks straight to the point. Otherwise a free cell is looked
    // for around the target, and the order is dropped if there is none. As in ComputeDestinations,
    // a moved target becomes the middle of its cell.
    if (memberCell.DiffersXY(targetCell.x, targetCell.y)) {
        CGameArea* area = member->m_pArea;
        if (area == nullptr) return;
        ClearFootprints();
        CPosition adjusted = targetCell;
        const bool placed = area->AdjustTargetToVisibleCell(memberCell, adjusted, PersonalSpace(*member), kAdjustRadius);
        SetFootprints();
        if (!placed) return;
        if (adjusted.DiffersXY(targetCell.x, targetCell.y))
            target = CPosition{adjusted.x * kCellWidth + kCellWidth / 2, adjusted.y * kCellHeight + kCellHeight / 2};
    }
    const CScriptAction move(kActionMoveToPoint, target, 0, -1);
    MarkOrdered(*member);
    if (queue) {
        // The current action is looked at before the new one is added. A running walk is left to
        // finish; anything else is interrupted.
        if (!IsOneOf(member->GetCurrentAction().m_actionID, {kActionMoveToPoint, kActionMoveWithFlag}))
            member->m_interruptPending = 1;
        member->AddAction(move);
    } else {
        member->InsertAction(move);
        member->m_interruptPending = 1;
    }
    member->PlaySoundSetEntry(kSoundOrdered, 1, 0, 0);
}

// Gives the walk to the leader only, at the end of its queue or at the head, then clears the wait
// signal of every id in the list so that nobody goes on waiting because of an earlier order.
void CSelectedGroup::LeaderMoveTo(const CPosition& point, bool queue) {
    if (m_lstMembers.IsEmpty()) return;
    if (CGameSprite* leader = FindCreatureById(GetFirstId())) {
        const CScriptAction move(kActionLeaderMove, point, queue ? 1 : 0, -1);
        leader->PlaySoundSetEntry(kSoundOrdered, 1, 0, 0);
        MarkOrdered(*leader);
        if (queue) {
            if (!IsOneOf(leader->GetCurrentAction().m_actionID,
                         {kActionMoveToPoint, kActionMoveWithFlag, kActionFace, kActionWait, kActionLeaderMove}))
                leader->m_interruptPending = 1;
            leader->AddAction(move);
        } else {
            leader->m_interruptPending = 1;
            leader->InsertAction(move);
        }
        leader->m_bOrdered = 1;
    }
    for (const int32_t id : CopyIds()) SendToRouter(new CMessageClearWaitSignal(id, id));
}

// Gives the members behind the leader a copy of its path to follow. Each waits for a signal,
// pauses for 5 and then follows, and each is told which member comes after it, so the group sets
// off one after another.
void CSelectedGroup::FollowLeaderPath(const int32_t* steps, int16_t count, const CPosition& point, int32_t leaderX,
                                      int32_t leaderY, bool immediate) {
    const std::vector<CGameSprite*> members = LookedUpMembers();
    if (members.empty()) return;
    // Links the leader to the second member; the later links are made in the loop through
    // m_nWaitPartnerId.
    if (members.size() > 1) SendToRouter(new CMessageSetWaitSignal(members[0]->m_id, members[1]->m_id));
    // A null path or a count of 0 or less copies no steps.
    const size_t length = count > 0 && steps != nullptr ? size_t(count) : 0;
    for (size_t k = 1; k < members.size(); ++k) {
        CGameSprite& member = *members[k];
        const int32_t next = k + 1 < members.size() ? members[k + 1]->m_id : -1;
        CScriptAction follow(kActionFollowPath, point, int32_t(k), leaderX);
        follow.m_parameter3 = leaderY;
        const CScriptAction pause(kActionWait, 5);
        const CScriptAction wait(kActionWaitForSignal);
        if (immediate) {
            MarkOrdered(member);
            const bool busy = IsOneOf(member.GetCurrentAction().m_actionID,
                                      {kActionMoveToPoint, kActionMoveWithFlag, kActionFace, kActionWait,
                                       kActionFollowPath, kActionWalkToPoint, kActionFollowWithFlag});
            // A member that is already moving gets just the follow action and keeps its stored
            // path pieces, since actions still in its queue need them. Any other member starts
            // afresh, with old pieces cleared and the current action interrupted.
            if (!busy) {
                if (next != -1) member.m_nWaitPartnerId = next;
                member.ClearPathSegments();
                member.m_interruptPending = 1;
                member.AddAction(wait);
                member.AddAction(pause);
            }
            member.AddAction(follow);
        } else {
            // Inserted at the head in reverse, so the queue runs wait, pause, follow, the same
            // order the other branch gets by adding at the end.
            member.InsertAction(follow);
            member.InsertAction(pause);
            member.InsertAction(wait);
            if (next != -1) member.m_nWaitPartnerId = next;
            member.ClearPathSegments();
            MarkOrdered(member);
            member.m_interruptPending = 1;
        }
        // One piece and one length for each follow action, kept side by side. This must come after
        // ClearPathSegments, which would otherwise throw the new piece away.
        member.m_pathSegments.emplace_back(steps, steps + length);
        member.m_pathSegmentLengths.push_back(count);
    }
    for (CGameSprite* member : members) member->m_bOrdered = 1;
}

// ---- actions ----

void CSelectedGroup::AddActionToAll(const CScriptAction& action, bool clearFirst, const CScriptAction* first) {
    // Gives action to every member, except that the first one may get another. When first is a
    // kActionLeaderFirst action it goes to the game's leader instead, who need not be in the
    // group, and then all members get the common action. If that leader is not found, first falls
    // to the first member after all.
    bool firstUsedUp = false;
    if (first != nullptr && first->m_actionID == kActionLeaderFirst) {
        CVelGame* game = Game();
        const int32_t leaderId = game != nullptr ? game->GetLeaderId() : -1;
        if (CGameSprite* leader = FindCreatureById(leaderId)) {
            if (clearFirst) {
                leader->ClearActionQueue();
                leader->m_interruptPending = 1;
            }
            SendToRouter(new CMessageInsertAction(*first, leaderId, leaderId));
            leader->m_bOrdered = 1;
            firstUsedUp = true;
        }
    }
    // A move is not given to a member that cannot move.
    auto give = [](CGameSprite& member, const CScriptAction& given) {
        if (given.m_actionID == kActionMoveToPoint && !MayMove(member)) return;
        SendToRouter(new CMessageInsertAction(given, member.m_id, member.m_id));
    };
    bool isFirst = true;
    for (CGameSprite* member : LookedUpMembers()) {
        if (clearFirst) {
            member->ClearActionQueue();
            member->m_interruptPending = 1;
        }
        MarkOrdered(*member);
        if (isFirst && !firstUsedUp) {
            give(*member, first != nullptr ? *first : action);
            // The first member answers only when the order replaces its queue, and not for these
            // two actions.
            if (clearFirst && action.m_actionID != kActionKeepsTarget && action.m_actionID != kActionAttack)
                member->PlaySoundSetEntry(kSoundOrdered, 1, 0, 0);
        } else {
            give(*member, action);
        }
        member->m_bOrdered = 1;
        isFirst = false;
    }
}

void CSelectedGroup::AttackObject(int32_t targetId) {
    if (m_lstMembers.IsEmpty()) return;
    CObjectSpecifier target;
    // Zero in all these fields leaves the instance id as the one thing that names the target.
    target.m_EA = target.m_general = target.m_race = target.m_class = target.m_specific = target.m_gender =
        target.m_alignment = 0;
    target.m_instanceID = targetId;
    const CScriptAction attack(kActionAttack, target, 0, 0, 0);
    // A single attacker drops what it was doing. A larger group keeps its queues, and there the
    // target must still exist.
    if (GetCount() == 1) {
        AddActionToAll(attack, true, nullptr);
    } else if (FindObjectById(targetId) != nullptr) {
        const CScriptAction first(kActionAttack, target, 0, 0, 0);
        AddActionToAll(attack, false, &first);
    }
}

void CSelectedGroup::CancelCurrentAction() {
    for (CGameSprite* member : LookedUpMembers()) {
        // The path is cleared at once, while the actions are cleared through a message.
        member->ClearPath();
        SendToRouter(new CMessageClearActions(member->m_id, member->m_id, member));
    }
}

void CSelectedGroup::ApplyEffectToAll(CActiveEffect* effect) {
    // Takes ownership of effect. Each member gets its own copy, and the original is destroyed on
    // return, even when the group is empty.
    std::unique_ptr<CActiveEffect> owned(effect);
    if (!owned) return;
    for (CGameSprite* member : LookedUpMembers())
        if (CActiveEffect* copy = owned->Copy()) member->AddEffect(copy, 1, 0, 1);
}

void CSelectedGroup::AddTriggerToAll(const CScriptTrigger& trigger) {
    for (CGameSprite* member : LookedUpMembers())
        SendToRouter(new CMessageAddTrigger(trigger, member->m_id, member->m_id));
}

// This and SetFootprints must be called as a pair with the same members between them: each looks
// the members up anew, so one that left the group in between would stay off the search map.
void CSelectedGroup::ClearFootprints() {
    for (CGameSprite* member : LookedUpMembers()) member->ClearSearchMapFootprint(PersonalSpace(*member));
}

void CSelectedGroup::SetFootprints() {
    for (CGameSprite* member : LookedUpMembers()) member->SetSearchMapFootprint(PersonalSpace(*member));
}

void CSelectedGroup::TakeMemberPath(const uint32_t* cells, int32_t count, const CPosition& orderPoint,
                                    const CPosition& position, int32_t value) {
    // The cells are copied, so the caller keeps its buffer. A null pointer or a count of 0 or less
    // leaves an empty path.
    m_memberPath.assign(cells, cells + (cells != nullptr && count > 0 ? count : 0));
    m_ptMemberPathOrder = orderPoint;
    m_ptMemberPathStart = position;
    m_nMemberPathValue = value;
}
