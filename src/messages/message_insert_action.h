#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "script/script_action.h"

// Puts a copy of an action at the head of the target's queue, on the machine that owns the
// target. The wire form comes with the script messages; until then it runs where it is made.
class CMessageInsertAction : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x00;

    CMessageInsertAction(const CScriptAction& action, int32_t sourceId, int32_t targetId);
    ~CMessageInsertAction() override;

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // A target that is gone or runs no scripts gets nothing.
    void Run() override;

    CScriptAction m_action;
};
