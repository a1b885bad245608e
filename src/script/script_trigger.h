#pragma once

#include <cstdint>

#include "script/object_specifier.h"

// A trigger as scripts test it: its id and the object it names.
class CScriptTrigger {
public:
    CScriptTrigger() = default;
    // CScriptTriggerForObject: a trigger naming an object.
    CScriptTrigger(int16_t id, const CObjectSpecifier& object, int32_t first = 0)
        : m_nTriggerId(id), m_object(object), m_nInt1(first) {}

    int16_t m_nTriggerId = 0;
    CObjectSpecifier m_object;
    int32_t m_nInt1 = 0;
};
