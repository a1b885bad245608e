// Starting walks (the straight line or a path search), the path-less movement, the facing
// arithmetic, the layer moves of lying down and standing up, and the presence flags.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/party/selected_group.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_stop.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search_request.h"

namespace {

// Used by StartFreeMovement to turn quarter turns and the 16 facings into radians.
constexpr double kPi = 3.1415926535;
// Blocked creatures spread their searches over this many frames.
constexpr int kDelaySpread = 15;

uint32_t CellIndexOf(const CPosition& point) {
    return uint32_t(CPathGrid::CellIndex(point.x / CPathGrid::kCellWidth, point.y / CPathGrid::kCellHeight));
}

// The main queue's counter restarts unless the caller keeps it.
void Queue(CPathSearchRequest* request, bool resetCounter) {
    // The counter is read before the queue call because that call may change it. It is put back
    // only for a non-secondary request whose caller passed false; without a game the request is
    // not queued at all.
    CVelGame* game = Game();
    if (game == nullptr) return;
    const int32_t counter = game->m_bPathSearchEnabled;
    game->QueuePathSearchRequest(request);
    if (!resetCounter && !request->m_bSecondary) game->m_bPathSearchEnabled = counter;
}

}  // namespace

// ---- the pending search ----

void CGameSprite::CancelPathSearch() {
    // Who frees the request depends on its state. One that is new with no delay left, or running,
    // is in the game's queue and is only marked abandoned. One still counting down its delay, or
    // already finished, belongs to the creature alone and is deleted here. The member is cleared
    // in both cases, so a second call does nothing.
    CPathSearchRequest* request = m_pPathRequest;
    if (request == nullptr) return;
    m_pPathRequest = nullptr;
    const bool queued = (request->m_nState == CPathSearchRequest::kStateNew && request->m_nDelay == 0) ||
                        request->m_nState == CPathSearchRequest::kStateRunning;
    // A queued request still sits in the game's queue, which frees abandoned ones.
    if (queued && Game() != nullptr)
        request->m_nState = CPathSearchRequest::kStateAbandoned;
    else
        delete request;
}

// ---- the straight line ----

bool CGameSprite::TryStraightWalk(const CPosition& target, bool toPoint, bool delay, int32_t smoothNeeded) {
    // Answers whether the creature can reach the target in one unbroken line; it starts nothing
    // itself. Without an animation or an area the answer is no, and the caller falls back on a
    // search.
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr || m_pArea == nullptr) return false;
    const int32_t smooth = animation->GetPathSmooth();
    // With smoothNeeded 1 the animation's value must be exactly 1; otherwise any non-zero value
    // will do. MoveAlongPath asks for the strict form, SetPath for the loose one.
    if (smoothNeeded == 1 ? smooth != 1 : smooth == 0) return false;
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    const uint8_t* table = m_nDrawLayer == 2 ? m_terrain3 : m_walkTerrain;
    if (toPoint) {
        // A delayed walk to a point goes to the search without trying the line. A delayed walk to
        // an object skips this block and may still go straight.
        if (delay) return false;
        int16_t usedClass = 0;
        if (m_pArea->m_cSearchMap.GetWeightedCellCost(CPathGrid::CellOfPoint(target), table, uint8_t(size), true,
                                                      usedClass) == CPathGrid::kImpassable)
            return false;
    }
    // The creature's own footprint must not block its line.
    const bool lift = m_nDrawLayer != 2;
    if (lift) ClearSearchMapFootprint(size);
    const bool clear = m_pArea->HasClearWalkLine(m_pos, target, table, uint8_t(size), 0);
    // The footprint goes back whatever the line test answered, because the caller may go on to a
    // search with the creature still standing here.
    if (lift) SetSearchMapFootprint(size);
    return clear;
}

