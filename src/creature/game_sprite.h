#pragma once

#include <cstdint>

#include "core/rectangle.h"
#include "effects/effect_list.h"
#include "script/object_specifier.h"

class CActiveEffect;

// A creature placed in an area. So far only what the variable tables hand their records to (its
// id, its position and its two effect lists) and what the rule book reads (its object specifier).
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

    int32_t m_id = -1;
    CPosition m_pos;
    CObjectSpecifier m_objectSpecifier;
    CEffectList m_timedEffects;
    CEffectList m_equippedEffects;
};
