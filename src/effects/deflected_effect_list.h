#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"

class CActiveEffect;
class CGameSprite;
class CMissile;

// Effects a creature's protections stopped this tick, each riding a projectile of its kind: the
// creature's next update lowers the protections, shows their texts and sends reflections back to
// their casters.
class CDeflectedEffectList : public CPointerList {
public:
    struct SRecord {
        int32_t m_nPower = 0;
        int32_t m_nProtectionOpcode = 0;
        CMissile* m_pProjectile = nullptr;  // owned while set
        int32_t m_nCasterId = -1;
        int32_t m_bKeep = 0;
        int32_t m_nText = -1;
        int32_t m_bNoDrain = 0;
        int32_t m_bTrap = 0;
    };

    CDeflectedEffectList() = default;
    ~CDeflectedEffectList() override;
    CDeflectedEffectList(const CDeflectedEffectList&) = delete;
    CDeflectedEffectList& operator=(const CDeflectedEffectList&) = delete;

    // Takes the effect (a copy of the blocked one). Effects of one caster's projectile kind share
    // its projectile; a second record of the same text is dropped.
    void Add(CActiveEffect* effect, int32_t power, int32_t protectionOpcode, CGameSprite& target, int32_t keep,
             int32_t text, int32_t noDrain, int32_t trap);
    // Frees every record with its projectile.
    void DeleteAll();
    // Works every record off, first to last.
    void Process(CGameSprite& creature);

    SRecord* Record(Position p) const { return static_cast<SRecord*>(GetAt(p)); }
};