void CGameSprite::StartStraightWalk(const CPosition& target) {
    // The straight walk is an ordinary path of two cells, so WalkStep needs no separate case for
    // it. If the allocation fails, no walk is started.
    auto cells = std::unique_ptr<uint32_t[]>(new (std::nothrow) uint32_t[2]);
    if (cells == nullptr) return;
    cells[0] = CellIndexOf(m_pos);
    cells[1] = CellIndexOf(target);
    SetPathCells(std::move(cells), 2);
    ResetWalkSound();
    m_bNewPath = 1;
    // The group takes this member's path once. The flag and its value are cleared even when there
    // is no game, so the next single walk is not handed over as part of a group move.
    if (m_bGroupMove) {
        if (CVelGame* game = Game())
            game->m_selectedGroup.TakeMemberPath(m_pathSteps.get(), m_nPathSteps, m_ptGroupOrder, m_pos,
                                                 m_nGroupMoveValue);
        m_bGroupMove = 0;
        m_nGroupMoveValue = 0;
    }
    // The waiting partner is signalled as soon as the walk exists, and the id is reset to -1 so
    // that the signal goes out once. WalkStep does the same for a path that came from a search.
    if (m_nWaitPartnerId != -1) {
        SendToRouter(new CMessageSetWaitSignal(m_id, m_nWaitPartnerId));
        m_nWaitPartnerId = -1;
    }
    if (m_nDrawLayer != 2) SetSearchMapFootprint(CCreatureAnimation::GetAnimationSizeValue(m_animation));
}

// ---- starting walks ----

bool CGameSprite::FillPathRequest(CPathSearchRequest& request, bool delay) {
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (m_pArea == nullptr) return false;
    request.m_pSearchMap = &m_pArea->m_cSearchMap;
    const uint8_t* table = m_nDrawLayer == 2 ? m_terrain3 : m_walkTerrain;
    // The request gets its own copy of the terrain table, so a later change to the creature's
    // table does not reach into a waiting search.
    std::copy(table, table + kTerrainTableSize, request.m_terrainTable);
    // The delay is 0 to 14. Even a caller asking for a delay can draw 0, and then the request is
    // queued at once.
    request.m_nDelay = delay ? uint8_t(EngineRand() % kDelaySpread) : 0;
    request.m_bHasFootprint = m_nDrawLayer != 2 ? 1 : 0;
    request.m_bSmooth = animation != nullptr ? animation->GetPathSmooth() : 0;
    request.m_idSearcher = m_id;
    request.m_nAllegiance = m_objectSpecifier.m_EA;
    const CVelGame* game = Game();
    const bool party = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    // The area can only lower the node limit, and only for creatures outside the party: an area
    // value of 200 against a limit of 500 gives 200, while 800 leaves 500.
    if (!party && m_pArea->m_nAreaNodeValue > 0 && m_pArea->m_nAreaNodeValue < request.m_nNodeLimit)
        request.m_nNodeLimit = m_pArea->m_nAreaNodeValue;
    return true;
}

void CGameSprite::MoveAlongPath(const CPosition& target, bool delay) {
    // The old path and the old search are dropped before anything new is tried, so at most one
    // request belongs to the creature. If no walk can be started after that, the creature is left
    // without either.
    m_bPathFailed = 0;
    ClearPath();
    CancelPathSearch();
    if (TryStraightWalk(target, true, delay, 1)) {
        StartStraightWalk(target);
        return;
    }
    // Without a game there is no queue to serve a search.
    if (Game() == nullptr) return;
    auto* request = new (std::nothrow) CPathSearchRequest;
    if (request == nullptr) return;
    const CPosition point = target;
    if (!FillPathRequest(*request, delay) || !request->SetTargetPoints(std::span<const CPosition>(&point, 1))) {
        delete request;
        return;
    }
    m_pPathRequest = request;
    // A request with a delay is held by the creature and not queued yet; WalkStep counts the delay
    // down and queues it then.
    if (request->m_nDelay == 0) Queue(request, true);
    SetSequence(CCreatureAnimation::SEQ_READY);
}

