// Leaving the area: the creature walks to a travel region, a target or simply out of view, then
// moves to the named area or, when none is named, expires and is taken out of the game.
#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "animation/creature_animation.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_state.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace leave_area {

constexpr int16_t kActionLeaveTimed = 176;
constexpr int16_t kActionLeaveToTarget = 277;
constexpr int16_t kActionLeaveViaRegion = 108;
constexpr int32_t kTicksPerSecond = 15;
// In ticks, like the timed limit: 120 / 15 is 8 seconds.
constexpr int32_t kDefaultLimit = 120;
constexpr int32_t kReplanTicks = 16;
constexpr int32_t kAdjustSteps = 10;

// The left and top edges count as inside, the right and bottom edges do not.
bool Inside(const CRectangle& r, const CPosition& p) {
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

// The inner max keeps the upper bound at 0 for an empty area, since std::clamp needs a low bound
// no greater than the high one.
CPosition Clamped(const CPosition& p, int32_t width, int32_t height) {
    return CPosition{std::clamp(p.x, 0, std::max(0, width - 1)), std::clamp(p.y, 0, std::max(0, height - 1))};
}

}  // namespace leave_area

// Runs afresh on each call: the early checks depart at once, and what remains picks a goal and
// walks there. It gives 0 while the walk goes on and -2 when there is no area or no way.
int16_t CGameSprite::LeaveAreaAction(CGameEntity* target) {
    using leave_area::Clamped;
    CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    const bool named = !action.m_text1.IsEmpty();
    // The common end of the action. With a named area the leaving mark is taken back before the
    // move; without one the creature stays put and relies on the removal time set in step 5.
    const auto depart = [&]() -> int16_t {
        if (!named) {
            m_bClearActionsDeferred = 1;
            return -1;
        }
        sprite_actions::SendToSelf(*this, new CMessageClearLeavingFlag(m_id, m_id));
        m_bTransitionMark = 0;
        return MoveToArea(action.m_text1, CPosition{action.m_parameter1, action.m_parameter2}, action.m_parameter3, 0, 0);
    };
    // 1
    if (m_pArea == nullptr) return -2;
    // 2
    const CVelmora& view = m_pArea->m_cViewport;
    const CPosition corner = view.GetViewPosition();
    CRectangle visible{corner.x, corner.y, corner.x + view.GetViewWidth(), corner.y + view.GetViewHeight()};
    // A view scrolled past the top or left border would give negative coordinates, which are no
    // place to walk to.
    visible.left = std::max(0, visible.left);
    visible.top = std::max(0, visible.top);
    const int32_t L = visible.left, T = visible.top, R = visible.right, B = visible.bottom;
    const int32_t midX = L + ((R - L) >> 1), midY = T + ((B - T) >> 1);
    sprite_actions::SendToSelf(*this, new CMessageSetLeaving(m_id, m_id));
    m_bTransitionMark = 1;
    CVelGame* game = Game();
    // Asked before LeaveParty, so the search range in step 8 still treats the creature as a member
    // during this call.
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (member) LeaveParty();
    // 3
    const int32_t limit = id == leave_area::kActionLeaveTimed ? leave_area::kTicksPerSecond * action.m_parameter1
                                                              : leave_area::kDefaultLimit;
    // Comes before the walking steps, so a creature that is blocked still gets away. For the timed
    // action with parameter 1 at 10 the limit is 15 * 10 = 150 ticks.
    if (m_actionTicks >= limit) return depart();
    // 4
    if (GetStoredHitPoints() <= 0) return depart();
    // 5
    if (!named) m_removalTime = sprite_actions::GameTime();
    // 6
    if (!leave_area::Inside(visible, m_pos)) return depart();
    // 7
    const bool replan = m_actionTicks % leave_area::kReplanTicks == 0 && leave_area::Inside(visible, action.m_point);
    // A search still pending counts as walking, otherwise step 11 would let a second one be asked
    // for.
    const bool walking = HasPath() || m_pPathRequest != nullptr;
    // Without a named area parameter 2 is a mark: 1 means the corners failed and step 12 is
    // skipped. Losing the path allows them again. With a named area the field is the y of the
    // arrival point and must not be overwritten.
    if (!HasPath() && !named) action.m_parameter2 = 0;
    // 8
    int32_t regionId = -1;
    if (id == leave_area::kActionLeaveViaRegion || id == leave_area::kActionLeaveTimed) {
        // For an outsider a sight of 100 gives 10000, while 200 gives 40000, which reads back as
        // -25536.
        const int32_t sight = GetVisualRange();
        // Outsiders search with the square kept to 16 bits and read back signed: the search
        // squares it once more.
        const int32_t range = member ? sight : int32_t(int16_t(uint16_t(uint32_t(sight * sight) & 0xFFFF)));
        regionId = m_pArea->GetNearestTravelRegion(m_id, range, m_walkTerrain, 0, 0);
    }
    // 9
    if (id == leave_area::kActionLeaveToTarget && target != nullptr) {
        // Both -1 and -2 lead to departure, so a target that cannot be reached does not hold the
        // creature here.
        const int16_t result = MoveToObject(target);
        return result == -1 || result == -2 ? depart() : 0;
    }
    // 10
    if (regionId != -1) {
        CObjectSpecifier region;
        region.m_instanceID = regionId;
        CGameEntity* resolved = ResolveActionTarget(region, 0);
        const int16_t result = MoveToObject(resolved);
        return result == -1 || result == -2 ? depart() : 0;
    }
    // 11
    if (!replan && walking) return 0;
    const int32_t width = view.m_nAreaWidth, height = view.m_nAreaHeight;
    CRectangle bounds{0, 0, 0, 0};
    CPosition centre{0, 0};
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) animation->GetSelectionBounds(bounds, centre);
    // Both are 0 when there is no animation, and the goal then lies one pixel beyond the view.
    const int32_t w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
    const CPosition own = CPathGrid::CellOfPoint(m_pos);
    const uint8_t space = uint8_t(CCreatureAnimation::GetAnimationSizeValue(m_animation));
    CPosition taken{-1, -1}, cell{-1, -1};
    // Writes taken and cell only on success, so a failed try leaves no half-made goal. The walk
    // goes to the clamped point, while the adjusted cell serves for the comparison in step 14.
    const auto test = [&](const CPosition& point) {
        const CPosition clamped = Clamped(point, width, height);
        CPosition c = CPathGrid::CellOfPoint(clamped);
        if (!m_pArea->AdjustTargetToVisibleCell(own, c, space, leave_area::kAdjustSteps)) return false;
        taken = clamped;
        cell = c;
        return true;
    };
    // 12
    bool found = false;
    if (action.m_parameter2 == 0) {
        const bool left = m_pos.x < midX, above = m_pos.y < midY;
        // The corner nearest the creature, far enough out to hide its whole body. With L = 320, w
        // = 40 and the creature in the left half, p.x is 320 - 40 - 1 = 279.
        CPosition p{left ? L - w - 1 : R + w + 1, above ? T - h - 1 : B + h + 1};
        // A goal in or before the first cell column or row moves to the other side: L = 32 and w =
        // 40 give -9, so R + 41 is taken. If that side lies outside the area too, the next two
        // lines turn it back and test() clamps it.
        if (p.x / 16 <= 0) p.x = R + w + 1;
        if (p.y / 12 <= 0) p.y = B + h + 1;
        if (p.x / 16 >= width / 16) p.x = L - w - 1;
        if (p.y / 12 >= height / 12) p.y = T - h - 1;
        found = test(p);
        if (!found) {
            // Second try: the opposite corner, this time on the border of the view itself.
            CPosition q{left ? R : L, above ? B : T};
            if (q.x / 16 == 0) q.x = R;
            if (q.y / 12 == 0) q.y = B;
            if (q.x / 16 == width / 16) q.x = L;
            if (q.y / 12 == height / 12) q.y = T;
            found = test(q);
        }
    }
    // 13
    if (!found) {
        // A path already being walked is worth more than a new scan of the edges.
        if (HasPath()) return 0;
        // Steps are one cell wide here and one cell high in the next loop. The first point that
        // passes ends the scan.
        for (int32_t x = L; !found && x <= R; x += 16) found = test(CPosition{x, T}) || test(CPosition{x, B});
        for (int32_t y = T; !found && y <= B; y += 12) found = test(CPosition{L, y}) || test(CPosition{R, y});
        if (!found) {
            taken = Clamped(CPosition{L, T}, width, height);
            cell = CPathGrid::CellOfPoint(taken);
        }
        if (!named) action.m_parameter2 = 1;
    }
    // 14
    if (cell.EqualsXY(own.x, own.y)) return depart();
    // Kept in the action so that step 7 can notice when scrolling has brought the goal back into
    // view.
    action.m_point = taken;
    const int16_t result = MoveToPoint(taken);
    // Both results become 0: arrival alone does not end the action, the checks at the top decide
    // on a later call.
    if (result == -1 || result == 1) {
        m_lastWalkEnd = taken;
        return 0;
    }
    if (result == -2) {
        m_bClearActionsDeferred = 1;
        return -2;
    }
    return result;
}
