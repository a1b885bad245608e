#pragma once

#include <cstdint>
#include <list>
#include <memory>

#include "script/script_action.h"
#include "script/script_trigger.h"
#include "world/game_entity.h"

class CActiveEffect;
class CCompiledScript;

// An object that runs scripts: its current action and the queue of actions after it, and the
// objects it remembers from the trigger events it received.
//
// Its own virtual operations follow the entity's 25, in the order of the design's table (slots
// 25 to 48); the bodies here are the base answers, which the kinds override.
class CGameScriptedObject : public CGameEntity {
public:
    static constexpr int kRememberedObjects = 13;
    static constexpr int kTerrainClasses = 16;

    explicit CGameScriptedObject(uint8_t objectType);
    ~CGameScriptedObject() override;

    // 25
    virtual void ClearActionQueue() { m_actions.clear(); }
    // 26: the overhead text of the text actions.
    virtual void ShowOverheadText(const CTextString&) {}
    // 27: ends the object's timed texts in the visible area.
    virtual void ClearOverheadTexts() {}
    // 28: creatures keep their target; the base does not.
    virtual void SetTargetObject(int32_t) {}
    // 29
    virtual void InsertAction(const CScriptAction& action) { m_actions.push_front(action); }
    // 30: takes ownership of the effect; the base deletes it unapplied.
    virtual void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh);
    // 31: the queue and the pending triggers emptied, the empty action current.
    virtual void ClearAllActions(int flag);
    // 32
    virtual void ProcessActions() {}
    // 33: the result of one step of the current action.
    virtual int16_t ExecuteAction() { return -1; }
    // 34
    virtual void AddAction(const CScriptAction& action) { m_actions.push_back(action); }
    // 35: the per-tick script and action step.
    virtual void ProcessScripts(bool) {}
    // 36
    virtual void SetCurrentAction(const CScriptAction& action) { m_currentAction = action; }
    // 37
    virtual void SetScript(int16_t, CCompiledScript*) {}
    // 38: the range the object's searches reach: the area's range factor (signed 16-bit) x 32;
    // 0 with no area.
    virtual int32_t GetDefaultVisualRange() const;
    // 39: the range factor (unsigned 16-bit) x "Game Options"/"Visual Range" (default 32).
    virtual int32_t GetVisualRange() const;
    // 40: cost per terrain class for lines of sight: 255 blocks (classes 0, 10 and 13), 5 is open.
    virtual const uint8_t* GetSightTerrainTable() const;
    // 41: cost per terrain class for walking: classes 0, 8, 10, 12, 13 and 14 block.
    virtual const uint8_t* GetTerrainTable() const;
    // 42
    virtual int32_t GetTriggerCreature() { return -1; }
    // 43: the range factor (unsigned 16-bit) x "Game Options"/"Audible Range" (default 32).
    virtual int32_t GetAudibleRange() const;
    // 44
    virtual void ProcessTriggers() {}
    // 45
    virtual void OnHostileEvent(int32_t) {}
    // 46: passed to the area searches: whether creatures in state 0x10 may be found.
    virtual int GetSearchFlag() const { return 1; }
    // 47
    virtual void OnActionInterrupted(const CScriptAction&) {}
    // 48
    virtual CRectangle GetBoundingRect() const { return CRectangle{m_pos.x, m_pos.y, m_pos.x, m_pos.y}; }

    // A trigger that has fired for this object, for its scripts to test.
    virtual void AddTrigger(const CScriptTrigger& trigger) {
        m_pendingTriggers.push_back(std::make_unique<CScriptTrigger>(trigger));
    }

    const CScriptAction& GetCurrentAction() const { return m_currentAction; }
    const std::list<CScriptAction>& GetActionQueue() const { return m_actions; }

    CScriptAction m_currentAction;
    // Newly queued actions replace the current one when it next reports that it runs.
    int32_t m_interruptPending = 0;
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