void CGameSprite::SetPath(CPathSearchRequest* request, bool delay, bool keepPath) {
    // Takes over the request: it is either deleted here in favour of a straight walk or becomes
    // the pending one. The caller must not use it afterwards. It may be the pending request
    // itself, which is why it is compared with m_pPathRequest below.
    if (request == nullptr) return;
    m_bPathFailed = 0;
    CPosition target{-1, -1};
    bool toPoint = false, haveTarget = false;
    // Only the first target is tried for a straight walk, and points come before object ids. An
    // object that is gone or not in an area leaves haveTarget false, so the request goes to the
    // search.
    if (request->m_nTargetPointCount > 0 && request->m_pTargetPoints != nullptr) {
        target = request->m_pTargetPoints[0];
        toPoint = haveTarget = true;
    } else if (request->m_nTargetIdCount > 0 && request->m_pTargetIds != nullptr) {
        if (CGameEntity* object = FindObjectById(request->m_pTargetIds[0]); object != nullptr && object->IsInArea()) {
            target = object->m_pos;
            haveTarget = true;
        }
    }
    if (haveTarget && TryStraightWalk(target, toPoint, delay, 0)) {
        // A foreign request is deleted here, while the pending one is left to CancelPathSearch.
        // Deleting it in both places would free it twice.
        if (request != m_pPathRequest) delete request;
        CancelPathSearch();
        StartStraightWalk(target);
        return;
    }
    if (!keepPath) ClearPath();
    // Cancelling is skipped when the request is already the pending one, since that would free or
    // abandon the very object about to be reused.
    if (request != m_pPathRequest) CancelPathSearch();
    m_pPathRequest = request;
    request->m_nState = CPathSearchRequest::kStateNew;
    request->m_nDelay = delay ? uint8_t(EngineRand() % kDelaySpread) : 0;
    // The continuation of a kept path starts at its end, from the secondary queue.
    request->m_bSecondary = keepPath ? 1 : 0;
    if (request->m_nDelay == 0) {
        if (Game() != nullptr)
            Queue(request, !keepPath);
        else
            // Nobody would serve or free it.
            CancelPathSearch();
    }
    SetSequence(CCreatureAnimation::SEQ_READY);
}

// Takes ownership of the cells and replaces the old path. The walk begins at step 1 because cell 0
// is the one the creature starts from.
void CGameSprite::SetPathCells(std::unique_ptr<uint32_t[]> cells, int32_t count) {
    ClearPath();
    m_pathSteps = std::move(cells);
    m_nPathSteps = m_pathSteps != nullptr ? count : 0;
    m_nPathStep = 1;
    // This offset matches the arrival test in WalkStep, so the first step counts as arrived and
    // aims at cell 1 straight away. At (100, 50) the target is (104, 53), and both sides of the
    // test give block 13, 8.
    m_ptStepTarget = CPosition{m_pos.x + 4, m_pos.y + 3};
    m_bShortPath = 0;
    if (m_pathSteps != nullptr && count > 0 && count < 5) {
        const int32_t first = int32_t(m_pathSteps[0]), last = int32_t(m_pathSteps[count - 1]);
        // Both the number of cells and the distance must be small. A straight walk always has two
        // cells, yet one from column 10 to column 30 spans 20 columns and is not short. TurnToward
        // reads the flag to choose walking backwards.
        m_bShortPath = std::abs(CPathGrid::CellColumn(last) - CPathGrid::CellColumn(first)) <= 4 &&
                               std::abs(CPathGrid::CellRow(last) - CPathGrid::CellRow(first)) <= 4
                           ? 1
                           : 0;
    }
    SetSequence(CCreatureAnimation::SEQ_WALK);
}

