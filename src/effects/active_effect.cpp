#include "effects/active_effect.h"

CActiveEffect::CActiveEffect() { m_body.Reset(); }
CActiveEffect::~CActiveEffect() = default;

CActiveEffect* CActiveEffect::Copy() const {
    auto* copy = new CActiveEffect();
    CopyInto(*copy);
    return copy;
}

void CActiveEffect::CopyInto(CActiveEffect& copy) const {
    copy.m_body = m_body;
    copy.m_nSourceId = m_nSourceId;
    copy.m_nMatchOpcode = m_nMatchOpcode;
    copy.m_nMatchParam2 = m_nMatchParam2;
    copy.m_nMatchParam1 = m_nMatchParam1;
    copy.m_nMatchResource = m_nMatchResource;
}

void CActiveEffect::OnRemove(CGameSprite*) {}

bool CActiveEffect::SameParameters(const CActiveEffect& other) const {
    const CEffectBody& a = m_body;
    const CEffectBody& b = other.m_body;
    return a.m_nOpcode == b.m_nOpcode && a.m_nParam1 == b.m_nParam1 && a.m_nParam2 == b.m_nParam2 &&
           a.m_nTiming == b.m_nTiming && a.m_nDuration == b.m_nDuration && a.m_nSourceX == b.m_nSourceX &&
           a.m_nSourceY == b.m_nSourceY && m_nSourceId == other.m_nSourceId && a.m_nTargetType == b.m_nTargetType &&
           a.m_nProbability1 == b.m_nProbability1 && a.m_nProbability2 == b.m_nProbability2 &&
           a.m_nPower == b.m_nPower;
}
