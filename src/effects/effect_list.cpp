#include "effects/effect_list.h"

#include "effects/active_effect.h"

CEffectList::CEffectList() = default;
CEffectList::~CEffectList() = default;

void CEffectList::AddTail(CActiveEffect* effect) {
    if (effect) m_effects.emplace_back(effect);
}

bool CEffectList::ContainsOpcode(int opcode) const {
    for (const auto& effect : m_effects)
        if (effect->m_body.m_nOpcode == opcode) return true;
    return false;
}

void CEffectList::RemoveMatching(CGameSprite* owner, int opcode, const CActiveEffect* keep, int param2,
                                 const CResourceName& resource) {
    for (auto it = m_effects.begin(); it != m_effects.end();) {
        CActiveEffect* effect = it->get();
        const CEffectBody& body = effect->m_body;
        const bool matches = effect != keep && body.m_nOpcode == opcode &&
                             (param2 == -1 || body.m_nParam2 == param2) &&
                             (!resource.IsSet() || body.m_resource == resource);
        if (!matches) {
            ++it;
            continue;
        }
        effect->OnRemove(owner);
        it = m_effects.erase(it);
    }
}

void CEffectList::DeleteAll() { m_effects.clear(); }

int CEffectList::RemoveEquivalent(const CActiveEffect& effect, CGameSprite* target, bool strict) {
    const CEffectBody& a = effect.m_body;
    const bool anyDuration = a.m_nTiming == 1 || a.m_nTiming == 2 || a.m_nTiming == 7 || a.m_nTiming == 8 ||
                             a.m_nTiming == 9;
    for (auto it = m_effects.begin(); it != m_effects.end(); ++it) {
        const CEffectBody& b = (*it)->m_body;
        if (a.m_nOpcode != b.m_nOpcode || a.m_nParam1 != b.m_nParam1 || a.m_nParam2 != b.m_nParam2 ||
            a.m_nTiming != b.m_nTiming || (!anyDuration && a.m_nDuration != b.m_nDuration) ||
            effect.m_nSourceId != (*it)->m_nSourceId || !(a.m_resource == b.m_resource))
            continue;
        if (!strict && (a.m_nSourceX != b.m_nSourceX || a.m_nSourceY != b.m_nSourceY)) continue;
        std::unique_ptr<CActiveEffect> removed = std::move(*it);
        m_effects.erase(it);
        removed->OnRemove(target);
        return 1;
    }
    return 0;
}
