#include "effects/active_effect.h"

#include "core/types/rectangle.h"
#include "effects/effect_block.h"

CActiveEffect::CActiveEffect() { m_body.Reset(); }
CActiveEffect::~CActiveEffect() = default;

CActiveEffect* CActiveEffect::Create(const CEffectBlock& block, const CPosition& source, int32_t sourceId,
                                     const CPosition& target, int32_t extraValue) {
    if (block.m_nOpcode >= kOpcodeCount) return nullptr;
    auto* effect = new CActiveEffect();
    CEffectBody& b = effect->m_body;
    b.m_nOpcode = block.m_nOpcode;
    b.m_nTargetType = block.m_nTargetType;
    b.m_nPower = block.m_nPower;
    b.m_nParam1 = block.m_nParam1;
    b.m_nParam2 = block.m_nParam2;
    b.m_nTiming = block.m_nTiming;
    b.m_nResistanceFlags = block.m_nResistance;
    b.m_nDuration = block.m_nDuration;
    b.m_nProbability1 = block.m_nProbability1;
    b.m_nProbability2 = block.m_nProbability2;
    b.m_resource = block.m_resource;
    b.m_nDiceCount = block.m_nDiceCount;
    b.m_nDiceSides = block.m_nDiceSides;
    b.m_nSaveType = block.m_nSaveType;
    b.m_nSaveBonus = block.m_nSaveBonus;
    b.m_nSpecial = block.m_nSpecial;
    b.m_nSourceX = source.x;
    b.m_nSourceY = source.y;
    b.m_nTargetX = target.x;
    b.m_nTargetY = target.y;
    effect->m_nSourceId = sourceId;
    effect->m_nExtraValue = extraValue;
    return effect;
}

CActiveEffect* CActiveEffect::Copy() const {
    auto* copy = new CActiveEffect();
    CopyInto(*copy);
    return copy;
}

void CActiveEffect::CopyInto(CActiveEffect& copy) const {
    copy.m_body = m_body;
    copy.m_nSourceId = m_nSourceId;
    copy.m_nExtraValue = m_nExtraValue;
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
