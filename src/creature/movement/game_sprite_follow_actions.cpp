// The smaller walking actions: following an object or a formation slot, walking by cells, along
// handed-down path segments, to a kept position, and the random jump.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/party/selected_group.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_sprite_update.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search_request.h"

namespace follow_actions {

constexpr int16_t kActionAttack = 98;
constexpr int16_t kActionMoveToPoint = 23;
constexpr int16_t kActionMoveToPointKeepOrder = 90;
constexpr int16_t kActionRun = 395;
constexpr int kFeedbackHindered = 14;
constexpr int kFeedbackCannotMove = 15;
// A segment start farther than 512 pixels is walked to first.
constexpr int32_t kSegmentReachSquared = 0x40000;
constexpr int16_t kFormationTables = 6;
constexpr uint32_t kSegmentsTaken = 0x10000000;

// Present beside the follower and neither inactive nor out of the searches.
CGameSprite* FollowedCreature(const CGameSprite& follower, CGameEntity* target) {
    CGameSprite* creature = CGameScriptedObject::AsCreature(target);
    if (creature == nullptr || creature->m_pArea == nullptr || creature->m_pArea != follower.m_pArea ||
        !creature->HasActiveFlags())
        return nullptr;
    return creature;
}

// Statistic 71: 2 holds the creature in place (false), 1 only tells it.
bool MayMove(CGameSprite& creature) {
    const int32_t movement = creature.GetActiveStats().GetStat(CCreatureStats::kStatEncumbrance);
    if (movement == 2) {
        creature.ShowFeedback(kFeedbackCannotMove, 1, 0, 0, -1, 0, CTextString());
        return false;
    }
    if (movement == 1) creature.ShowFeedback(kFeedbackHindered, 1, 0, 0, -1, 0, CTextString());
    return true;
}

}  // namespace follow_actions

// True means that nothing failed, not that a path was requested: a throttle of 0 asks, while 1 to
// 7 only count up and return true.
bool CGameSprite::RequestThrottledPath(const CPosition& aim) {
    // Only every eighth tick asks: a moving aim would otherwise flood the path search.
    if ((m_nPathThrottle++ & 7) != 0) return true;
    auto* request = new (std::nothrow) CPathSearchRequest;
    if (request == nullptr) return false;
    if (!FillPathRequest(*request, false) || !request->SetTargetPoints(std::span<const CPosition>(&aim, 1))) {
        delete request;
        return false;
    }
    // The aim is recorded only once the request is filled, so a failure leaves the previous target
    // in place.
    m_lastPathTarget = aim;
    m_bPathRequested = 1;
    SetPath(request, false, false);
    return true;
}

int16_t CGameSprite::FollowTargetAction(CGameEntity*) {
    // The leader is looked up afresh on each call; the entity handed in is not used.
    CGameSprite* leader = follow_actions::FollowedCreature(*this, FindNearestTarget());
    if (leader == nullptr || m_pArea == nullptr) return -2;
    // Aiming at the leader's own path target, when it has one, leads the follower to where the
    // leader is going rather than to where it stands now.
    const CPosition from = leader->m_lastPathTarget.x >= 0 ? leader->m_lastPathTarget : leader->m_pos;
    // The action's point is an offset in cells, so it is scaled by the cell size before it is
    // added.
    const CPosition aim{from.x + m_currentAction.m_point.x * CPathGrid::kCellWidth,
                        from.y + m_currentAction.m_point.y * CPathGrid::kCellHeight};
    // The aim has not moved and its search is still pending. Resetting the throttle lets the next
    // changed aim ask at once.
    if (aim.EqualsXY(m_lastPathTarget.x, m_lastPathTarget.y) && m_pPathRequest != nullptr) {
        m_nPathThrottle = 0;
        return 1;
    }
    const CPosition own = CPathGrid::CellOfPoint(m_pos), theirs = CPathGrid::CellOfPoint(aim);
    const int32_t d = std::max(std::abs(own.x - theirs.x), std::abs(own.y - theirs.y));
    // Half of both sizes less one sets the gap. Sizes 4 and 4 give 3, and d * d <= 10 then holds
    // up to three cells.
    const int32_t sizes = CCreatureAnimation::GetAnimationSizeValue(m_animation) / 2 +
                          CCreatureAnimation::GetAnimationSizeValue(leader->m_animation) / 2 - 1;
    if (d * d <= sizes * sizes + 1) {
        // Being close does not end the action: it keeps answering 1, and the cleared throttle
        // makes the follower react at once when the leader moves off.
        m_nPathThrottle = 0;
        m_bPathRequested = 0;
        return 1;
    }
    return RequestThrottledPath(aim) ? 1 : -2;
}

