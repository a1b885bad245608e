#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "script/object_specifier.h"

// One action of a scripted object's queue: the action id with its object and value arguments.
// So far the fields the rules object saves, queues and restores.
class CScriptAction {
public:
    CScriptAction() = default;
    explicit CScriptAction(int16_t id, int32_t first = 0) : m_nActionId(id), m_nInt1(first) {}

    int16_t GetActionId() const { return m_nActionId; }

    int16_t m_nActionId = 0;
    CObjectSpecifier m_actor;
    CObjectSpecifier m_target;
    int32_t m_nInt1 = 0;
    int32_t m_nInt2 = 0;
    int32_t m_nInt3 = 0;
    CPosition m_point;
    CTextString m_text1;
    CTextString m_text2;
};
