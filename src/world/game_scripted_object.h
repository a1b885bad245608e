#pragma once

#include <cstdint>
#include <list>

#include <vector>

#include "script/script_action.h"
#include "script/script_trigger.h"
#include "world/game_entity.h"

class CActiveEffect;

// An object that runs scripts: its current action and the queue of actions after it.
class CGameScriptedObject : public CGameEntity {
public:
    explicit CGameScriptedObject(uint8_t objectType) : CGameEntity(objectType) {}
    ~CGameScriptedObject() override;

    virtual void ClearActionQueue() { m_actions.clear(); }
    virtual void AddAction(const CScriptAction& action) { m_actions.push_back(action); }
    virtual void SetCurrentAction(const CScriptAction& action) { m_currentAction = action; }
    // Takes ownership of the effect; an object without effect lists lets it go.
    virtual void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh);

    // A trigger that has fired for this object, for its scripts to test.
    virtual void AddTrigger(const CScriptTrigger& trigger) { m_triggers.push_back(trigger); }

    const CScriptAction& GetCurrentAction() const { return m_currentAction; }
    const std::list<CScriptAction>& GetActionQueue() const { return m_actions; }

    CScriptAction m_currentAction;
    std::list<CScriptAction> m_actions;
    int32_t m_nActionCounter = 0;
    std::vector<CScriptTrigger> m_triggers;
};
