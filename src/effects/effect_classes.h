#pragma once

#include <cstdint>
#include <span>

#include "core/types/rectangle.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"

// How a class reads record offsets 28 and 32: always as dice, never, or by a test on the effect.
enum class EEffectDice : uint8_t { kNever, kAlways, kEngineMode3, kParam2, kSpecial };
// What a copy takes from the copied effect: its whole body, only what its record carries, or
// nothing (the class cannot be copied).
enum class EEffectCopy : uint8_t { kBody, kRecordOnly, kNone };

struct SEffectClassTraits {
    EEffectDice m_construction = EEffectDice::kNever;
    EEffectDice m_usesDice = EEffectDice::kNever;
    EEffectCopy m_copy = EEffectCopy::kBody;
    // The first-apply flag is set again after construction.
    bool m_bFirstApply = false;
};

namespace effect_detail {
constexpr bool In(int opcode, std::initializer_list<int> list) {
    for (int v : list)
        if (v == opcode) return true;
    return false;
}
}  // namespace effect_detail

// The traits of the class whose first opcode this is.
constexpr SEffectClassTraits EffectClassTraits(int opcode) {
    using effect_detail::In;
    SEffectClassTraits t;
    const bool shotClass = opcode >= 370 && opcode <= 373;
    if (opcode == 6) {
        t.m_construction = t.m_usesDice = EEffectDice::kEngineMode3;
    } else if (opcode == 127 || opcode == 331) {
        t.m_construction = t.m_usesDice = EEffectDice::kSpecial;
    } else if (opcode == 218) {
        t.m_construction = t.m_usesDice = EEffectDice::kParam2;
    } else {
        if (shotClass || In(opcode, {12, 17, 18, 333, 348, 349, 350, 351, 383}))
            t.m_construction = EEffectDice::kAlways;
        if (shotClass || In(opcode, {12, 17, 18, 22, 269, 333, 348, 349, 350, 351, 353, 354, 357, 369, 374,
                                     375, 383}))
            t.m_usesDice = EEffectDice::kAlways;
    }
    if (opcode == 377)
        t.m_copy = EEffectCopy::kNone;
    else if (shotClass || (opcode >= 374 && opcode <= 383) || In(opcode, {355, 357, 369}))
        t.m_copy = EEffectCopy::kRecordOnly;
    t.m_bFirstApply = opcode == 358 || opcode == 369;
    return t;
}

// The name of the class the factory makes for an opcode (the unimplemented class past the table).
const char* EffectOpcodeClassName(int opcode);

// The apply of an opcode class whose work has not landed: the unimplemented line with the opcode
// field, the remove flag set, 1.
int EffectPlaceholderApply(CActiveEffect& effect, CGameSprite* target);

// Whether an effect with these traits reads (or writes) dice, by the rule's test on the effect.
bool EffectDiceRule(EEffectDice rule, const CEffectBody& body);

// The common part of every opcode class: construction from a record with the class's dice flag,
// UsesDice by its rule and the four-step copy.
template <class TClass, int TFirstOpcode>
class CEffectOpcode : public CActiveEffect {
public:
    static constexpr SEffectClassTraits kTraits = EffectClassTraits(TFirstOpcode);

    CEffectOpcode(const CEffectBlock& record, const CPosition& source, int32_t sourceId, int32_t targetX,
                  int32_t targetY, bool dice)
        : CActiveEffect(record, source, sourceId, targetX, targetY, dice, -1) {
        if (kTraits.m_bFirstApply) m_body.m_nFirstApply = 1;
    }

    CActiveEffect* Copy() const override {
        if constexpr (kTraits.m_copy == EEffectCopy::kNone) {
            return nullptr;
        } else {
            const CEffectBlock record = MakeEffectRecord();
            const CPosition source{m_body.m_nSourceX, m_body.m_nSourceY};
            auto* copy = new TClass(record, source, m_nSourceId, m_body.m_nTargetX, m_body.m_nTargetY,
                                    EffectDiceRule(kTraits.m_construction, m_body));
            copy->CopyExtraFrom(static_cast<const TClass&>(*this));
            if constexpr (kTraits.m_copy == EEffectCopy::kBody) static_cast<CActiveEffect&>(*copy) = *this;
            return copy;
        }
    }
    bool UsesDice() const override { return EffectDiceRule(kTraits.m_usesDice, m_body); }
    // Until the opcode's own apply lands: one unimplemented line, then the effect is gone.
    int ApplyEffect(CGameSprite* target) override { return EffectPlaceholderApply(*this, target); }

protected:
    // Classes with a member beyond the common ones take it over here.
    void CopyExtraFrom(const TClass&) {}
};

// The opcode classes are declared with these in one header per family, src/effects/opcodes/*.h;
// the factory includes them all, everyone else only the family it uses.
#define VEL_EFFECT_CLASS(Name, firstOpcode)                          \
    class Name final : public CEffectOpcode<Name, firstOpcode> {     \
    public:                                                          \
        static constexpr const char* kName = #Name;                  \
        using CEffectOpcode::CEffectOpcode;                          \
    };
#define VEL_EFFECT_CLASS_WITH(Name, firstOpcode, ...)                \
    class Name final : public CEffectOpcode<Name, firstOpcode> {     \
    public:                                                          \
        static constexpr const char* kName = #Name;                  \
        using CEffectOpcode::CEffectOpcode;                          \
        __VA_ARGS__                                                  \
    };

// The classes of the effect object itself: the list halt and the class of every opcode without one.

// Opcodes 322 and 364: change nothing and end the processing of the rest of the list for the pass.
VEL_EFFECT_CLASS_WITH(CEffectHaltList, 322, int ApplyEffect(CGameSprite*) override { return 0; })

// Opcode 359 and every opcode without a class: parameter 1 holds the opcode; shows one line.
class CEffectUnimplemented final : public CEffectOpcode<CEffectUnimplemented, 359> {
public:
    static constexpr const char* kName = "CEffectUnimplemented";
    using CEffectOpcode::CEffectOpcode;
    int ApplyEffect(CGameSprite* target) override;
};
