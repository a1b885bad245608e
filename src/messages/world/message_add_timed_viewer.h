#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// A timed viewer the owner of a creature adds, run on the other machines in the creature's area.
// Wire form: the target reference, x, y and the duration in ticks (signed 32 bits each).
class CMessageAddTimedViewer final : public CEngineMessageOf<0x6E, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageAddTimedViewer() = default;
    CMessageAddTimedViewer(int32_t x, int32_t y, int32_t duration, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nX(x), m_nY(y), m_nDuration(duration) {}
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nX = 0;
    int32_t m_nY = 0;
    int32_t m_nDuration = 0;
};