void CGameSprite::StartFreeMovement(uint8_t curved, int8_t sign, int16_t distance) {
    // Prepares a movement without path cells: the creature glides along a line or an arc.
    // Everything GlideStep needs is worked out here once (centre, radius, number of steps, start
    // angle), and GlideStep then derives each position from the step number.
    m_bPathFailed = 0;
    ClearPath();
    CancelPathSearch();
    m_glideRadius = distance;
    m_glideMode = sign;
    m_glideCentre[0] = m_glideStart[0] = m_pos.x;
    m_glideCentre[1] = m_glideStart[1] = m_pos.y;
    m_glideStep = 0.0;
    m_bShortPath = 0;
    SetSequence(CCreatureAnimation::SEQ_WALK);
    const CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    uint8_t scale = animation != nullptr ? const_cast<CCreatureAnimation*>(animation)->GetCurrentMoveScale() : 0;
    // A creature that cannot move would divide by zero: it takes one pixel a tick.
    if (scale == 0) scale = 1;
    if (curved == 0) {
        m_glideMode = 0;
        // The division is between integers: distance 100 at scale 9 gives 11 steps, not 11.1.
        // GlideStep spreads the full distance over the steps, so the remainder is not lost.
        m_glideSteps = double(distance / scale);
        return;
    }
    // The arc length is radius times curved times half of pi, so curved counts quarter turns.
    // Radius 64, curved 1 and scale 8 give about 12.57 steps.
    m_glideSteps = double(distance * curved) * kPi / double(scale) * 0.5;
    // Rounds the facing to the nearest of the four straight ones: 14, 15, 0 and 1 give 0, 2 to 5
    // give 4, 6 to 9 give 8, and 10 to 13 give 12.
    const int d = ((m_nFacing + 2) & ~3) & 15;
    const int32_t signedDistance = int32_t(sign) * distance;
    // The centre lies one radius to the side of the creature, and the sign picks the side.
    // Vertical offsets are cut to 3/4 because the cells are flatter than they are wide.
    switch (d) {
    case 0: m_glideCentre[0] = m_pos.x + signedDistance; break;
    case 4: m_glideCentre[1] = m_pos.y + (3 * signedDistance) / 4; break;
    case 8: m_glideCentre[0] = m_pos.x - signedDistance; break;
    default: m_glideCentre[1] = m_pos.y + (-3 * signedDistance) / 4; break;
    }
    // The start angle must put the circle's first point on the creature. For facing 0 and sign 1
    // the centre is one radius to the right and the angle is pi, which leads back to the start.
    // With sign -1 the centre is on the other side, hence the extra pi.
    m_glideAngle = double(8 - d) * kPi / 8.0;
    if (sign == -1) m_glideAngle += kPi;
}

// ---- facing ----

void CGameSprite::TurnToward(int16_t direction) {
    // Only records the wanted facing and the way round; StepTurn does the turning over the next
    // ticks.
    const int16_t wanted = int16_t(direction & 15);
    m_nWantedFacing = wanted;
    // The shorter way round the 16 facings is chosen. From 1 to 15 the difference is 14, so the
    // step flips to -1 and the turn runs 1, 0, 15.
    const int delta = wanted - m_nFacing;
    int step = delta > 0 ? 1 : -1;
    // A half turn always runs the way of the rising facings.
    if (delta > 8 || delta < -7) step = -step;
    m_nTurnBoost = std::abs(delta) == 8 ? 4 : 0;
    if (m_sequence == CCreatureAnimation::SEQ_WALK && m_bShortPath && std::abs(delta) == 8) {
        // Turning round for a few cells looks wrong: the creature walks them backwards.
        m_nWantedFacing = int16_t((wanted + 8) & 15);
        step = -step;
    } else {
        // Any other turn ends the short-path treatment, so later half turns on this path are
        // really turned.
        m_bShortPath = 0;
    }
    m_nTurnDir = int16_t(step);
}

void CGameSprite::SetDirection(int16_t facing) {
    // Turns at once: the facing and the wanted facing become equal, which leaves StepTurn nothing
    // to do.
    m_nFacing = m_nWantedFacing = int16_t(facing & 15);
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation != nullptr) animation->SetDirection(m_nFacing);
    // The blur trail starts again one move step behind the new facing.
    if (m_bBlur) SetStepBackPoint();
}

