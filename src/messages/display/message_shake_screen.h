#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// Shakes every player's view of the visible area. Its wire form comes with the screen messages;
// until then it runs where it is made.
class CMessageShakeScreen : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x59;

    CMessageShakeScreen(int16_t duration, int8_t amplitudeX, int8_t amplitudeY, uint8_t force, int32_t sourceId,
                        int32_t targetId)
        : CEngineMessage(sourceId, targetId),
          m_nDuration(duration),
          m_nAmplitudeX(amplitudeX),
          m_nAmplitudeY(amplitudeY),
          m_bForce(force) {}

    int16_t GetRoute() const override { return kRouteAllRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // A fixed-view area shakes only when forced.
    void Run() override;

    int16_t m_nDuration;
    int8_t m_nAmplitudeX;
    int8_t m_nAmplitudeY;
    uint8_t m_bForce;
};
