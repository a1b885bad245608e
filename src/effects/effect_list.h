#pragma once

#include <cstddef>
#include <list>
#include <memory>

class CActiveEffect;
class CGameSprite;
class CResourceName;

// A list of effects that owns them.
class CEffectList {
public:
    CEffectList();
    ~CEffectList();
    CEffectList(const CEffectList&) = delete;
    CEffectList& operator=(const CEffectList&) = delete;

    // Takes ownership.
    void AddTail(CActiveEffect* effect);
    bool ContainsOpcode(int opcode) const;
    // Removes (remove hook, then delete) every effect of the opcode whose second parameter is
    // param2 (-1: any) and whose resource is the name (the empty name: any), except keep.
    void RemoveMatching(CGameSprite* owner, int opcode, const CActiveEffect* keep, int param2,
                        const CResourceName& resource);
    // Takes out the first effect equal to the given one (opcode, both parameters, timing, duration
    // unless the timing ignores it, source point unless strict, source id and resource), runs its
    // removal hook for the target and deletes it; 1 when one was found.
    int RemoveEquivalent(const CActiveEffect& effect, CGameSprite* target, bool strict);
    void DeleteAll();

    size_t GetCount() const { return m_effects.size(); }
    const std::list<std::unique_ptr<CActiveEffect>>& GetEffects() const { return m_effects; }

private:
    std::list<std::unique_ptr<CActiveEffect>> m_effects;
};
