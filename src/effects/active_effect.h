#pragma once

#include <cstdint>

#include "effects/effect_body.h"

class CGameSprite;
struct CEffectBlock;
struct CPosition;

// An effect: its body and the run-time members. Each opcode's class derives from it; an effect is
// deleted through its virtual destructor.
class CActiveEffect {
public:
    CActiveEffect();
    virtual ~CActiveEffect();
    CActiveEffect(const CActiveEffect&) = delete;
    CActiveEffect& operator=(const CActiveEffect&) = delete;

    // Opcodes an effect object can be made for.
    static constexpr int kOpcodeCount = 384;

    // The effect factory: a new effect object for a file's effect block, owned by the caller; null
    // for an opcode outside 0..383. Until the opcodes have classes of their own, every opcode makes
    // a plain effect carrying the block.
    static CActiveEffect* Create(const CEffectBlock& block, const CPosition& source, int32_t sourceId,
                                 const CPosition& target, int32_t extraValue);

    // A new effect equal to this one, owned by the caller. Each opcode's class returns its own kind.
    virtual CActiveEffect* Copy() const;
    // Called when the effect is taken off its target, before it is deleted.
    virtual void OnRemove(CGameSprite* target);

    // The duplicate test: opcode, both parameters, timing, duration, source point, source id,
    // target type, both probabilities and power are equal.
    bool SameParameters(const CActiveEffect& other) const;

    CEffectBody m_body;
    int32_t m_nSourceId = -1;
    // The factory's last argument, kept with the effect (the wearer of an item's effects).
    int32_t m_nExtraValue = -1;
    // Set on an effect kept in an immunity list: an arriving effect matches it by opcode alone, by
    // opcode and second parameter, by opcode and first parameter, or by opcode and resource.
    int32_t m_nMatchOpcode = 0;
    int32_t m_nMatchParam2 = 0;
    int32_t m_nMatchParam1 = 0;
    int32_t m_nMatchResource = 0;

protected:
    // The base part of a copy: the body and the run-time members.
    void CopyInto(CActiveEffect& copy) const;
};
