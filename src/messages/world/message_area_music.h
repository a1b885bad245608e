#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// The other machines play the battle song of the area whose script runner the message names
// (source and target are that runner).
class CMessagePlayBattleSong : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x61;

    CMessagePlayBattleSong(int32_t sourceId, int32_t targetId) : CEngineMessage(sourceId, targetId) {}

    int16_t GetRoute() const override { return kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;
};
