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
