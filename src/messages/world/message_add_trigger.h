#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "script/script_trigger.h"

// Records a copy of a trigger event on the target object, on the machine that owns it.
class CMessageAddTrigger : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x34;

    CMessageAddTrigger() = default;
    CMessageAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId);
    ~CMessageAddTrigger() override;

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The trigger id, first parameter, object, flags, the other two parameters and both texts.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // A target that is gone or runs no scripts gets nothing.
    void Run() override;

    CScriptTrigger m_trigger;
};
