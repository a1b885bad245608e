#pragma once

// What the travels between areas of the creature's movement files share: the loading display
// and the search map's cell centres.
#include <cstdint>

#include "core/app/vastel_hollin.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

namespace sprite_travel {

inline constexpr int32_t kLoadingCaption = 0xF0051F;
inline constexpr int32_t kLoadTotal = 6000000;
inline constexpr int32_t kStoreTotal = 3000000;
inline constexpr int16_t kSessionFormation = 6;
inline constexpr int kBuiltInLoadingScreens = 6;

inline CPosition CellCentre(const CPosition& cell) {
    return {cell.x * CPathGrid::kCellWidth + CPathGrid::kCellWidth / 2,
            cell.y * CPathGrid::kCellHeight + CPathGrid::kCellHeight / 2};
}

inline bool SamePoint(const CPosition& a, const CPosition& b) { return a.x == b.x && a.y == b.y; }

// The arrived member's area becomes the visible one and the member stays selected: the game's
// selection toggles a member that is selected already, which would drop one still selected from
// before the travel.
inline void SwitchToCharacterArea(CVelGame& game, CGameSprite& member) {
    CGameArea* area = member.m_pArea;
    if (area == nullptr) return;
    if (CGameArea* visible = game.GetVisibleArea(); visible != area) {
        const int slot = game.GetAreaSlotOf(area);
        if (slot < 0) return;
        if (visible != nullptr) visible->ResetInputState();
        game.SetVisibleArea(uint8_t(slot));
        area->OnActivate();
    }
    if (!game.m_selectedGroup.Contains(member.m_id)) game.SwitchToCharacterArea(member.m_id, false);
}

// The application's loading display: opened with its caption (and the wait text, when given) at
// progress 0 of the total; closed, completed or not. Nothing without an application.
class CLoadingDisplay {
public:
    void Open(int32_t total, int32_t waitText = 0) {
        CAppWaitState* wait = State();
        if (wait == nullptr) return;
        wait->m_nProgressCaption = kLoadingCaption;
        if (waitText != 0) wait->m_nWaitMessage = waitText;
        wait->m_nProgressDone = 0;
        wait->m_nProgressTotal = total;
        wait->m_bProgressShown = 1;
        m_bOpen = true;
    }
    void Close(bool complete) {
        CAppWaitState* wait = State();
        if (!m_bOpen || wait == nullptr) return;
        if (complete) wait->m_nProgressDone = wait->m_nProgressTotal;
        wait->m_bRedraw = 1;
        wait->m_bProgressShown = 0;
        wait->m_nProgressCaption = -1;
        m_bOpen = false;
    }
    bool IsOpen() const { return m_bOpen; }

private:
    static CAppWaitState* State() { return g_pVastelHollin != nullptr ? &g_pVastelHollin->m_waitState : nullptr; }
    bool m_bOpen = false;
};

}  // namespace sprite_travel
