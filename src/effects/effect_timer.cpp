#include "effects/effect_timer.h"

#include <algorithm>

#include "effects/effect_services.h"

CEffectTimer::CEffectTimer() = default;
CEffectTimer::~CEffectTimer() = default;

void CEffectTimer::Update(CGameSprite*, int32_t) {}
CEffectTimer* CEffectTimer::Copy() const { return nullptr; }

int CEffectTimer::ScaleRate(int factor) {
    if (m_nType == 2) {
        m_nCount = int16_t(std::max(1, factor != 0 ? m_nCount / factor : int(m_nCount)));
        m_nType = 3;
    } else {
        m_nAmount = int16_t(std::max(1, factor != 0 ? m_nAmount / factor : int(m_nAmount)));
    }
    m_nPeriod = int16_t(m_nPeriod * factor);
    return m_nType;
}

void CEffectTimer::SetPhase(uint32_t startTick) {
    if (m_nPeriod == 0) {
        m_nPhase = 0;
        return;
    }
    m_nPhase = int16_t(int64_t((EffectGameTime() - startTick) / 15) % m_nPeriod);
}

CTimerList::CTimerList() = default;
CTimerList::~CTimerList() { DeleteAll(); }

void CTimerList::DeleteAll() {
    for (Position p = GetHeadPosition(); p;) delete static_cast<CEffectTimer*>(GetNext(p));
    RemoveAll();
}

void CTimerList::EndTimersOfKind(int kind) {
    for (Position p = GetHeadPosition(); p;) {
        auto* timer = static_cast<CEffectTimer*>(GetNext(p));
        if (timer->m_nKind == kind) timer->m_bFinished = 1;
    }
}

int CTimerList::ScaleTimers(int kind, int factor) {
    int answer = kind;
    if (kind != 3 && kind != 4 && kind != 5 && kind != 7) return answer;
    for (Position p = GetHeadPosition(); p;) {
        auto* timer = static_cast<CEffectTimer*>(GetNext(p));
        if (timer->m_nKind == kind && !timer->m_bFinished) answer = timer->ScaleRate(factor);
    }
    return answer;
}
