// Evaluating a compiled script for one scripted object: conditions over its pending events and its
// status, and the weighted pick of a response.
#include "core/types/random.h"
#include "script/compiled_script.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// A trigger's truth for an object. Status triggers ask the object about a copy; event triggers
// resolve their own record for the object, event by event, and hold at the first event that
// matches (or, negated, at the first that does not).
bool TriggerValue(CScriptTrigger& trigger, const CScriptTriggerList& events, CGameScriptedObject& object) {
    const bool negate = (trigger.m_flags & CScriptTrigger::kFlagNegate) != 0;
    if (trigger.IsStatusTrigger()) {
        const CScriptTrigger copy = trigger;
        return (object.EvaluateStatusTrigger(copy) != 0) != negate;
    }
    for (const std::unique_ptr<CScriptTrigger>& event : events) {
        trigger.m_specifier.Resolve(object);
        if (event->MatchesEvent(trigger) != negate) return true;
    }
    return false;
}

}  // namespace

bool CScriptTrigger::MatchesEvent(const CScriptTrigger& trigger) const {
    return m_triggerID == trigger.m_triggerID &&
           (trigger.m_parameter1 == 0 || trigger.m_parameter1 == m_parameter1) &&
           m_specifier.MatchesObjectType(trigger.m_specifier, false, false, false);
}

void CScriptAction::ResolveObjects(CGameScriptedObject& scripted) {
    m_actorSpecifier.Resolve(scripted);
    m_targetSpecifier.Resolve(scripted);
    m_thirdSpecifier.Resolve(scripted);
}

int32_t CScriptCondition::Evaluate(const CScriptTriggerList& events, CGameScriptedObject& object) {
    if (m_triggers.empty()) return 1;
    bool result = false;
    // Triggers still owed to an open OR group; 64 bits, since a text may open a group of INT_MIN.
    int64_t open = 0;
    CGameScriptedObject* selected = nullptr;
    bool selectionPending = false;
    for (const std::unique_ptr<CScriptTrigger>& trigger : m_triggers) {
        if (open <= 0) result = false;
        if (trigger->m_triggerID == kSelectObjectTrigger) {
            CObjectSpecifier pattern = trigger->m_specifier;
            pattern.Resolve(object);
            CGameEntity* found = pattern.FindNearestMatchOfType(object, 1, false);
            selected = found ? dynamic_cast<CGameScriptedObject*>(found) : nullptr;
            selectionPending = true;
            if (selected && open <= 0) result = true;
        } else {
            if (trigger->m_triggerID == kOrTrigger)
                open = trigger->m_parameter1;
            else
                --open;
            // The selected object answers for the next trigger; with none found that trigger counts
            // as not holding.
            if (!selectionPending) {
                result = TriggerValue(*trigger, events, object) || result;
            } else if (selected) {
                selectionPending = false;
                result = TriggerValue(*trigger, selected->m_pendingTriggers, *selected) || result;
            }
        }
        if (!result && open <= 0) return 0;
    }
    return result ? 1 : 0;
}

CScriptResponse* CScriptResponseSet::PickResponse(CGameScriptedObject* object) {
    const int32_t r = EngineRand() & 0x7FFF;
    // (r x total) >> 15 in 32-bit arithmetic: large totals wrap as the product always has.
    const int32_t threshold = int32_t(uint32_t(r) * uint32_t(m_totalWeight)) >> 15;
    if (object) {
        const int32_t forced = object->m_forcedResponse;
        object->m_forcedResponse = -1;
        if (forced >= 0) {
            for (size_t i = 0; i < m_responses.size(); ++i)
                if (m_responses[i]->m_weight == forced) {
                    m_responses[i]->m_responseIndex = int16_t(i + 1);
                    return m_responses[i].get();
                }
            return nullptr;
        }
    }
    int32_t sum = 0;
    for (size_t i = 0; i < m_responses.size(); ++i) {
        sum = int32_t(uint32_t(sum) + uint32_t(int32_t(m_responses[i]->m_weight)));
        if (threshold <= sum) {
            m_responses[i]->m_responseIndex = int16_t(i + 1);
            return m_responses[i].get();
        }
    }
    return nullptr;
}

std::unique_ptr<CScriptResponse> CCompiledScript::Evaluate(const CScriptTriggerList& events,
                                                           CGameScriptedObject& object) {
    auto result = std::make_unique<CScriptResponse>();
    int16_t blockNumber = 0;
    for (const std::unique_ptr<CScriptBlock>& block : m_blocks) {
        ++blockNumber;
        if (!block->m_condition.Evaluate(events, object)) continue;
        const CScriptResponse* picked = block->m_responseSet.PickResponse(&object);
        if (!picked) continue;
        result->AppendActions(*picked);
        result->m_responseIndex = picked->m_responseIndex;
        result->m_blockNumber = blockNumber;
        if (!result->ContainsAction(CScriptResponseSet::kContinueAction)) break;
    }
    return result;
}
