#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/text_string.h"
#include "script/object_specifier.h"

// One trigger of a condition, and the record of a trigger event an object receives. An id with bit
// 0x4000 is a status trigger (the object is asked); any other is matched against pending events.
class CScriptTrigger {
public:
    static constexpr int16_t kStatusBit = 0x4000;
    static constexpr int32_t kFlagNegate = 0x1;
    // An event the creature's own processing has taken, beside the scripted object's.
    static constexpr int32_t kFlagProcessedByCreature = 0x2;
    static constexpr int32_t kFlagProcessed = 0x4;

    CScriptTrigger() = default;
    CScriptTrigger(int16_t id, int32_t parameter1) : m_triggerID(id), m_parameter1(parameter1) {}
    // CScriptTriggerForObject.
    CScriptTrigger(int16_t id, const CObjectSpecifier& specifier, int32_t parameter1 = 0)
        : m_triggerID(id), m_parameter1(parameter1), m_specifier(specifier) {}

    bool IsStatusTrigger() const { return (m_triggerID & kStatusBit) != 0; }
    // Called on a pending event: it has the trigger's id, the trigger's first parameter is 0 or
    // equal to the event's, and the event's object fits the trigger's specifier.
    bool MatchesEvent(const CScriptTrigger& trigger) const;

    int16_t m_triggerID = 0;
    int32_t m_parameter1 = 0;
    CObjectSpecifier m_specifier;
    int32_t m_flags = 0;
    int32_t m_parameter2 = 0;
    int32_t m_parameter3 = 0;
    CTextString m_text1;
    CTextString m_text2;
};

// Owned triggers in order: a condition's, and an object's pending events.
using CScriptTriggerList = std::vector<std::unique_ptr<CScriptTrigger>>;
