// The walking step: the pending path search's result, the move along the path in 1/1024 pixel,
// the footprint, the footsteps and the sight circle; the glide and the turn.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_creature_stop.h"
#include "messages/creature/message_follow_path.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_update.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search_request.h"

namespace {

using sprite_actions::IsPartyMember;
using sprite_actions::SessionActive;

// Number of ticks a party member waits behind a standing creature before the cell is treated like
// any other obstacle.
constexpr int32_t kBumpLimit = 25;
constexpr uint16_t kBattleSong = 3;

uint8_t MoveScale(CAnimationHolder& holder) {
    // Without an animation the scale is 0, which makes the velocity from AimAt zero.
    CCreatureAnimation* animation = holder.m_pAnimation.get();
    return animation != nullptr ? animation->GetCurrentMoveScale() : 0;
}

// The velocity toward a pixel point: y is compared in square units (4/3 of a screen pixel).
// Answers false when the creature stands on the point.
bool AimAt(const CPosition& from, const CPosition& pixel, int32_t squareY, int32_t scale, int32_t (&velocity)[2]) {
    // The vertical distance is stretched by 4/3 so that a length means the same in every
    // direction. The resulting velocity is in 1/1024 pixel across and 1/1024 square unit down.
    const int64_t dx = int64_t(pixel.x) - from.x;
    const int64_t dy = int64_t(squareY) - int64_t(from.y) * 4 / 3;
    const int64_t dist = std::llround(std::sqrt(double(dx * dx + dy * dy)));
    if (dist == 0) return false;
    if (scale >= 9) {
        // Fast creatures get a whole number of equal steps, so they land on the point instead of
        // jumping past it. With dx 50 and scale 12 there are (50 + 6) / 12 = 4 steps of 12.5
        // pixels. Slow ones below keep their exact speed: scale 6 gives 6 pixels a tick.
        const int64_t steps = dist < scale ? 1 : (dist + scale / 2) / scale;
        velocity[0] = int32_t(dx * 1024 / steps);
        velocity[1] = int32_t(dy * 1024 / steps);
    } else {
        velocity[0] = int32_t(scale * dx * 1024 / dist);
        velocity[1] = int32_t(scale * dy * 1024 / dist);
    }
    return true;
}

}  // namespace

// Rounded up, so that the pixel row comes back unchanged through x 3 / 4 >> 10.
int32_t FixedSquareY(int32_t y) { return int32_t((int64_t(y) * 4096 + 2) / 3); }

namespace {

// A cell's square-unit centre row: 16 square units a row.
int32_t SquareCentreY(const CPosition& cell) { return cell.y * 16 + 8; }

}  // namespace

CPosition CGameSprite::PathStepCell(uint32_t index) {
    return CPosition{CPathGrid::CellColumn(int32_t(index)), CPathGrid::CellRow(int32_t(index))};
}

// ---- the walking step ----