// ---- layers and presence ----

int32_t CGameSprite::MoveToBackLayer() {
    // Without a layer node the move cannot be made now, so it is counted for later. A waiting move
    // the other way is cancelled first: one pending main move followed by this call leaves none of
    // either.
    if (m_posLayerNode == nullptr || m_pArea == nullptr) {
        if (m_nPendingMainMoves > 0)
            --m_nPendingMainMoves;
        else
            ++m_nPendingBackMoves;
        return 0;
    }
    CCreatureStats& stats = *m_derivedStats;
    const bool dead = (stats.m_dwStateFlags & kStateDead) != 0;
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    // A creature whose animation cannot lie down stays in its layer; only the marker of a dead one
    // goes.
    if (animation == nullptr || !animation->CanLieDown()) {
        if (dead) m_pArea->RemoveCreatureMarker(m_id);
        return 1;
    }
    if (m_nDrawLayer != 1) {
        // The removal needs the old node and the old layer number, so it comes before both are
        // changed. The null node makes layer moves that arrive before a new node is set count as
        // pending.
        m_pArea->RemoveObjectFromLayer(m_posLayerNode, m_nDrawLayer, m_id);
        // A corpse no longer blocks like a standing creature: its footprint is exchanged for an
        // occupied mark on its cell. A living creature that lies down keeps its marker and
        // footprint.
        if (dead) {
            m_pArea->RemoveCreatureMarker(m_id);
            ClearSearchMapFootprint(size);
            m_pArea->MarkCellOccupied(m_pos);
        }
        m_posLayerNode = nullptr;
        m_nDrawLayer = 1;
        m_pArea->AddObjectToLayer(m_id, 1);
        return 1;
    }
    // The creature already lies in the back layer but still has its footprint. The exchange is
    // made now, and clearing the flag keeps it from being made twice.
    if ((stats.m_dwStateFlags & kStateLyingDown) != 0) {
        m_pArea->RemoveCreatureMarker(m_id);
        ClearSearchMapFootprint(size);
        m_pArea->MarkCellOccupied(m_pos);
        stats.m_dwStateFlags &= ~kStateLyingDown;
    }
    return 0;
}

int32_t CGameSprite::MoveToMainLayer() {
    // Mirrors MoveToBackLayer, including the way opposite pending moves cancel each other.
    if (m_posLayerNode == nullptr || m_pArea == nullptr) {
        if (m_nPendingBackMoves > 0)
            --m_nPendingBackMoves;
        else
            ++m_nPendingMainMoves;
        return 0;
    }
    const bool lying = (m_derivedStats->m_dwStateFlags & kStateLyingDown) != 0;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (animation == nullptr || !animation->CanLieDown()) {
        if (!lying) m_pArea->AddCreatureMarker(m_id);
        return 1;
    }
    if (m_nDrawLayer == 0) return 0;
    m_pArea->RemoveObjectFromLayer(m_posLayerNode, m_nDrawLayer, m_id);
    // With the lying flag set, the marker and footprint were never taken away, so adding them
    // again would count the creature twice. Only the occupied mark of a body has to be exchanged
    // back.
    if (!lying) {
        m_pArea->AddCreatureMarker(m_id);
        SetSearchMapFootprint(CCreatureAnimation::GetAnimationSizeValue(m_animation));
        m_pArea->ClearCellOccupied(m_pos);
    }
    m_posLayerNode = nullptr;
    m_nDrawLayer = 0;
    m_pArea->AddObjectToLayer(m_id, 0);
    return 1;
}

