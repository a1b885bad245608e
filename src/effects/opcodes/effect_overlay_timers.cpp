// Overlay counters and timers of 240-383: the aura cone's glow timer (376).
#include "creature/game_sprite.h"
#include "effects/effect_services.h"
#include "effects/effect_timer.h"
#include "effects/opcodes/effect_overlay_timers.h"

int CEffectGlowTimer9::ApplyEffect(CGameSprite* target) {
    m_bDone = 0;
    if (target == nullptr || m_body.m_nFirstApply == 0) return 1;
    m_body.m_nFirstApply = 0;
    auto* timer = new CEffectTimerAuraCone();
    timer->m_nSourceId = m_nSourceId;
    timer->m_nRemainingTicks = m_body.m_nDuration - int32_t(EffectGameTime());
    // The two values: the cone's reach in pixels and the ticks before its first pulse.
    timer->m_nReach = int16_t(m_body.m_nParam1);
    timer->m_nCountdown = int16_t(m_body.m_nParam2);
    timer->CreatePulseEffect(*target);
    target->m_timers.AddTimer(timer);
    return 1;
}
