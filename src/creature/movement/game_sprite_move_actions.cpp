// The walking actions: the walk to a point (nine ids), the jump to a point and the guard of a
// point that walks back to it.
#include <cctype>
#include <cstdlib>
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"
#include "world/paths/path_search_request.h"

namespace {

constexpr int16_t kJumpToPoint = 48;
constexpr int16_t kWait = 83;
constexpr int16_t kLeaveByEdge = 91;
constexpr int16_t kMazeAction = 93;
constexpr int16_t kMoveKeepingOrder = 395;
constexpr int16_t kNeverEnding = 207;
constexpr int16_t kToViewCentre = 239;
constexpr int kFeedbackHindered = 14;
constexpr int kFeedbackCannotMove = 15;
constexpr int32_t kMaxRetries = 4;
constexpr int32_t kStuckLimit = 60;
constexpr int32_t kSecondStart = -2;
constexpr int32_t kSecondStartNodes = 110;
constexpr uint8_t kImpassable = 0xFF;
constexpr int kTravelClass = 14;

}  // namespace

void CGameSprite::DropQueuedMazeAction() {
    if (m_actionQueue.empty() || m_actionQueue.front().m_actionID != kMazeAction) return;
    // The queued travel stays while its region already holds the creature: it can still be taken.
    const CGameEntity* target = FindObjectById(m_actionQueue.front().m_targetSpecifier.m_instanceID);
    if (target != nullptr && target->GetObjectType() == ObjectKind::kTrigger &&
        static_cast<const CGameTrigger*>(target)->ContainsPoint(m_pos))
        return;
    m_actionQueue.pop_front();
}