// Keeps the creature in its formation slot behind a leader. The slot's offset is turned with the
// leader's facing, added to its position, kept inside the area and moved to the centre of a cell,
// which becomes the aim of a throttled path request. Reaching the slot does not finish the action;
// losing the leader does, with -2.
int16_t CGameSprite::FollowInFormationAction(CGameEntity* target) {
    CGameSprite* leader = follow_actions::FollowedCreature(*this, target);
    if (leader == nullptr || m_pArea == nullptr) return -2;
    if (!follow_actions::MayMove(*this)) return -2;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if ((GetAnimationId() & 0xF000) == kBurrowingType && animation != nullptr && animation->IsEmerged()) {
        // Out of the ground first: the surfaced creature walks, the burrowed one waits.
        if (m_sequence != 15) SendToRouter(new CMessageSetSequence(15, m_id, m_id));
        return 1;
    }
    const CVelGame* game = Game();
    const int16_t formation = std::clamp<int16_t>(game != nullptr ? game->m_nFormation : 0, 0, follow_actions::kFormationTables);
    const int32_t slot = std::clamp<int32_t>(m_currentAction.m_parameter1, 0, CSelectedGroup::kTableMembers - 1);
    CPosition offset = CSelectedGroup::kFormationOffsets[size_t(formation)][size_t(slot)];
    // The offset is enlarged before the turn and divided again after it, so that rotating whole
    // numbers loses less precision. A leader facing 4 turns it by 4 * 360 / 16 = 90 degrees.
    offset.x *= CSelectedGroup::kPointScale;
    offset.y *= CSelectedGroup::kPointScale;
    // The formation's back is the leader's back.
    RotatePoints(&offset, 1, (leader->m_nFacing * 360) / 16);
    CPosition aim{leader->m_pos.x + offset.x * CPathGrid::kCellWidth / CSelectedGroup::kPointScale,
                  leader->m_pos.y + offset.y * CPathGrid::kCellHeight / CSelectedGroup::kPointScale};
    const CVelmora& view = m_pArea->m_cViewport;
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires even for
    // an area of no width.
    aim.x = std::clamp(aim.x, 0, std::max(0, view.m_nAreaWidth - 1));
    aim.y = std::clamp(aim.y, 0, std::max(0, view.m_nAreaHeight - 1));
    const CPosition cell = CPathGrid::CellOfPoint(aim);
    // Using the cell's centre gives the same aim for small moves of the leader within a cell, so
    // the comparison with m_lastPathTarget below can match.
    aim = CPosition{cell.x * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                    cell.y * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
    const CPosition own = CPathGrid::CellOfPoint(m_pos);
    if (own.EqualsXY(cell.x, cell.y)) return 1;
    if (aim.EqualsXY(m_lastPathTarget.x, m_lastPathTarget.y) && m_pPathRequest != nullptr) return 1;
    // The answer is ignored on purpose of staying in formation: after a failed request the action
    // goes on and asks again when the throttle comes round.
    RequestThrottledPath(aim);
    return 1;
}

int16_t CGameSprite::MoveToPointAndWaitAction(CGameEntity*) {
    // The inserted move carries no wait of its own, so the length and the flag are kept on the
    // creature.
    m_nWaitAfterMove = m_currentAction.m_parameter1;
    m_bWaitAfterMove = 1;
    InsertAction(CScriptAction(follow_actions::kActionMoveToPoint, m_currentAction.m_point, 0, 0));
    return -1;
}

int16_t CGameSprite::MoveRelativeAction(CGameEntity*) {
    // The action stays current while an interrupt is pending, and the destination is worked out
    // only afterwards, from where the creature then stands.
    if (m_interruptPending) return 1;
    // The point counts in cells relative to the creature: (2, -1) is two cells right and one up.
    const CPosition point{m_pos.x + CPathGrid::kCellWidth * m_currentAction.m_point.x,
                          m_pos.y + CPathGrid::kCellHeight * m_currentAction.m_point.y};
    const bool running = m_animation.m_pAnimation != nullptr && m_animation.m_pAnimation->IsRunning();
    InsertAction(CScriptAction(running ? follow_actions::kActionRun : follow_actions::kActionMoveToPoint, point, 0, 0));
    return -1;
}

// Walks one handed-down segment in stages: first to its start, then along its cells, then a check
// that the end was reached. Each stage relies on the state left by earlier calls. A finished run
// uses up one segment, and later ones stay in the list.
int16_t CGameSprite::MoveAlongPathAction(CGameEntity*) {
    const auto endOf = [](const std::vector<int32_t>& steps) {
        const int32_t last = steps.back();
        return CPosition{CPathGrid::CellColumn(last) * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                         CPathGrid::CellRow(last) * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
    };
    // Lengths are dropped together with their segments so that both lists keep the same order.
    const auto dropFront = [this] {
        m_pathSegments.erase(m_pathSegments.begin());
        if (!m_pathSegmentLengths.empty()) m_pathSegmentLengths.erase(m_pathSegmentLengths.begin());
    };
    while (!m_pathSegments.empty() && m_pathSegments.front().empty()) dropFront();
    // The first tick decides whether the start is near enough to be worth walking to.
    if (m_actionTicks == 0) {
        if (m_pathSegments.empty()) return -2;
        const int32_t first = m_pathSegments.front().front();
        const CPosition start{CPathGrid::CellColumn(first) * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                              CPathGrid::CellRow(first) * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
        const int32_t dx = start.x - m_pos.x, dy = start.y - m_pos.y;
        const int16_t reached = MoveToPoint(start);
        // The limit is compared squared and in 64 bits, so large differences cannot overflow. An
        // offset of 400 by 300 gives 250000 and stays below 262144; 400 by 400 gives 320000 and is
        // too far.
        if (int64_t(dx) * dx + int64_t(dy) * dy > follow_actions::kSegmentReachSquared || reached == -2) {
            // Too far off, or blocked: a plain walk to where the segment ends serves instead.
            const CPosition end = endOf(m_pathSegments.front());
            // The end has to be read before this, because dropping the segment destroys its steps.
            dropFront();
            InsertAction(CScriptAction(follow_actions::kActionMoveToPointKeepOrder, end, 0, 0));
            return -1;
        }
        return 1;
    }
    // The flag lives in the current action, so the cells are installed once and later ticks go
    // straight to the arrival check.
    if ((m_currentAction.m_internalFlags & int32_t(follow_actions::kSegmentsTaken)) == 0) {
        if (m_pathSegments.empty()) return -2;
        const int32_t first = m_pathSegments.front().front();
        const CPosition start{CPathGrid::CellColumn(first) * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
                              CPathGrid::CellRow(first) * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
        const int16_t result = MoveToPoint(start);
        // A blocked start gives the segment up, so that a later action does not try it again.
        if (result == -2) {
            dropFront();
            return -2;
        }
        if (result != -1) return 1;
        // At the segment's start: its steps become the walk.
        m_currentAction.m_internalFlags |= int32_t(follow_actions::kSegmentsTaken);
        // This refers into the list itself: the copy, the target and the length must all be taken
        // before dropFront erases the segment.
        const std::vector<int32_t>& steps = m_pathSegments.front();
        auto cells = std::make_unique<uint32_t[]>(steps.size());
        for (size_t i = 0; i < steps.size(); ++i) cells[i] = uint32_t(steps[i]);
        // The final stage compares the creature's cell with this target, so it must name the end
        // of the segment and not its start.
        m_lastPathTarget = endOf(steps);
        SetPathCells(std::move(cells), int32_t(steps.size()));
        dropFront();
        return 1;
    }
    if (HasPath() || m_pPathRequest != nullptr) return 1;
    const CPosition own = CPathGrid::CellOfPoint(m_pos), end = CPathGrid::CellOfPoint(m_lastPathTarget);
    // Once path and request are gone, standing in the end cell is success; a walk that stopped
    // elsewhere failed.
    if (own.EqualsXY(end.x, end.y)) return -1;
    return -2;
}

int16_t CGameSprite::AttackOneRoundAction(CGameEntity* target) {
    CGameSprite* creature = AsCreature(target);
    // A target that is gone or outside an area ends the action as done, not as failed.
    if (creature == nullptr || creature->m_pArea == nullptr) return -1;
    if (m_interruptPending) return 1;
    CScriptAction again = m_currentAction;
    // The repeat is a copy with its target cleared. m_currentAction keeps the original specifier,
    // which the attack below takes over.
    again.m_targetSpecifier.m_name = CTextString();
    again.m_targetSpecifier.m_instanceID = -1;
    InsertAction(again);
    CScriptAction attack(follow_actions::kActionAttack);
    attack.m_targetSpecifier = m_currentAction.m_targetSpecifier;
    InsertAction(attack);
    return -1;
}

int16_t CGameSprite::StorePositionAction(CGameEntity*) {
    // Position and facing are kept as a pair for ReturnToStoredPositionAction.
    m_storedPosition = m_pos;
    m_storedFacing = m_nFacing;
    return -1;
}

int16_t CGameSprite::ReturnToStoredPositionAction(CGameEntity*) {
    // A coordinate below 1 counts as nothing stored, and the action is simply done.
    if (m_storedPosition.x < 1 || m_storedPosition.y < 1) return -1;
    const int16_t result = MoveToPoint(m_storedPosition);
    // The stored facing is taken on arrival and also when the way is blocked. The update goes out
    // after the turn, so that it can carry the new facing.
    if (result == -1 || result == -2) {
        TurnToward(m_storedFacing);
        if (m_pArea != nullptr) SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
    } else {
        // While the walk lasts, the creature reports the plain move to a point as its action.
        m_nReportedActionId = follow_actions::kActionMoveToPoint;
    }
    return result;
}

int16_t CGameSprite::RandomTeleportAction(CGameEntity*) {
    // Putting the same action back makes the jump repeat, although this run ends with -1. The main
    // direction below rounds the facing: 5 gives 4, 6 gives 8, and 15 wraps round to 0.
    InsertAction(m_currentAction);
    // The facing to the nearest of the four main directions.
    const int16_t main = int16_t(((m_nFacing + 2) / 4 % 4) * 4);
    // Five sectors of 45 degrees around it; y distances are foreshortened.
    const int32_t distance = 128 + RandomBelow(896);
    const int32_t sector = RandomBelow(5) - 2;
    // A facing step is 22.5 degrees, and taking off 22.5 centres the sector. Main direction 4 with
    // sector 0 starts at 67.5 degrees and spreads around 90, which is west because x takes the
    // negative sine.
    const double angle = (double(main) * 22.5 + sector * 45.0 - 22.5 + RandomBelow(45)) * 3.14159265358979 / 180.0;
    int32_t x = m_pos.x + int32_t(-std::sin(angle) * distance);
    // A distance of 400 straight south becomes 300 on the screen.
    int32_t y = m_pos.y + int32_t(std::cos(angle) * distance) * 3 / 4;
    if (m_pArea != nullptr) {
        // A jump past the border lands on the edge of the area instead of outside it.
        x = std::clamp(x, 0, std::max(0, m_pArea->m_cViewport.m_nAreaWidth - 1));
        y = std::clamp(y, 0, std::max(0, m_pArea->m_cViewport.m_nAreaHeight - 1));
    }
    JumpToPosition(x, y, 1, 0, 1);
    return -1;
}
