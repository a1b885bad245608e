#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// A creature says one line of its sound set by index, on every machine; the flag also floats the
// line's text over it. Line 61 stands for a fixed sound instead.
class CMessagePlayCreatureSound : public CEngineMessageOf<0x41, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    // Played for line 61 on the front channel, unplaced.
    static constexpr int32_t kFixedSoundLine = 61;
    static constexpr const char* kFixedSound = "NOR196";
    static constexpr int kFixedSoundChannel = 7;

    CMessagePlayCreatureSound() = default;
    CMessagePlayCreatureSound(int32_t line, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nLine(line) {}
    // Target reference, line, flag (13 bytes); nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unmapped target, a short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nLine = 0;
    uint8_t m_bFlag = 0;
};