void CGameSprite::WalkStep() {
    // Without a path the creature looks after its pending request, and nothing moves in that call.
    // With a path it aims, moves and tests the cells it enters.
    if (!HasPath()) {
        CPathSearchRequest* request = m_pPathRequest;
        if (request == nullptr) return;
        // The delay is counted down here because a delayed request is not in the queue yet. A
        // delay of 3 becomes 2, then 1, and the third call queues it.
        if (request->m_nState == CPathSearchRequest::kStateNew && request->m_nDelay != 0) {
            if (request->m_nDelay > 1) {
                --request->m_nDelay;
                return;
            }
            request->m_nDelay = 0;
            if (CVelGame* game = Game()) game->QueuePathSearchRequest(request);
            return;
        }
        if (request->m_nState == CPathSearchRequest::kStateNew) {
            // A new request without a delay is already queued, so there is only waiting to do
            // unless a repath is asked for.
            if (!request->m_bRepath) return;
            // The queued object cannot be reused, since the game's queue still holds it. It is
            // marked abandoned for the queue to free, and the search goes on with a copy. The
            // member is cleared first so that SetPath does not cancel the abandoned request again.
            request->m_nState = CPathSearchRequest::kStateAbandoned;
            m_pPathRequest = nullptr;
            std::unique_ptr<CPathSearchRequest> copy = CPathSearchRequest::CopyFrom(*request);
            if (copy == nullptr) {
                SetSequence(kSequencePause);
                return;
            }
            SetPath(copy.release(), false, false);
            return;
        }
        switch (request->m_nState) {
        // A missing target also raises the failure flag and then shares the clean-up of a failed
        // search.
        case CPathSearchRequest::kStateNoTarget:
            m_bPathFailed = 1;
            [[fallthrough]];
        case CPathSearchRequest::kStateFailed:
            delete request;
            m_pPathRequest = nullptr;
            SetSequence(kSequencePause);
            return;
        case CPathSearchRequest::kStateSearched:
            break;
        default:
            return;
        }
        // Found: the path goes to every machine through the owner's path message.
        std::unique_ptr<uint32_t[]> path = std::move(request->m_pPath);
        // A search may end without any path; the length then counts as 0 whatever the request
        // says.
        const int32_t n = path != nullptr ? request->m_nPathLength : 0;
        const bool secondary = request->m_bSecondary != 0;
        const bool reached = request->m_nResult == 1;
        const CPosition cell = CPathGrid::CellOfPoint(m_pos);
        std::vector<uint32_t> cells;
        int32_t position = 1;
        if (secondary && HasPath() && n > 1) {
            // A continuation from the end of the path walked: the walk goes on along both.
            cells.assign(m_pathSteps.get(), m_pathSteps.get() + m_nPathSteps);
            cells.insert(cells.end(), path.get() + 1, path.get() + n);
            position = std::clamp(m_nPathStep, 1, m_nPathSteps);
        } else if (n > 0) {
            cells.assign(path.get(), path.get() + n);
        }
        if (!cells.empty()) {
            const CPosition last = PathStepCell(cells.back());
            // The path is not stored here: it travels in a message addressed to this same
            // creature, with the current cell, the step to go on from and the pixel centre of the
            // last cell.
            SendToRouter(new CMessageFollowPath(CPathGrid::CellIndex(cell.x, cell.y), cells.data(), int32_t(cells.size()),
                                                position, last.x * 16 + 8, last.y * 12 + 6, m_id, m_id));
        }
        // In a session the sprite's state follows the path at once, so the pending update is no
        // longer needed.
        if (SessionActive()) {
            SendToRouter(new CMessageSpriteUpdate(*this, m_id, m_id));
            m_bUpdatePending = 0;
        }
        // A search that ended short of its target goes on from the path's end on the secondary
        // queue; one that reached it, a continuation, or a one-cell path ends the search here.
        if (secondary || n <= 1 || reached) {
            delete request;
            m_pPathRequest = nullptr;
            // A one-cell path means there is nowhere to walk, so the creature pauses. The sequence
            // goes by message unless it is already pausing.
            if (n == 1 && m_sequence != kSequencePause) SendToRouter(new CMessageSetSequence(kSequencePause, m_id, m_id));
            if (n <= 1) return;
        } else {
            // The same request is reused to search on from the last cell. The path was moved into
            // the local variable above, so its cells can still be read here. SetPath sees its own
            // pending request and does not free it.
            request->m_startCell = PathStepCell(path[n - 1]);
            request->m_pPath.reset();
            request->m_nPathLength = 0;
            SetPath(request, false, true);
        }
        // SetPath leaves the creature in the ready sequence, so the walk sequence has to come
        // after it.
        SetSequence(CCreatureAnimation::SEQ_WALK);
        ResetWalkSound();
        if (m_nWaitPartnerId != -1) {
            SendToRouter(new CMessageSetWaitSignal(m_id, m_nWaitPartnerId));
            m_nWaitPartnerId = -1;
        }
        return;
    }

    const uint8_t scale = MoveScale(m_animation);
    CGameArea* area = m_pArea;
    // 1: arrival on the 8 x 6 block of the step target.
    if (m_ptStepTarget.x / 8 == (m_pos.x + 4) / 8 && m_ptStepTarget.y / 6 == (m_pos.y + 3) / 6) {
        // The last cell has been reached. With a search still pending the creature stands ready
        // for the continuation; otherwise it pauses.
        if (m_nPathStep >= m_nPathSteps || m_nPathStep < 0) {
            ClearPath();
            SetSequence(m_pPathRequest != nullptr ? CCreatureAnimation::SEQ_READY : kSequencePause);
            // The sight circle was left behind when the creature crossed an impassable cell, so it
            // is brought up to the final position now.
            if (!m_bViewerPlaced && area != nullptr) {
                if (area->m_cSightMap.IsViewer(m_id))
                    area->m_cSightMap.MoveViewer(CPosition{m_viewerPos[0], m_viewerPos[1]}, m_pos, m_id, m_sightTerrain,
                                                 m_visualRangeFactor, false);
                m_viewerPos[0] = m_pos.x;
                m_viewerPos[1] = m_pos.y;
                m_bViewerPlaced = 1;
            }
            return;
        }
        const CPosition next = PathStepCell(m_pathSteps[size_t(m_nPathStep)]);
        ++m_nPathStep;
        const CPosition centre{next.x * 16 + 8, next.y * 12 + 6};
        if (!AimAt(m_pos, centre, SquareCentreY(next), scale, m_velocity)) {
            ClearPath();
            SetSequence(m_pPathRequest != nullptr ? CCreatureAnimation::SEQ_READY : kSequencePause);
            return;
        }
        m_ptStepTarget = centre;
        // Only the wanted facing is set; the movement already runs toward the new cell while
        // StepTurn turns the body.
        TurnToward(GetDirectionTo(centre));
    } else if (m_nPathStep > 0) {
        // 2: the aim is taken again every tick.
        const CPosition target = m_ptStepTarget;
        const CPosition cellOfTarget = CPathGrid::CellOfPoint(target);
        // The velocity is cut to whole 1/1024 units, so taking it anew from the real position
        // keeps small errors from adding up over a long straight path.
        AimAt(m_pos, target, SquareCentreY(cellOfTarget), scale, m_velocity);
    }
    // 3
    const int turn = std::abs(m_nFacing - m_nWantedFacing);
    // While the body is still far from its wanted facing, the creature counts as walking
    // backwards: facing 0 with 6 wanted differs by 6 and sets the flag, a difference of 4 does
    // not.
    m_bWalkBackwardsAuto = !m_bWalkBackwards && turn >= 5 && turn <= 8 ? 1 : 0;

    // 4: the move. A position set from outside the walk (a jump, a placement) restarts the fixed
    // point from it.
    if ((m_fixedPos[0] >> 10) != m_pos.x || (int32_t(int64_t(m_fixedPos[1]) * 3 / 4) >> 10) != m_pos.y) {
        // The fixed point keeps the fractions that m_pos drops, so it is replaced only when the
        // two disagree. The rounding matters for y: row 50 gives 68267, which comes back as 51200
        // >> 10 = 50, while plain truncation would give 68266 and row 49.
        m_fixedPos[0] = m_pos.x * 1024;
        m_fixedPos[1] = FixedSquareY(m_pos.y);
    }
    const CPosition before = m_pos;
    const int32_t fixedBefore[2] = {m_fixedPos[0], m_fixedPos[1]};
    // Remembers where the creature stood before this move; SetStepBackPoint writes the same field
    // when a step is refused.
    m_glideCentre[0] = before.x;
    m_glideCentre[1] = before.y;
    m_fixedPos[0] += m_velocity[0];
    m_fixedPos[1] += m_velocity[1];
    m_pos.x = m_fixedPos[0] >> 10;
    m_pos.y = int32_t(int64_t(m_fixedPos[1]) * 3 / 4) >> 10;
    const CPosition oldCell = CPathGrid::CellOfPoint(before);
    const CPosition newCell = CPathGrid::CellOfPoint(m_pos);
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);

    // Undoes the move in pixels and in fixed point together. If only one went back, the next tick
    // would see them disagree and lose the fraction.
    const auto restore = [&] {
        m_pos = before;
        m_fixedPos[0] = fixedBefore[0];
        m_fixedPos[1] = fixedBefore[1];
    };

    // Within one cell the footprint does not change, so no test is needed. Creatures in layer 2
    // skip the test as well.
    if ((oldCell.x == newCell.x && oldCell.y == newCell.y) || m_nDrawLayer == 2 || area == nullptr) {
        // 5
        if (m_sequence != CCreatureAnimation::SEQ_WALK) SetSequence(CCreatureAnimation::SEQ_WALK);
        PlayFootsteps();
    } else {
        // 6: the footprint leaves the old cell before the way is tested.
        const CPosition newPos = m_pos;
        // The footprint was laid at the old position, so m_pos is put back while it is erased. Its
        // earlier state is noted first, so that a creature without a footprint does not gain one
        // when the step is refused.
        m_pos = before;
        const bool hadFootprint = m_bFootprintSet != 0;
        ClearSearchMapFootprint(size);
        m_pos = newPos;
        bool blocked = false;
        bool waiting = false;
        // A creature owned by another machine is not tested here: it follows the path it was sent.
        const bool remote = SessionActive() && !IsOwnedLocally();
        if (!remote) {
            // Every cell the move crosses, along the longer axis.
            const int32_t cx = newCell.x - oldCell.x, cy = newCell.y - oldCell.y;
            // A fast creature may cross several cells in a tick, so each one is tested. From (10,
            // 10) to (12, 11) the span is 2 and the cells are (11, 11) and (12, 11). The span is
            // at least 1 because the cells differ.
            const int32_t span = std::max(std::abs(cx), std::abs(cy));
            for (int32_t i = 1; i <= span && !blocked && !waiting; ++i) {
                const CPosition cell{oldCell.x + int32_t(std::lround(double(cx) * i / span)),
                                     oldCell.y + int32_t(std::lround(double(cy) * i / span))};
                const uint8_t* flags = area->m_cSearchMap.GetFlags(cell);
                const bool standing = flags != nullptr && (*flags & CPathGrid::kHardCounter) != 0;
                // Party members wait for someone standing in the way, who may soon move on. After
                // 25 waits the cell goes through the block test below.
                if (standing && IsPartyMember(m_id) && m_nBumpCount < kBumpLimit) {
                    waiting = true;
                } else if (area->m_cSearchMap.IsFootprintBlocked(cell, m_walkTerrain, uint8_t(size), true) != 0 &&
                           !PushAsideBlockers(oldCell, cell)) {
                    // PushAsideBlockers is called only when the cell is blocked, because it really
                    // moves other creatures. The step is refused only if the cell stays blocked
                    // after that.
                    blocked = true;
                }
            }
        }
        if (waiting) {
            // The position goes back before the footprint does, so that the footprint lands on the
            // old cell. The path is kept, and the next tick tries the same step again.
            restore();
            if (hadFootprint) SetSearchMapFootprint(size);
            if (m_sequence != CCreatureAnimation::SEQ_READY) SetSequence(CCreatureAnimation::SEQ_READY);
            ++m_nBumpCount;
        } else if (blocked) {
            // 7
            restore();
            if (hadFootprint) SetSearchMapFootprint(size);
            SetStepBackPoint();
            // The count starts again, so the next obstacle gets the full number of waits.
            m_nBumpCount = 0;
            if (CPathSearchRequest* request = m_pPathRequest) {
                const bool notRun = (request->m_nState == CPathSearchRequest::kStateNew && request->m_nDelay == 0) ||
                                    request->m_nState == CPathSearchRequest::kStateRunning;
                // A request in the game's queue cannot be changed, so it is abandoned and replaced
                // by a copy. A request outside the queue is emptied of its path and reused
                // directly. Both start with a delay, so that a blocked crowd does not search all
                // in one frame.
                if (notRun) {
                    request->m_nState = CPathSearchRequest::kStateAbandoned;
                    m_pPathRequest = nullptr;
                    std::unique_ptr<CPathSearchRequest> copy = CPathSearchRequest::CopyFrom(*request);
                    if (copy == nullptr)
                        SetSequence(kSequencePause);
                    else
                        SetPath(copy.release(), true, false);
                } else {
                    request->m_pPath.reset();
                    request->m_nPathLength = 0;
                    SetPath(request, true, false);
                }
            } else {
                // With no search pending, the goal is the last cell of the path. It is read before
                // the call because MoveAlongPath clears the path.
                const CPosition last = PathStepCell(m_pathSteps[size_t(m_nPathSteps - 1)]);
                MoveAlongPath(CPosition{last.x * 16 + 8, last.y * 12 + 6}, true);
            }
            SetSequence(CCreatureAnimation::SEQ_WALK);
        } else {
            m_nBumpCount = 0;
            if (m_sequence != CCreatureAnimation::SEQ_WALK) SetSequence(CCreatureAnimation::SEQ_WALK);
            // A remote creature gets its footprint at the new cell even if it had none, since its
            // steps are not tested here.
            if (hadFootprint || remote) SetSearchMapFootprint(size);
            // The sound belongs to the ground of the cell just left. It goes into the current
            // sample, and PlayFootsteps copies it to the other one when the next step sounds.
            if (CCreatureAnimation* animation = m_animation.m_pAnimation.get()) {
                CResourceName name;
                animation->GetWalkSound(name, area->m_cSearchMap.GetTerrainClass(oldCell));
                m_sndEffects[m_nWalkChannel & 1].SetResource(name);
            }
            PlayFootsteps();
        }
    }

    // 8: the sight circle follows by 32-pixel blocks.
    if (area == nullptr || m_pArea != area) return;
    // The last sight position is compared by blocks, so the costly move of the circle happens at
    // most once per 32 pixels of walking in a direction.
    const bool moved = m_pos.x / 32 != m_viewerPos[0] / 32 || m_pos.y / 32 != m_viewerPos[1] / 32;
    if (moved && area->m_cSightMap.IsViewer(m_id) && (IsOwnedLocally() || !SessionActive())) {
        int16_t used = 0;
        if (area->m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(m_pos), m_walkTerrain, used, false) ==
            CPathGrid::kImpassable) {
            // The circle stays where it was while the creature is on an impassable cell. The
            // cleared flag makes the end of the path catch up.
            m_bViewerPlaced = 0;
        } else {
            area->m_cSightMap.MoveViewer(CPosition{m_viewerPos[0], m_viewerPos[1]}, m_pos, m_id, m_sightTerrain,
                                         m_visualRangeFactor, false);
            m_viewerPos[0] = m_pos.x;
            m_viewerPos[1] = m_pos.y;
            m_bViewerPlaced = 1;
        }
        // Each party slot has one bit, so slot 2 sets the value 4. The bits are only set while the
        // world screen is the active one.
        CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
        const CVelGame* game = Game();
        if (world != nullptr && game != nullptr && g_pHollin != nullptr && g_pHollin->GetActiveEngine() == world)
            if (const int slot = game->GetPortraitSlotOfId(m_id); slot >= 0 && slot < 8)
                world->m_nPartySightChanged = uint8_t(world->m_nPartySightChanged | (1u << slot));
    }
}

