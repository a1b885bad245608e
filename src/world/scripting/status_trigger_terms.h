#pragma once

// The terms the status-trigger rows are written in, shared by the files that hold the families
// of the switch.
#include <cstdint>

#include "creature/game_sprite.h"
#include "script/compiled_script.h"
#include "script/object_specifier.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace status_triggers {

constexpr uint8_t kScriptedOfAnyType = 1;

// r + 1 and r² wrap in 32 bits as the comparisons were written for, instead of overflowing.
inline int32_t WrappingSquare(int32_t v) { return int32_t(uint32_t(v) * uint32_t(v)); }
inline int32_t WrappingIncrement(int32_t v) { return int32_t(uint32_t(v) + 1u); }

// The terms the rows of the switch are written in, for one object and one copy of its trigger.
class CStatusTriggerTerms {
public:
    CStatusTriggerTerms(CGameScriptedObject& object, const CScriptTrigger& trigger)
        : m_object(object), m_trigger(trigger) {}

    // The trigger's specifier resolved for the object (the copy: the script keeps its own).
    CObjectSpecifier Resolved() const {
        CObjectSpecifier pattern = m_trigger.m_specifier;
        pattern.Resolve(m_object);
        return pattern;
    }
    // C: the nearest creature the specifier designates.
    CGameSprite* TriggerCreature() const {
        CGameSprite* creature = nullptr;
        m_object.GetTriggerCreature(m_trigger, creature);
        return creature;
    }
    // O: the nearest scripted object of any kind the specifier designates.
    CGameEntity* MatchedObject() const { return Resolved().FindNearestMatchOfType(m_object, kScriptedOfAnyType, false); }
    // O where the row asks for the nearest creature: nearer objects of other kinds are skipped.
    CGameSprite* NearestCreature() const {
        return CGameScriptedObject::AsCreature(Resolved().FindNearestMatchOfType(m_object, ObjectKind::kCreature, false));
    }
    CGameEntity* TargetCreature() const { return m_object.ResolveActionTarget(Resolved(), ObjectKind::kCreature); }
    CGameArea* Area() const { return m_object.m_pArea; }

    const CScriptTrigger& Trigger() const { return m_trigger; }
    CGameScriptedObject& Object() const { return m_object; }

private:
    CGameScriptedObject& m_object;
    const CScriptTrigger m_trigger;
};

// The three rows of one creature value, in the order =, then first, then second.
enum class ECompare { kEqual, kGreater, kLess };

inline bool Compare(int32_t value, ECompare how, int32_t parameter) {
    switch (how) {
        case ECompare::kEqual: return value == parameter;
        case ECompare::kGreater: return value > parameter;
        case ECompare::kLess: return value < parameter;
    }
    return false;
}


// The byte rows compare as bytes: only the low byte of P1 takes part, so 0x10A matches 10.
inline bool CompareByte(uint8_t value, ECompare how, int32_t parameter) {
    return Compare(value, how, uint8_t(parameter));
}

// The families of the switch; each answers the ids the switch hands it. Two families answer a
// number, since one of their rows each (0x4037, 0x4086) answers the masked bits, not 0 or 1.
bool EvaluateSightTrigger(const CStatusTriggerTerms& terms, int16_t id);
bool EvaluateItemTrigger(const CStatusTriggerTerms& terms, int16_t id);
int32_t EvaluateIdentityTrigger(const CStatusTriggerTerms& terms, int16_t id);
bool EvaluateCreatureValueTrigger(const CStatusTriggerTerms& terms, int16_t id);
bool EvaluateVariableTrigger(const CStatusTriggerTerms& terms, int16_t id);
bool EvaluateTimeTrigger(const CStatusTriggerTerms& terms, int16_t id);
int32_t EvaluatePartyTrigger(const CStatusTriggerTerms& terms, int16_t id);

}  // namespace status_triggers
