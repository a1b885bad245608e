// The records of a compiled script: copies are deep, and every container owns what it holds.
#include "script/compiled_script.h"

#include <algorithm>

CScriptCondition& CScriptCondition::operator=(const CScriptCondition& other) {
    // Clearing comes first, so without this test a self-assignment would delete the triggers it is
    // about to copy.
    if (this != &other) {
        DeleteTriggers();
        CopyTriggers(other);
    }
    return *this;
}

// Appends to the triggers already held, so a caller that wants a replacement clears first, as the
// assignment does. Copying from itself does nothing: the loop would otherwise push into the vector
// it is walking.
void CScriptCondition::CopyTriggers(const CScriptCondition& other) {
    if (this == &other) return;
    m_triggers.reserve(m_triggers.size() + other.m_triggers.size());
    for (const std::unique_ptr<CScriptTrigger>& trigger : other.m_triggers) AddTriggerCopy(*trigger);
}

CScriptResponse::CScriptResponse(const CScriptResponse& other)
    : m_weight(other.m_weight), m_responseIndex(other.m_responseIndex), m_blockNumber(other.m_blockNumber),
      m_scriptSlot(other.m_scriptSlot) {
    for (const std::unique_ptr<CScriptAction>& action : other.m_actions) AddActionCopy(*action);
}

// Takes over all four header values, whereas Assign alone brings only the weight and the actions.
CScriptResponse& CScriptResponse::operator=(const CScriptResponse& other) {
    if (this != &other) {
        Assign(other);
        m_responseIndex = other.m_responseIndex;
        m_blockNumber = other.m_blockNumber;
        m_scriptSlot = other.m_scriptSlot;
    }
    return *this;
}

bool CScriptResponse::ContainsAction(int16_t actionID) const {
    return std::any_of(m_actions.begin(), m_actions.end(),
                       [actionID](const std::unique_ptr<CScriptAction>& a) { return a->m_actionID == actionID; });
}

void CScriptResponse::AppendActions(const CScriptResponse& other) {
    // Counted first, so that appending a response to itself copies its actions once.
    const size_t count = other.m_actions.size();
    // Goes by index because, when other is this response, each push may reallocate the vector and
    // invalidate iterators.
    for (size_t i = 0; i < count; ++i) AddActionCopy(*other.m_actions[i]);
    // Here -1 means not set: a weight of -1 meeting 60 becomes 60, while a weight of 30 stays 30.
    for (auto [mine, theirs] : {std::pair{&m_weight, other.m_weight}, std::pair{&m_responseIndex, other.m_responseIndex},
                                std::pair{&m_blockNumber, other.m_blockNumber},
                                std::pair{&m_scriptSlot, other.m_scriptSlot}})
        if (*mine == -1) *mine = theirs;
}

void CScriptResponse::Assign(const CScriptResponse& other) {
    if (this == &other) return;
    m_weight = other.m_weight;
    m_actions.clear();
    for (const std::unique_ptr<CScriptAction>& action : other.m_actions) AddActionCopy(*action);
}

CScriptResponseSet& CScriptResponseSet::operator=(const CScriptResponseSet& other) {
    if (this == &other) return *this;
    m_responses.clear();
    for (const std::unique_ptr<CScriptResponse>& response : other.m_responses)
        m_responses.push_back(std::make_unique<CScriptResponse>(*response));
    // Copied as it stands, since the loop above fills the vector directly and adds nothing to the
    // total.
    m_totalWeight = other.m_totalWeight;
    return *this;
}

// The 16-bit weight is sign-extended before the addition, so a response whose weight is still -1
// lowers a total of 50 to 49.
void CScriptResponseSet::AddResponseCopy(const CScriptResponse& response) {
    m_responses.push_back(std::make_unique<CScriptResponse>(response));
    // A text can hold any number of responses: the sum wraps as 32-bit arithmetic does.
    m_totalWeight = int32_t(uint32_t(m_totalWeight) + uint32_t(int32_t(response.m_weight)));
}

CCompiledScript& CCompiledScript::operator=(const CCompiledScript& other) {
    if (this == &other) return *this;
    m_resourceName = other.m_resourceName;
    ClearBlocks();
    for (const std::unique_ptr<CScriptBlock>& block : other.m_blocks)
        m_blocks.push_back(std::make_unique<CScriptBlock>(*block));
    return *this;
}

void CCompiledScript::AddBlock(const CScriptCondition& condition, const CScriptResponseSet& responseSet) {
    // The temporary block holds deep copies before the vector grows, so the arguments may even
    // belong to a block of this script.
    m_blocks.push_back(std::make_unique<CScriptBlock>(CScriptBlock{condition, responseSet}));
}