// ---- sounds ----

bool CGameSprite::MayPlayWalkSounds() const {
    // The combat option silences everyone, the footstep option only party members. Creatures
    // outside the visible area make no sound.
    if ((GetActiveStats().m_dwStateFlags & kStateSilenced) != 0 || m_pArea == nullptr) return false;
    const CVelGame* game = Game();
    if (game == nullptr) return false;
    if (m_pArea->m_nSongType == kBattleSong && game->m_options.m_bDisableFootStepsDuringCombat) return false;
    if (IsPartyMember(m_id) && !game->m_options.FootstepsEnabled()) return false;
    return game->GetVisibleArea() == m_pArea;
}

int32_t CGameSprite::GetListenerVolume() const {
    // Without a mixer the distance is measured from the origin.
    int lx = 0, ly = 0, lz = 0;
    if (const CSoundMixer* mixer = g_pHollin != nullptr ? g_pHollin->GetSoundMixer() : nullptr)
        mixer->GetListenerPosition(lx, ly, lz);
    const int64_t dx = int64_t(m_pos.x) - lx, dy = int64_t(m_pos.y) - ly;
    // The distance is squared and counted in cells of 16 x 12 pixels. At 640 pixels to the side it
    // is 1600, the loss is 24 and the volume 75; at 80 cells the loss reaches 99 and nothing is
    // heard.
    const int64_t fall = (dy * dy / 144 + dx * dx / 256) * 99 / 6400;
    return int32_t(std::max<int64_t>(0, 99 - fall));
}