int16_t CGameSprite::MoveToPointAction(CGameEntity* target) {
    CScriptAction& action = m_currentAction;
    const int16_t id = action.m_actionID;
    const int16_t done = id == kNeverEnding ? 0 : 1;
    // 1
    CPosition destination = action.m_point;
    if (id == 447) {
        if (action.m_parameter1 < 2) {
            action.m_actionID = kJumpToPoint;
            return JumpToPoint(target);
        }
        --action.m_parameter1;
    }
    // 2: a point kept in a script variable, x in the high and y in the low 16 bits.
    if (id == 297 || id == 403) {
        const std::string text = action.m_text1.c_str();
        std::string scope = text.substr(0, std::min<size_t>(6, text.size()));
        for (char& c : scope) c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::string name = text.size() > 6 ? text.substr(6) : std::string();
        if (CVariableRecord* v = GetVariable(scope, name))
            destination = CPosition{int32_t(int16_t(uint32_t(v->m_nInteger) >> 16)), int32_t(int16_t(v->m_nInteger & 0xFFFF))};
        else
            destination = m_lastWalkEnd;
    }
    if (m_pArea == nullptr) return -2;
    // 3
    if (id == kToViewCentre) {
        const CVelmora& view = m_pArea->m_cViewport;
        destination = CPosition{view.m_ptViewPosition.x + view.GetViewWidth() / 2,
                                view.m_ptViewPosition.y + view.GetViewHeight() / 2};
    }
    // 4
    const int32_t movement = GetActiveStats().GetStat(CCreatureStats::kStatEncumbrance);
    if (movement == 2) {
        ShowFeedback(kFeedbackCannotMove, 1, 0, 0, -1, 0, CTextString());
        DropQueuedMazeAction();
        return -2;
    }
    if (movement == 1) ShowFeedback(kFeedbackHindered, 1, 0, 0, -1, 0, CTextString());
    // 5
    const CPosition here = CPathGrid::CellOfPoint(m_pos), there = CPathGrid::CellOfPoint(destination);
    if (destination.x >= 0 && destination.y >= 0 && here.EqualsXY(there.x, there.y)) {
        m_lastWalkEnd = m_pos;
        return -1;
    }
    // 6
    const CVelmora& view = m_pArea->m_cViewport;
    if (destination.x < 0 || destination.y < 0 || destination.x >= view.m_nAreaWidth || destination.y >= view.m_nAreaHeight) {
        DropQueuedMazeAction();
        return -2;
    }
    // 8: the walk ended short of the point: retry after a short wait, a few times. A walk from
    // the own cell asks again at once, but within the same count: a point no search can reach
    // (one that answers "no target" every time) would otherwise hold the creature for good.
    const bool walking = HasPath() || m_pPathRequest != nullptr;
    if (!walking && m_actionTicks > 0 && action.m_parameter1 == kSecondStart && ++action.m_parameter2 > kMaxRetries) {
        DropQueuedMazeAction();
        return -2;
    }
    if (!walking && m_actionTicks > 0 && action.m_parameter1 != kSecondStart) {
        if (++action.m_parameter2 > kMaxRetries) {
            DropQueuedMazeAction();
            return -2;
        }
        int16_t used = 0;
        const uint8_t cost = m_pArea->m_cSearchMap.GetCellCost(there, m_walkTerrain, used, false);
        if (cost == kImpassable && m_pArea->m_cSearchMap.GetTerrainClass(there) != kTravelClass) {
            DropQueuedMazeAction();
            return -2;
        }
        m_lastPathTarget = destination;
        if (!m_interruptPending) {
            const bool hadTravel = !m_actionQueue.empty() && (m_actionQueue.front().m_actionID == kMazeAction ||
                                                              m_actionQueue.front().m_actionID == kLeaveByEdge);
            CScriptAction retry = action;
            retry.m_point = destination;
            const auto insert = [&](int16_t retryId) {
                retry.m_actionID = retryId;
                InsertAction(retry);
            };
            if (id == 90 || id == kMoveKeepingOrder || id == 398) {
                insert(id);
                insert(kMoveKeepingOrder);
                insert(kActionMoveToPoint);
            } else if (id == 403) {
                insert(kMoveKeepingOrder);
                insert(kActionMoveToPoint);
            } else {
                insert(kActionMoveToPoint);
            }
            InsertAction(CScriptAction(kWait, 1 + RandomBelow(8)));
            if (hadTravel) {
                // The travel stays first: it was queued to follow the walk's arrival.
                auto it = m_actionQueue.begin();
                std::advance(it, (id == 90 || id == kMoveKeepingOrder || id == 398) ? 4 : (id == 403 ? 3 : 2));
                if (it != m_actionQueue.end()) m_actionQueue.splice(m_actionQueue.begin(), m_actionQueue, it);
            }
        }
        m_lastWalkEnd = m_pos;
        return -2;
    }
    // 9: a walk under way toward the same point goes on; a party member stuck too long searches
    // again unless the end of its path is the point.
    if (walking) {
        if (destination.EqualsXY(m_lastPathTarget.x, m_lastPathTarget.y)) {
            ++m_nStuckTicks;
            const CVelGame* game = Game();
            const bool party = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
            if (!(party && id == kActionMoveToPoint && m_nStuckTicks > kStuckLimit)) return done;
            m_nStuckTicks = RandomBelow(30);
            if (m_pathSteps != nullptr && m_nPathSteps - m_nPathStep <= 2 && m_nPathSteps > 0) {
                const uint32_t last = m_pathSteps[size_t(m_nPathSteps - 1)];
                if (CPathGrid::CellColumn(int32_t(last)) == there.x && CPathGrid::CellRow(int32_t(last)) == there.y)
                    return done;
            }
        } else {
            m_nStuckTicks = RandomBelow(15);
        }
    }
    // 10
    m_lastPathTarget = destination;
    auto* request = new (std::nothrow) CPathSearchRequest;
    if (request == nullptr) return -2;
    if (!FillPathRequest(*request, false) || !request->SetTargetPoints(std::span<const CPosition>(&destination, 1))) {
        delete request;
        return -2;
    }
    if (action.m_parameter1 == kSecondStart) {
        request->m_startCell = here;
        request->m_nNodeLimit = kSecondStartNodes;
    }
    SetPath(request, false, false);
    return done;
}

int16_t CGameSprite::JumpToPoint(CGameEntity*) {
    const CPosition point = m_currentAction.m_point;
    CVelGame* game = Game();
    if (game != nullptr && game->GetLeaderId() == m_id && IsOwnedLocally())
        for (CPointerList::Position p = game->m_lstFamiliars.GetHeadPosition(); p != nullptr;)
            if (CGameSprite* familiar = FindCreatureById(LayerId(game->m_lstFamiliars.GetNext(p))))
                familiar->AddAction(CScriptAction(kJumpToPoint, point, 0, 0));
    return JumpToPosition(point.x, point.y, 1, 0, 1);
}

