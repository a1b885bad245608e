/*
 * Puts a creature on a path worked out beforehand, provided it is still in the named area. In a
 * session, a creature owned elsewhere keeps its present walk if that ends close enough, and one
 * standing in the wrong cell is moved to the path's start.
 */
#include "messages/creature/message_follow_path.h"

#include <algorithm>
#include <cstdlib>

#include "creature/game_sprite.h"
#include "net/multiplayer_network.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace {

constexpr int16_t kSequenceWalk = 10;

CPosition CellOfIndex(uint32_t index) {
    return CPosition{CPathGrid::CellColumn(int32_t(index)), CPathGrid::CellRow(int32_t(index))};
}

}  // namespace

void CMessageFollowPath::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || creature->m_pArea == nullptr || !(creature->m_pArea->m_resName == m_areaName)) return;
    const bool session = IsApplicationSessionActive();
    if (session && !creature->IsOwnedLocally() && creature->m_sequence == kSequenceWalk) {
        CPosition own;
        creature->GetDestination(own);
        const CPosition ownCell = CPathGrid::CellOfPoint(own);
        const CPosition wanted = m_nPathLength > 0 ? CellOfIndex(m_pPath[m_nPathLength - 1])
                                                   : CPathGrid::CellOfPoint(CPosition{m_destination[0], m_destination[1]});
        // The larger of the two axis distances counts: from (10, 10), a wanted end at (11, 11) is
        // 1 away and keeps the walk, while (12, 10) is 2 away and takes the new path.
        if (std::max(std::abs(ownCell.x - wanted.x), std::abs(ownCell.y - wanted.y)) < 2) return;
    }
    const CPosition start = CellOfIndex(uint32_t(m_nStartCell));
    const CPosition at = CPathGrid::CellOfPoint(creature->m_pos);
    if (!(at.x == start.x && at.y == start.y)) {
        if (!session) return;
        // Cells are 16 by 12 points, so cell (5, 4) gives (80, 48).
        creature->JumpToPosition(start.x * 16, start.y * 12, 0, 0, 0);
    }
    if (m_nPathLength < 1) return;
    creature->SetPathCells(std::move(m_pPath), m_nPathLength);
    // The cells have been moved out, so the length must drop to 0 with them.
    m_nPathLength = 0;
    creature->m_nPathStep = m_nPathPosition;
    creature->ResetWalkSound();
    if (!session || creature->IsOwnedLocally()) creature->m_bUpdatePending = 1;
}
