#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// Shakes every player's view of the visible area. Wire form: duration (16-bit), the two
// amplitudes and the force (8-bit each); no target.
class CMessageShakeScreen final : public CEngineMessageOf<0x59, CEngineMessage::kRouteAllRun> {
public:
    CMessageShakeScreen() = default;
    CMessageShakeScreen(int16_t duration, int8_t amplitudeX, int8_t amplitudeY, uint8_t force, int32_t sourceId,
                        int32_t targetId)
        : CEngineMessageOf(sourceId, targetId),
          m_nDuration(duration),
          m_nAmplitudeX(amplitudeX),
          m_nAmplitudeY(amplitudeY),
          m_bForce(force) {}

    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // A fixed-view area shakes only when forced.
    void Run() override;

    int16_t m_nDuration = 0;
    int8_t m_nAmplitudeX = 0;
    int8_t m_nAmplitudeY = 0;
    uint8_t m_bForce = 0;
};
