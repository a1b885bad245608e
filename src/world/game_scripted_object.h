#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "script/script_action.h"
#include "script/script_trigger.h"
#include "world/game_entity.h"

class CActiveEffect;

// An object that runs scripts: its current action and the queue of actions after it, and the
// objects it remembers from the trigger events it received.
class CGameScriptedObject : public CGameEntity {
public:
    static constexpr int kRememberedObjects = 13;
    static constexpr int kTerrainClasses = 16;

    explicit CGameScriptedObject(uint8_t objectType);
    ~CGameScriptedObject() override;

    // A status trigger's truth for this object, 0 or non-zero, on a copy the caller owns. Ids
    // without a test answer 0; the tests come with the status-trigger switch.
    virtual int32_t EvaluateStatusTrigger(const CScriptTrigger&) { return 0; }
    virtual void ClearActionQueue() { m_actions.clear(); }
    virtual void AddAction(const CScriptAction& action) { m_actions.push_back(action); }
    virtual void SetCurrentAction(const CScriptAction& action) { m_currentAction = action; }
    // Takes ownership of the effect; an object without effect lists lets it go.
    virtual void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh);

    // A trigger that has fired for this object, for its scripts to test.
    virtual void AddTrigger(const CScriptTrigger& trigger) {
        m_pendingTriggers.push_back(std::make_unique<CScriptTrigger>(trigger));
    }

    // The range the object's searches reach: the area's range factor (signed 16-bit) x 32; 0 with
    // no area.
    virtual int32_t GetDefaultVisualRange() const;
    // Cost per terrain class for lines of sight: 255 blocks (classes 0, 10 and 13), 5 is open.
    virtual const uint8_t* GetSightTerrainTable() const;
    // Passed to the area searches: whether creatures in state 0x10 may be found.
    virtual int GetSearchFlag() const { return 1; }

    const CScriptAction& GetCurrentAction() const { return m_currentAction; }
    const std::list<CScriptAction>& GetActionQueue() const { return m_actions; }

    CScriptAction m_currentAction;
    std::list<CScriptAction> m_actions;
    int32_t m_nActionCounter = 0;
    // The trigger events received since the last script run.
    CScriptTriggerList m_pendingTriggers;
    // The response weight forced for the next pick; -1 none.
    int32_t m_forcedResponse = -1;
    // Slot 0 the last attacker, then the objects of the event kinds that fill them; each starts as
    // the nothing specifier.
    CObjectSpecifier m_rememberedObjects[kRememberedObjects];
};
