#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "script/script_trigger.h"

// Records a copy of a trigger on the target object (to the object's owner). The wire form comes
// with the script messages; until then it runs where it is made.
class CMessageAddTrigger : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x34;

    CMessageAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId);
    ~CMessageAddTrigger() override;

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // A target that is gone or runs no scripts gets nothing.
    void Run() override;

    CScriptTrigger m_trigger;
};
