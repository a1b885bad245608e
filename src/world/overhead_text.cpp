/*
 * Times overhead texts on the game clock: SetExpiry stores an absolute end tick and Update
 * compares with it, so a text given no expiry ends at its first Update.
 */
#include "world/overhead_text.h"

#include <algorithm>

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"

namespace {

uint32_t Now() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? game->m_worldTimer.m_gameTime : 0;
}

}  // namespace

void COverheadText::SetExpiry(int32_t ticks) {
    if (ticks < 0) ticks = std::max(m_text.GetLength(), 15);
    m_nExpiry = Now() + uint32_t(ticks);
}

void COverheadText::Update() {
    if (Now() >= m_nExpiry) m_bExpired = 1;
}
