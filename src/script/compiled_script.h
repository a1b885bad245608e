#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "resources/names/resource_name.h"
#include "script/script_action.h"
#include "script/script_trigger.h"

class CGameScriptedObject;

// The triggers that must hold for a block's responses to be considered.
class CScriptCondition {
public:
    static constexpr int16_t kOrTrigger = 0x4089;
    static constexpr int16_t kSelectObjectTrigger = 0x40E0;

    CScriptCondition() = default;
    CScriptCondition(const CScriptCondition& other) { CopyTriggers(other); }
    CScriptCondition& operator=(const CScriptCondition& other);

    void DeleteTriggers() { m_triggers.clear(); }
    void AddTriggerCopy(const CScriptTrigger& trigger) { m_triggers.push_back(std::make_unique<CScriptTrigger>(trigger)); }
    void CopyTriggers(const CScriptCondition& other);

    // 1 when the condition holds for the object given its pending events, else 0. Event triggers
    // are resolved in place, so a rewritten pattern stays for later evaluations.
    int32_t Evaluate(const CScriptTriggerList& events, CGameScriptedObject& object);

    CScriptTriggerList m_triggers;
};

// One weighted alternative of a response set: its actions, in order.
class CScriptResponse {
public:
    CScriptResponse() = default;
    CScriptResponse(const CScriptResponse& other);
    CScriptResponse& operator=(const CScriptResponse& other);

    void AddActionCopy(const CScriptAction& action) { m_actions.push_back(std::make_unique<CScriptAction>(action)); }
    bool ContainsAction(int16_t actionID) const;
    // Copies of the other's actions go after these; each header value still -1 here takes the
    // other's.
    void AppendActions(const CScriptResponse& other);
    // The weight and copies of the actions; the other header values stay.
    void Assign(const CScriptResponse& other);

    int16_t m_weight = -1;
    int16_t m_responseIndex = -1;  // 1-based place in its set, written when it is picked
    int16_t m_blockNumber = -1;    // 1-based block that produced an evaluation's result
    int16_t m_scriptSlot = -1;     // the owner's script slot, set by the scripted object
    std::vector<std::unique_ptr<CScriptAction>> m_actions;
};

// The alternatives of one block and the sum of their weights.
class CScriptResponseSet {
public:
    static constexpr int16_t kContinueAction = 36;

    CScriptResponseSet() = default;
    CScriptResponseSet(const CScriptResponseSet& other) { *this = other; }
    CScriptResponseSet& operator=(const CScriptResponseSet& other);

    // Adds a copy and its weight to the total.
    void AddResponseCopy(const CScriptResponse& response);
    // One response of the set (owned by the set), or null. Draws once from the engine generator; an
    // object's forced response, when it has one, decides instead (and is used up).
    CScriptResponse* PickResponse(CGameScriptedObject* object);

    std::vector<std::unique_ptr<CScriptResponse>> m_responses;
    int32_t m_totalWeight = 0;
};

struct CScriptBlock {
    CScriptCondition m_condition;
    CScriptResponseSet m_responseSet;
};

// A compiled script: blocks of a condition and a response set, read from the compiled text of a
// script resource (type 1007, or 1017 where the caller prefers it).
class CCompiledScript {
public:
    static constexpr int kType = 1007;
    static constexpr int kPreferredType = 1017;

    CCompiledScript() = default;
    CCompiledScript(const CCompiledScript& other) { *this = other; }
    CCompiledScript& operator=(const CCompiledScript& other);

    // Names the script and reads it (type 1007 only).
    static std::unique_ptr<CCompiledScript> CCompiledScriptFromResource(const CResourceName& name);

    void ClearBlocks() { m_blocks.clear(); }
    void AddBlock(const CScriptCondition& condition, const CScriptResponseSet& responseSet);

    // Replaces the blocks with those of the named resource; a missing resource leaves the script
    // empty. The name kept in m_resourceName does not change.
    void Read(const CResourceName& name, bool prefer1017);
    // Replaces the blocks with those of a compiled text. Reading always ends: a section whose
    // closing token is missing runs to the end of the text.
    void ParseText(std::string_view text);

    // The actions the script answers with for the object (possibly none); the caller owns the
    // result. Changes the script only in the picked responses' indices and the event triggers'
    // resolved specifiers.
    std::unique_ptr<CScriptResponse> Evaluate(const CScriptTriggerList& events, CGameScriptedObject& object);

    CResourceName m_resourceName;
    std::vector<std::unique_ptr<CScriptBlock>> m_blocks;
};