void CGameSprite::PlayFootsteps() {
    if (!MayPlayWalkSounds()) return;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const int32_t frequency = animation != nullptr ? animation->GetSoundFrequency() : 0;
    // The count before the increase is tested, so the first tick after a reset sounds at once: a
    // frequency of 10 plays at ticks 0, 10 and 20. Ticks during which sounds are not allowed are
    // not counted.
    const int32_t old = m_nWalkSoundTicks++;
    if (frequency <= 0 || old % frequency != 0) return;
    CSoundSample& previous = m_sndEffects[m_nWalkChannel & 1];
    // Two samples take turns so that a new step does not cut off the one before. Only the current
    // sample is kept loaded with the right sound, so its name is carried over to the next.
    m_nWalkChannel ^= 1;
    CSoundSample& next = m_sndEffects[m_nWalkChannel];
    next.Stop();
    next.SetResource(previous.GetResourceName());
    if (!next.GetResourceName().IsSet()) return;
    next.SetVolume(GetListenerVolume());
    next.PlayAt(m_pos.x, m_pos.y, m_posZ, false);
}

void CGameSprite::ResetWalkSound() {
    // The sound is loaded into sample 0 to match the channel chosen here. PlayFootsteps reads its
    // name from the current channel, so the two must agree.
    m_nWalkSoundTicks = 0;
    m_nWalkChannel = 0;
    CResourceName name;
    if (CCreatureAnimation* animation = m_animation.m_pAnimation.get(); animation != nullptr && m_pArea != nullptr)
        animation->GetWalkSound(name, m_pArea->m_cSearchMap.GetTerrainClass(CPathGrid::CellOfPoint(m_pos)));
    m_sndEffects[0].SetResource(name);
}

