#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "script/object_specifier.h"

class CGameScriptedObject;

// One action of a script response or of a scripted object's queue: the action id with its three
// objects and its value arguments. The specifiers start as the any specifier.
class CScriptAction {
public:
    CScriptAction() = default;
    // CScriptActionWithParameter.
    explicit CScriptAction(int16_t id, int32_t parameter1 = 0) : m_actionID(id), m_parameter1(parameter1) {}
    // CScriptActionForTarget.
    CScriptAction(int16_t id, const CObjectSpecifier& target, int32_t parameter1, int32_t parameter2,
                  int32_t parameter3)
        : m_actionID(id), m_targetSpecifier(target), m_parameter1(parameter1), m_parameter2(parameter2),
          m_parameter3(parameter3) {}
    // CScriptActionAtPoint.
    CScriptAction(int16_t id, const CPosition& point, int32_t parameter1, int32_t parameter2)
        : m_actionID(id), m_parameter1(parameter1), m_parameter2(parameter2), m_point(point) {}
    // CScriptActionWithText: how the game, the areas, the creatures and the screens hand an object
    // a new action with a text (an area name, a resource) and a point.
    CScriptAction(int16_t id, const CTextString& text, int32_t x, int32_t y, int32_t parameter1)
        : m_actionID(id), m_parameter1(parameter1), m_text1(text), m_point{x, y} {}

    // Resolves the three specifiers for the object that will run the action.
    void ResolveObjects(CGameScriptedObject& scripted);

    int16_t m_actionID = 0;
    CObjectSpecifier m_actorSpecifier;
    CObjectSpecifier m_targetSpecifier;
    CObjectSpecifier m_thirdSpecifier;
    int32_t m_parameter1 = 0;
    int32_t m_parameter2 = 0;
    int32_t m_parameter3 = 0;
    CTextString m_text1;
    CTextString m_text2;
    CPosition m_point;
    // Bit 0: the action survives a partial clearing of the queue (it was handed over by another
    // object).
    int32_t m_internalFlags = 0;
};

// The empty action: what readers and the scripted object copy to reset an action.
extern const CScriptAction g_emptyAction;
