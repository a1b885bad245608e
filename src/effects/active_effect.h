#pragma once

#include <cstdint>

#include "effects/effect_body.h"

class CGameSprite;

// An effect: its body and the run-time members. Each opcode's class derives from it; an effect is
// deleted through its virtual destructor.
class CActiveEffect {
public:
    CActiveEffect();
    virtual ~CActiveEffect();
    CActiveEffect(const CActiveEffect&) = delete;
    CActiveEffect& operator=(const CActiveEffect&) = delete;

    // Called when the effect is taken off its target, before it is deleted.
    virtual void OnRemove(CGameSprite* target);

    CEffectBody m_body;
    int32_t m_nSourceId = -1;
};