// ---- glide and turn ----

void CGameSprite::GlideStep() {
    // Once the steps are used up the call does nothing. Positions come from the step number and
    // the fixed centre, not from the last position, so rounding to whole pixels does not build up.
    if (!(m_glideStep < m_glideSteps)) return;
    const double step = m_glideStep;
    const double scale = MoveScale(m_animation);
    if (m_glideMode == 1 || m_glideMode == -1) {
        // The radius is a divisor, so with radius 0 the creature stays in place and only turns.
        if (m_glideRadius != 0) {
            // Each step covers scale pixels of the arc, which is scale / radius radians. Scale 8
            // on radius 64 turns 0.125 a step, and the 12.57 steps of a quarter turn add up to
            // half of pi.
            const double angle = m_glideMode * step * scale / m_glideRadius + m_glideAngle;
            m_pos.x = int32_t(m_glideRadius * std::cos(angle) + m_glideCentre[0]);
            m_pos.y = int32_t(m_glideCentre[1] - m_glideRadius * std::sin(angle) * 3 / 4);
        }
        // The creature faces along the arc, a quarter turn away from the centre. Moving down with
        // the centre to its right, the direction to the centre is 12, and 12 + 4 wraps to facing
        // 0.
        const int16_t toCentre = GetDirectionTo(CPosition{m_glideCentre[0], m_glideCentre[1]});
        TurnToward(int16_t((toCentre + (m_glideMode == 1 ? 4 : 12)) & 15));
    } else if (m_glideSteps > 0) {
        // The cap makes the last step end exactly at the full distance. Vertical movement covers
        // 3/4 of it: a distance of 100 is 100 pixels sideways but 75 up or down.
        const double used = std::min(step + 1, m_glideSteps);
        const double along = used * m_glideRadius / m_glideSteps;
        switch (m_nFacing) {
        case 0: m_pos.y = int32_t(m_glideCentre[1] + along * 3 / 4); break;
        case 4: m_pos.x = int32_t(m_glideCentre[0] - along); break;
        case 12: m_pos.x = int32_t(m_glideCentre[0] + along); break;
        default: m_pos.y = int32_t(m_glideCentre[1] - along * 3 / 4); break;
        }
    }
    m_glideStep += 1;
    if (step + 1 + 1 >= m_glideSteps) SetSequence(CCreatureAnimation::SEQ_READY);
}

