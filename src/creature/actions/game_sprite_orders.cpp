// Whether a creature takes the player's orders.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/selected_group.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"

namespace {

// States in which a creature cannot act on orders: dead, and the disabling states.
constexpr uint32_t kStateDeadBit = 0x800;
constexpr uint32_t kStatesDisabling = 0x80 | 0x40 | 0x20 | 0x8 | 0x4 | 0x1 | 0x100000 | 0x80000000u;

}  // namespace

bool CGameSprite::CanSpeak(bool ignoreDeath, int32_t& out) const {
    out = -1;
    if (!m_bActive || !m_bActiveInArea) return false;
    const uint32_t state = GetActiveStats().m_dwStateFlags;
    constexpr uint32_t kSilenced = 0x1000;
    constexpr uint32_t kHelpless = 0x80 | 0x40;
    constexpr uint32_t kStunned = 0x20;
    if ((state & (kSilenced | kStunned)) != 0) return false;
    if (!ignoreDeath && (state & (kStateDeadBit | kHelpless)) != 0) return false;
    return m_bTalkable != 0;
}

bool CGameSprite::CanReceiveOrders(bool force) const {
    if (!m_bActiveInArea || !m_bActive) return false;
    if (!force && !IsOwnedLocally()) return false;
    const CCreatureStats& stats = GetActiveStats();
    const uint32_t state = stats.m_dwStateFlags;
    if ((state & kStateDeadBit) != 0 || m_objectSpecifier.m_EA > CObjectSpecifier::kEAGoodCutoff) return false;
    if ((state & kStatesDisabling) != 0) return false;
    if ((state & kStateCharmed) != 0 && m_objectSpecifier.m_EA != 7 && m_objectSpecifier.m_EA != 5) return false;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != m_id &&
        stats.GetStat(CCreatureStats::kStatTimeStopImmune) == 0)
        return false;
    return true;
}

void CGameSprite::Unselect() {
    m_bSelected = 0;
    if (CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr)
        game->m_selectedGroup.RemoveMember(*this);
}
