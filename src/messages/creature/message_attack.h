#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "script/object_specifier.h"

// The target remembers the attacker that struck it, on the machine that owns the target.
class CMessageSetLastAttacker : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x67;

    CMessageSetLastAttacker(const CObjectSpecifier& attacker, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_attacker(attacker) {}

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    CObjectSpecifier m_attacker;
};