void CGameSprite::StepTurn() {
    if (m_nFacing == m_nWantedFacing) return;
    const int32_t scale = MoveScale(m_animation);
    // Slow creatures do not turn on every tick. Scales 0 to 5 give a period of 2, scales 6 to 11 a
    // period of 1. Comparing with the id lets half of the slow ones turn on even ticks and the
    // others on odd ones.
    if (scale < 12) {
        const uint32_t period = uint32_t(2 - scale / 6);
        const CVelGame* game = Game();
        const uint32_t now = game != nullptr ? game->m_worldTimer.m_gameTime : 0;
        if (uint32_t(m_id) % period != now % period) return;
    }
    // A wanted facing may have been set without a direction; TurnToward works out the way round
    // from it.
    if (m_nTurnDir == 0) TurnToward(m_nWantedFacing);
    if (m_nTurnBoost > 0) {
        // A half turn starts gently and then speeds up. The boost of 4 drops to 2 without effect,
        // then to 0 with two extra facings, so a turn from 0 to 8 runs 2, 6, 8.
        m_nTurnBoost = int16_t(m_nTurnBoost - 2);
        if (m_nTurnBoost <= 1) m_nFacing = int16_t((m_nFacing + 2 * m_nTurnDir) & 15);
    }
    // At most two facings are taken here, and the test between them keeps the turn from running
    // past the wanted one.
    if (m_nFacing != m_nWantedFacing) {
        m_nFacing = int16_t((m_nFacing + m_nTurnDir) & 15);
        if (m_nFacing != m_nWantedFacing) m_nFacing = int16_t((m_nFacing + m_nTurnDir) & 15);
    }
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation != nullptr) animation->SetDirection(m_nFacing);
    if (!MayPlayWalkSounds()) return;
    // The last turning sound is stopped even if the animation then names no new one.
    m_sndTurn[0].Stop();
    const char* armor = animation != nullptr ? animation->GetArmorSound() : nullptr;
    if (armor == nullptr || *armor == 0) return;
    m_sndTurn[0].SetResource(CResourceName(armor));
    m_sndTurn[0].SetVolume(GetListenerVolume());
    m_sndTurn[0].PlayAt(m_pos.x, m_pos.y, m_posZ, false);
}