void CGameSprite::ChangePresence(bool present) {
    // Adds or removes the creature's traces on the area's maps. Both directions must pick the same
    // traces for a layer: marker and footprint in layer 0 and for a lying creature in layer 1, an
    // occupied mark for others in layer 1, nothing elsewhere. A mismatch would leave a cell
    // blocked after the creature has gone.
    const int32_t size = CCreatureAnimation::GetAnimationSizeValue(m_animation);
    const bool lying = (GetActiveStats().m_dwStateFlags & kStateLyingDown) != 0;
    if (!present) {
        ClearPath();
        CancelPathSearch();
        if (m_pArea == nullptr) return;
        if (m_nDrawLayer == 0) {
            if (IsNotDead()) m_pArea->RemoveCreatureMarker(m_id);
            ClearSearchMapFootprint(size);
        } else if (m_nDrawLayer == 1) {
            if (lying) {
                m_pArea->RemoveCreatureMarker(m_id);
                ClearSearchMapFootprint(size);
            } else {
                m_pArea->ClearCellOccupied(m_pos);
            }
        }
        return;
    }
    if (m_pArea == nullptr) return;
    if (m_nDrawLayer == 0) {
        if (IsNotDead()) m_pArea->AddCreatureMarker(m_id);
        SetSearchMapFootprint(size);
    } else if (m_nDrawLayer == 1) {
        if (!lying) {
            m_pArea->MarkCellOccupied(m_pos);
            return;
        }
        SetSearchMapFootprint(size);
        m_pArea->AddCreatureMarker(m_id);
    } else {
        return;
    }
    JumpToPosition(m_pos.x, m_pos.y, 1, 0, 0);
}

void CGameSprite::SetPresentInArea(int32_t flag) {
    // Presence depends on three flags: schedule, active and active in the area. The maps are
    // touched only when the other two are set, since otherwise the creature has no traces there to
    // change.
    m_bActiveInArea = flag;
    // The stored record's not-present bit follows the same flag.
    m_bPresent = flag;
    if (m_bActiveBySchedule && m_bActive) ChangePresence(flag != 0);
}

void CGameSprite::UpdateScheduleFlag() {
    // Only the flag changes here; the maps are not updated. Without a game the hours are tested
    // against time 0.
    const CVelGame* game = Game();
    m_bActiveBySchedule = IsActiveAtTime(m_activeHours, game != nullptr ? game->GetGameTime() : 0) ? 1 : 0;
}

void CGameSprite::SetActiveOnMap(int32_t flag) {
    // An unchanged flag returns early so that footprints and markers are not added or removed a
    // second time.
    if (flag == m_bActive || m_pArea == nullptr) return;
    m_bActive = flag;
    if (m_bActiveBySchedule && m_bActiveInArea) ChangePresence(flag != 0);
}

// ---- small setters ----

void CGameSprite::NotifyPartyBar() {
    const CVelGame* game = Game();
    const int slot = game != nullptr ? game->GetPortraitSlotOfId(m_id) : -1;
    // The party bar redraws its portraits every frame; the slot is all it would be told.
    (void)slot;
}

void CGameSprite::SetHoldState(int32_t state, int32_t value) {
    m_nHoldState = state;
    m_nHoldValue = value;
    NotifyPartyBar();
}

void CGameSprite::SetPortraitValue(int32_t value) {
    m_nPortraitValue = value;
    NotifyPartyBar();
}

void CGameSprite::UpdateSoundChannels() {
    const CVelGame* game = Game();
    const bool party = game != nullptr && game->GetPortraitSlotOfId(m_id) >= 0;
    m_nSoundChannelGroup = party ? 18 : 19;
    // Objects 1 to 6: the walking pair, two effect channels, the placement loop, the second effect.
    static constexpr uint8_t kChannels[2][6] = {{19, 19, 20, 20, 19, 2}, {18, 18, 20, 20, 18, 2}};
    // The channels follow from the party membership and the area at this moment, so a change of
    // either needs another call.
    for (int i = 0; i < 6; ++i) {
        m_soundChannels[i] = kChannels[party ? 1 : 0][i];
        m_sndEffects[i].SetChannel(m_soundChannels[i], m_pArea);
    }
}
