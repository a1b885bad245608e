#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "script/script_trigger.h"

// Records a copy of a trigger on the target object (route 1).
class CMessageAddTrigger : public CEngineMessage {
public:
    static constexpr uint8_t kSubtype = 0x34;
    static constexpr uint8_t kRoute = 1;

    CMessageAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId);
    ~CMessageAddTrigger() override;

    // A target that is gone or runs no scripts gets nothing.
    void Run() override;

    CScriptTrigger m_trigger;
    int32_t m_nSourceId;
    int32_t m_nTargetId;
};