void CGameSprite::SetStepBackPoint() {
    // Finds the point one move step behind the creature, opposite to its facing. At (100, 60) with
    // scale 8, facing 4 looks left and gives (108, 60), while facing 0 looks down and gives (100,
    // 54). The diagonal facings shift both axes.
    const int32_t s = MoveScale(m_animation);
    const int16_t f = int16_t(m_nFacing & 15);
    int32_t x = m_pos.x, y = m_pos.y;
    if (f >= 2 && f <= 7) x += s;
    if (f >= 10) x -= s;
    if (f == 4 || f == 5 || f == 12 || f == 13) {
    } else if (f >= 6 && f <= 11) {
        y += s * 3 / 4;
    } else {
        y -= s * 3 / 4;
    }
    m_glideCentre[0] = x;
    m_glideCentre[1] = y;
}

bool CGameSprite::PushAsideBlockers(const CPosition&, const CPosition& toCell) {
    // Answers whether the cell is free for the walker after any pushing. A creature may push if it
    // holds a footprint, if its m_EA is below 31, or if its stats carry the push flag; it is
    // refused only when all three are missing.
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    if (!HoldsFootprint() && m_objectSpecifier.m_EA >= 31 &&
        (m_derivedStats == nullptr || (m_derivedStats->m_nUpdateFlags & CCreatureStats::kMayPushAside) == 0))
        return false;
    CGameArea* area = m_pArea;
    if (area == nullptr) return false;
    // A cell that already holds more footprints than its counters can tell is too crowded.
    if (const uint8_t* flags = area->m_cSearchMap.GetFlags(toCell)) {
        // The two counters share one byte of cell flags, so each is shifted down before they are
        // added. A hard count of 8 and a soft count of 8 make 16, and nobody is pushed.
        const int hard = (*flags & CPathGrid::kHardCounter) >> 4, soft = (*flags & CPathGrid::kSoftCounter) >> 1;
        if (hard + soft > 15) return false;
    }
    // Creatures holding a stationary footprint over the cell are moved to a free neighbour.
    std::vector<int32_t> near;
    const CPosition centre{toCell.x * 16 + 8, toCell.y * 12 + 6};
    CObjectSpecifier any;
    // The range is deliberately wider than needed, since large creatures can cover the cell from
    // some way off. For size 3 it is 144 pixels; the reach test below narrows the result.
    area->GetObjectsInRange(centre, any, ((size + 15) / 2) * 16, m_walkTerrain, near, false, false);
    for (int32_t id : near) {
        CGameSprite* other = FindCreatureById(id);
        // Only other creatures whose footprint is on the map can be blocking the cell.
        if (other == nullptr || other == this || other->m_footprintSize == 0 || !other->m_bFootprintSet) continue;
        const CPosition at = CPathGrid::CellOfPoint(other->m_pos);
        const int32_t otherSize = CCreatureAnimation::GetAnimationSizeValue(other->m_animation);
        // Its footprint covers the needed cell, or lies where the walker's would.
        const int32_t reach = std::max(1, (otherSize + size) / 2);
        // The reach is half the sum of both sizes and at least 1: sizes 3 and 5 give 4 cells along
        // either axis.
        if (std::abs(at.x - toCell.x) > reach || std::abs(at.y - toCell.y) > reach) continue;
        // The footprint is lifted so that the creature does not block its own neighbouring cells.
        // Both outcomes below lay it again, at the new cell or at the old one.
        other->ClearSearchMapFootprint(otherSize);
        bool moved = false;
        for (int dy = -1; dy <= 1 && !moved; ++dy)
            for (int dx = -1; dx <= 1 && !moved; ++dx) {
                if (dx == 0 && dy == 0) continue;
                const CPosition cell{at.x + dx, at.y + dy};
                // The walker's needed cell is left out, or the creature could be pushed right into
                // its way.
                if (!area->m_cSearchMap.ContainsCell(cell) || (cell.x == toCell.x && cell.y == toCell.y)) continue;
                int16_t used = 0;
                // The place must suit the creature being moved, so its own terrain table and size
                // are used and not the walker's.
                if (area->m_cSearchMap.GetWeightedCellCost(cell, other->m_walkTerrain, uint8_t(otherSize), true, used) ==
                    CPathGrid::kImpassable)
                    continue;
                // The jump comes before the footprint so that it is laid around the new cell. The
                // creature then turns to face the walker.
                other->JumpToPosition(CPosition{cell.x * 16 + 8, cell.y * 12 + 6});
                other->SetSearchMapFootprint(otherSize);
                other->TurnToward(other->GetDirectionTo(m_pos));
                other->CheckSeenByParty();
                moved = true;
            }
        if (!moved) other->SetSearchMapFootprint(otherSize);
    }
    // The cell is tested again because a one-cell move may not clear a large footprint, and some
    // creatures may have found no place. Those already moved stay where they are even if the
    // answer is no.
    return area->m_cSearchMap.IsFootprintBlocked(toCell, m_walkTerrain, uint8_t(size), true) == 0;
}
