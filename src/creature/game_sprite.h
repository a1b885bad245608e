#pragma once

#include <cstdint>
#include <memory>

#include "core/rectangle.h"
#include "effects/effect_list.h"
#include "script/object_specifier.h"

class CActiveEffect;
class CCreatureStats;

// A creature placed in an area. So far only what the variable tables hand their records to (its
// id, its position and its two effect lists), what the rule book reads (its object specifier) and
// its statistic blocks.
class CGameSprite {
public:
    static constexpr int kTimedEffects = 1;
    static constexpr int kEquippedEffects = 2;

    CGameSprite();
    virtual ~CGameSprite();
    CGameSprite(const CGameSprite&) = delete;
    CGameSprite& operator=(const CGameSprite&) = delete;

    // Takes ownership of the effect and puts it on the timed (1) or equipped (2) list.
    virtual void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh);

    // The working block while the stats-selection flag is set, the second block otherwise.
    CCreatureStats& GetActiveStats() { return m_bUseWorkingStats ? *m_pWorkingStats : *m_pSecondStats; }
    const CCreatureStats& GetActiveStats() const { return m_bUseWorkingStats ? *m_pWorkingStats : *m_pSecondStats; }

    int32_t m_id = -1;
    CPosition m_pos;
    CObjectSpecifier m_objectSpecifier;
    CEffectList m_timedEffects;
    CEffectList m_equippedEffects;
    // The three statistic blocks: the working block the effect pass rebuilds, the second block
    // that receives copies of it, and the bonus block effects add to within a pass.
    std::unique_ptr<CCreatureStats> m_pWorkingStats;
    std::unique_ptr<CCreatureStats> m_pSecondStats;
    std::unique_ptr<CCreatureStats> m_pBonusStats;
    uint8_t m_bUseWorkingStats = 1;
};
